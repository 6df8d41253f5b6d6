#pragma once

// The open panel's board, shared with relayctl: while a port is open the
// panel listens on a local socket of the user's own, and each caller's fixed
// command takes the road of a click on the window's thread (see
// share_messages.h for what is said, share_server.h for the server).
//
// The panel's part is a few calls, all on the window's thread: Open once a
// port has opened, Close before it closes and at every ending, Received for
// every byte the display step gets. Requests are served one at a time in the
// order they came; clicks go out as they come, each command in one write.

#include <cstdint>
#include <memory>
#include <string>

#include "share/share_server.h"
#include "share/window_side.h"

namespace relay::share {

class BoardShare {
 public:
  explicit BoardShare(PanelHooks hooks);
  ~BoardShare();
  BoardShare(const BoardShare&) = delete;
  BoardShare& operator=(const BoardShare&) = delete;

  // Starts sharing the port just opened as `device`, unless sharing is
  // turned off (sharing_switch.h). A socket that cannot be set up is told on
  // standard error; the panel goes on unshared.
  void Open(const std::string& device);
  // Answers every waiting caller "closed" at once and removes the socket.
  void Close();
  void Received(std::uint8_t byte);
  bool Serving() const { return server_ != nullptr; }

 private:
  const PanelHooks hooks_;
  std::shared_ptr<WindowSide> window_;
  std::unique_ptr<ShareServer> server_;
};

}  // namespace relay::share
