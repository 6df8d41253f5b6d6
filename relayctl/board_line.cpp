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
  // A port that cannot discard keeps its old bytes; the commands then read
  // them too, as the window would, and a later reply still counts.
  DiscardPendingInput(port);
  return line;
}

BoardLine::BoardLine(relay::serial::PortHandle port) : port_(port) {}

BoardLine::~BoardLine() {
  relay::serial::ForgetOpenPort();
  relay::serial::RestoreSettings(port_, saved_);
  relay::serial::ClosePort(port_);
}

// The window's own line set-up, so a board sees the same line from both.
void BoardLine::Configure(const std::string& baud) {
  relay::serial::SetUpLine(port_, baud + ",N,8,1", saved_);
}

bool BoardLine::Send(std::string_view bytes) { return relay::serial::WritePort(port_, bytes); }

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
