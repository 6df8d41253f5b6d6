#pragma once

// What the panel and relayctl say to each other on the panel's socket, one
// line each way at a time, plain ASCII.
//
//   relayctl -> panel   "RUN #R21 1000\n"   a fixed command, and how long the
//                                          caller waits for its reply (ms)
//   panel -> relayctl   "SENT\n"           written to the port, as a click writes it
//                       "BYTES 40523231\n" bytes the board sent since then, in hex
//                       "END <why>\n"      no more for this request (see EndReason)
//
// The caller ends a request by closing its connection. Only the fixed
// commands can be asked for, and the panel writes its own copy of them: no
// byte of a request ever reaches the port.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace relay::share {

// A request longer than this is refused unread.
inline constexpr std::size_t kLongestRequest = 64;
// The longest a caller may ask the panel to wait for a reply.
inline constexpr std::chrono::milliseconds kLongestReplyWait{60000};

struct RunRequest {
  std::string_view command;  // one of the command set's own constants
  std::chrono::milliseconds reply_wait{0};
};

// The fixed command `asked` names (the relay, all-on, all-off and status
// commands), as the command set's own constant; nothing for anything else.
std::optional<std::string_view> FixedCommand(std::string_view asked);

std::string RequestLine(std::string_view command, std::chrono::milliseconds reply_wait);
// A whole request line without its '\n'; nothing when it is not one.
std::optional<RunRequest> ParseRequest(std::string_view line);

enum class EndReason {
  kTimeOut,    // "timeout": the reply wait asked for has passed
  kUnplugged,  // "unplugged": the panel waits for its board to come back
  kClosed,     // "closed": the panel let the port go
  kRefused,    // "refused": not a request the panel takes
  kBusy,       // "busy": too many callers waiting already
};

struct Sent {};
struct Bytes {
  std::string bytes;
};
struct End {
  EndReason why = EndReason::kClosed;
};
using PanelMessage = std::variant<Sent, Bytes, End>;

std::string MessageLine(const PanelMessage& message);
// A whole message line without its '\n'; nothing when it is not one.
std::optional<PanelMessage> ParseMessage(std::string_view line);
// The first whole line of what the panel sent, taken off `received`, as its
// message: a line that is none ends the request as "closed". Nothing while
// no line is whole.
std::optional<PanelMessage> TakeMessage(std::string& received);

}  // namespace relay::share
