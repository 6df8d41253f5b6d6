#pragma once

// The board's serial line as relayctl holds it: opened for this program only
// and set up as the window's Connect sets it up (the chosen speed, 8N1, raw,
// DTR and RTS inactive, the read time-out), its settings record put back when
// the line is let go. While it is held, the record is also where a crash
// signal's last-resort release finds it.

#include <memory>
#include <string>
#include <system_error>
#include <variant>

#include "relayctl/board_link.h"
#include "serial/serial_port.h"

namespace relay::relayctl {

class BoardLine : public BoardLink {
 public:
  // The line, or why the device does not open (as the port layer says it).
  static std::variant<std::unique_ptr<BoardLine>, std::error_code> Open(const std::string& device,
                                                                        const std::string& baud);
  // Puts the settings record back and closes the port.
  ~BoardLine() override;
  BoardLine(const BoardLine&) = delete;
  BoardLine& operator=(const BoardLine&) = delete;

  bool Send(std::string_view bytes) override;
  std::size_t Receive(std::span<std::uint8_t> into) override;

 private:
  explicit BoardLine(relay::serial::PortHandle port);
  void Configure(const std::string& baud);

  const relay::serial::PortHandle port_;
  relay::serial::SavedPortSettings saved_;
};

}  // namespace relay::relayctl
