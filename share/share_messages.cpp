/*
 * Writes and parses the line protocol between the panel and its callers. RequestLine and
 * MessageLine add the newline, while ParseRequest and ParseMessage expect it already removed;
 * TakeMessage cuts whole lines out of a growing buffer for ParseMessage. The words for end reasons
 * come from one table in both directions, so writing and parsing cannot drift apart. A line is
 * either taken whole or gives no value.
 */
#include "share/share_messages.h"

#include <array>
#include <charconv>

#include "protocol/command_set.h"
#include "protocol/relay_panel.h"

namespace relay::share {
namespace {

constexpr std::array<std::pair<EndReason, std::string_view>, 5> kReasonWords = {{
    {EndReason::kTimeOut, "timeout"},
    {EndReason::kUnplugged, "unplugged"},
    {EndReason::kClosed, "closed"},
    {EndReason::kRefused, "refused"},
    {EndReason::kBusy, "busy"},
}};

constexpr std::string_view kHexDigits = "0123456789abcdef";

std::string Hex(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    // Where char is signed, a byte from 0x80 up would be negative without this cast, and the shift
    // would index outside the digits.
    const auto byte = static_cast<unsigned char>(c);
    text += kHexDigits[byte >> 4];
    text += kHexDigits[byte & 0x0f];
  }
  return text;
}

std::optional<std::string> FromHex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t at = 0; at < text.size(); at += 2) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + at + 2, value, 16);
    // from_chars stops without an error at the first character that is no hex digit: "4g" gives 4
    // with end one short, so end is checked too.
    if (error != std::errc() || end != text.data() + at + 2) return std::nullopt;
    bytes += static_cast<char>(value);
  }
  return bytes;
}

std::optional<EndReason> ReasonOf(std::string_view word) {
  for (const auto& [reason, text] : kReasonWords)
    if (text == word) return reason;
  return std::nullopt;
}

std::string_view WordOf(EndReason reason) {
  for (const auto& [known, text] : kReasonWords)
    if (known == reason) return text;
  return "closed";
}

}  // namespace

std::optional<std::string_view> FixedCommand(std::string_view asked) {
  for (const std::string_view command : {commands::kAllOn, commands::kAllOff, commands::kStatus})
    if (asked == command) return command;
  for (int relay = 0; relay < kRelayCount; ++relay) {
    if (asked == commands::RelayOn(relay)) return commands::RelayOn(relay);
    if (asked == commands::RelayOff(relay)) return commands::RelayOff(relay);
  }
  return std::nullopt;
}

std::string RequestLine(std::string_view command, std::chrono::milliseconds reply_wait) {
  return "RUN " + std::string(command) + ' ' + std::to_string(reply_wait.count()) + '\n';
}

std::optional<RunRequest> ParseRequest(std::string_view line) {
  constexpr std::string_view kVerb = "RUN ";
  if (!line.starts_with(kVerb)) return std::nullopt;
  line.remove_prefix(kVerb.size());
  const std::size_t space = line.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  // For "RUN #R21 1000" the command is "#R21" and the wait "1000"; a second space would land in
  // the wait text and fail the check of its end below.
  const std::optional<std::string_view> command = FixedCommand(line.substr(0, space));
  const std::string_view wait_text = line.substr(space + 1);
  long long wait_ms = 0;
  const auto [end, error] =
      std::from_chars(wait_text.data(), wait_text.data() + wait_text.size(), wait_ms);
  // Takes 1 to 60000 ms: "0", "60001" and "1000x" are refused, and so is a number too large for
  // long long, which sets error.
  if (!command || error != std::errc() || end != wait_text.data() + wait_text.size() ||
      wait_ms <= 0 || wait_ms > kLongestReplyWait.count())
    return std::nullopt;
  return RunRequest{*command, std::chrono::milliseconds(wait_ms)};
}

std::string MessageLine(const PanelMessage& message) {
  if (std::holds_alternative<Sent>(message)) return "SENT\n";
  if (const auto* bytes = std::get_if<Bytes>(&message)) return "BYTES " + Hex(bytes->bytes) + '\n';
  return "END " + std::string(WordOf(std::get<End>(message).why)) + '\n';
}

std::optional<PanelMessage> ParseMessage(std::string_view line) {
  if (line == "SENT") return Sent{};
  if (line.starts_with("BYTES ")) {
    if (auto bytes = FromHex(line.substr(6))) return Bytes{std::move(*bytes)};
    return std::nullopt;
  }
  if (line.starts_with("END ")) {
    if (const auto why = ReasonOf(line.substr(4))) return End{*why};
  }
  return std::nullopt;
}

std::optional<PanelMessage> TakeMessage(std::string& received) {
  const std::size_t end = received.find('\n');
  if (end == std::string::npos) return std::nullopt;
  // Parsed before the erase, since the view points into received; the message keeps its own copy
  // of the bytes.
  std::optional<PanelMessage> message = ParseMessage(std::string_view(received).substr(0, end));
  received.erase(0, end + 1);
  return message ? message : End{EndReason::kClosed};
}

}  // namespace relay::share
