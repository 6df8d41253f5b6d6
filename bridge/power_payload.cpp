/*
 * Turns a command payload into a PowerRequest, or into a reason fit for the log. ParsePowerPayload
 * tests the length, then the encoding, then looks the payload up in kWords; RequestWord goes the
 * other way, giving one word per request.
 */
#include "bridge/power_payload.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "text/utf8.h"

namespace relay::bridge {
namespace {

constexpr std::array<std::pair<std::string_view, PowerRequest>, 7> kWords{{
    {"ON", PowerRequest::kOn},
    {"OFF", PowerRequest::kOff},
    {"TOGGLE", PowerRequest::kToggle},
    {"1", PowerRequest::kOn},
    {"0", PowerRequest::kOff},
    {"2", PowerRequest::kToggle},
    {"", PowerRequest::kQuery},
}};

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  // Texts of different lengths are never equal, so "O" does not pass for "ON". The casts matter
  // because toupper is undefined for negative char values.
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::toupper(static_cast<unsigned char>(x)) ==
           std::toupper(static_cast<unsigned char>(y));
  });
}

}  // namespace

std::variant<PowerRequest, std::string> ParsePowerPayload(std::string_view payload) {
  // The reason gives the size only, not the oversized payload itself.
  if (payload.size() > kLongestPayload)
    return "a payload of " + std::to_string(payload.size()) + " bytes is no power command";
  if (!text::IsValidUtf8(payload)) return std::string("the payload is not UTF-8");
  // The whole payload must match: "on" is taken, " on" with its blank is not.
  for (const auto& [word, request] : kWords)
    if (SameIgnoringCase(payload, word)) return request;
  return std::string("unknown payload (ON, OFF, TOGGLE, 1, 0, 2 or empty)");
}

std::string_view RequestWord(PowerRequest request) {
  switch (request) {
    case PowerRequest::kOn:
      return "ON";
    case PowerRequest::kOff:
      return "OFF";
    case PowerRequest::kToggle:
      return "TOGGLE";
    case PowerRequest::kQuery:
      break;
  }
  return "(state asked)";
}

}  // namespace relay::bridge
