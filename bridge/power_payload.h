#pragma once

// What a command payload asks of a relay, as the widespread firmware reads
// it: ON, OFF or TOGGLE in any case, or 1, 0, 2; an empty payload asks for
// the relay's state.

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

namespace relay::bridge {

enum class PowerRequest { kOn, kOff, kToggle, kQuery };

// Payloads longer than this are not even looked at.
inline constexpr std::size_t kLongestPayload = 16;

// The request, or why the payload makes none (to be logged).
std::variant<PowerRequest, std::string> ParsePowerPayload(std::string_view payload);

std::string_view RequestWord(PowerRequest request);

}  // namespace relay::bridge
