#include "relayctl/board_line.h"

#include <chrono>

#include "os/sleep.h"
#include "relayctl/discard_input.h"
#include "serial/last_resort_release.h"
#include "serial/line_setup.h"

namespace relay::relayctl {

std::variant<std::unique_ptr<BoardLine>, std::error_code> BoardLine::Open(const std::string& device,
                                                                          const std::string& baud) {
  std::error_code why;
  const relay::serial::PortHandle port = relay::serial::OpenExclusive(device, why);
  if (port == relay::serial::kNoPort) return why;
  std::unique_ptr<BoardLine> line(new BoardLine(port));
  line->Configure(baud);
  // What came while the port sat unread is no news to `watch`. A port that
  // cannot discard keeps its old bytes, and `watch` prints them, as the
  // window would show them.
  DiscardPendingInput(port);
  return line;
}

BoardLine::BoardLine(relay::serial::PortHandle port) : port_(port) {}

BoardLine::~BoardLine() {
  relay::serial::ForgetOpenPort(port_);
  relay::serial::RestoreSettings(port_, saved_);
  relay::serial::ClosePort(port_);
}

// The window's own line set-up, so a board sees the same line from both.
void BoardLine::Configure(const std::string& baud) {
  relay::serial::SetUpLine(port_, baud + ",N,8,1", saved_);
}

// A late reply to an earlier program's command may come after the open's
// discard, so each command drops what came before it as well. A port that
// cannot discard is written to all the same; the exchange still passes over
// frames that answer another command (protocol/reply_answers.h).
bool BoardLine::Send(std::string_view bytes) {
  DiscardPendingInput(port_);
  return relay::serial::WritePort(port_, bytes);
}

// A port that fails at once (hung up, unplugged) would have the caller spin:
// the rest of the read time-out is waited out, as a quiet port would.
std::size_t BoardLine::Receive(std::span<std::uint8_t> into) {
  const auto started = std::chrono::steady_clock::now();
  const std::size_t got = relay::serial::ReadPort(port_, into.data(), into.size());
  if (got > 0) return got;
  const auto waited = std::chrono::steady_clock::now() - started;
  if (waited < relay::serial::kReadTotalTimeout)
    relay::os::SleepFor(
        std::chrono::ceil<std::chrono::milliseconds>(relay::serial::kReadTotalTimeout - waited));
  return 0;
}

}  // namespace relay::relayctl
