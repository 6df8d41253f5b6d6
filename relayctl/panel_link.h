#pragma once

// The board through the open panel that holds its port: each command is one
// request to the panel, which issues it as a click would and passes back what
// the board says until the command's exchange is over. The panel serves its
// callers and its operator one at a time, so a command may wait its turn
// before it is written; the reply's time-out runs from the write.

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

#include "relayctl/board_link.h"
#include "relayctl/exchange.h"
#include "share/panel_client.h"

namespace relay::relayctl {

// The panel let the port go (closed, or ended) before the command was done:
// the port is about to be free for relayctl to open itself.
class PanelLetGo : public std::runtime_error {
 public:
  PanelLetGo() : std::runtime_error("the panel let the port go") {}
};

// The panel holds the port, but its board is gone and it waits for it.
class BoardUnplugged : public std::runtime_error {
 public:
  BoardUnplugged() : std::runtime_error("board unplugged") {}
};

// The panel has as many callers waiting as it takes: as busy as a port held.
class PanelBusy : public std::runtime_error {
 public:
  PanelBusy() : std::runtime_error("the panel has too many callers waiting") {}
};

class PanelLink : public BoardLink {
 public:
  // The panel of this user that holds `device`; nothing when none does.
  // `turn_wait` bounds how long a command waits for its turn.
  static std::unique_ptr<PanelLink> Find(const std::string& device,
                                         std::chrono::milliseconds reply_wait,
                                         std::chrono::milliseconds turn_wait, StopRequested stop);

  // Throws PanelLetGo, BoardUnplugged or PanelBusy as the panel says; false
  // when the command did not get its turn in time or was refused.
  bool Send(std::string_view bytes) override;
  // Throws PanelLetGo when the panel lets the port go meanwhile.
  std::size_t Receive(std::span<std::uint8_t> into) override;
  void EndExchange() override;

 private:
  PanelLink(std::string device, std::unique_ptr<relay::share::PanelClient> first);
  bool WaitForTurn();
  std::size_t TakePending(std::span<std::uint8_t> into);

  const std::string device_;
  std::chrono::milliseconds reply_wait_{0};
  std::chrono::milliseconds turn_wait_{0};
  StopRequested stop_;
  std::unique_ptr<relay::share::PanelClient> client_;
  bool fresh_ = true;  // client_ has asked nothing yet
  std::string pending_;
};

}  // namespace relay::relayctl
