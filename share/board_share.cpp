/*
 * Pairs a window side with the server that shares it: once Open returns, both exist or neither
 * does. Opening again closes the old pair first.
 */
#include "share/board_share.h"

#include <exception>
#include <iostream>

#include "share/sharing_switch.h"

namespace relay::share {

BoardShare::BoardShare(PanelHooks hooks) : hooks_(std::move(hooks)) {}

BoardShare::~BoardShare() { Close(); }

void BoardShare::Open(const std::string& device) {
  Close();
  if (!SharingEnabled()) return;
  window_ = std::make_shared<WindowSide>(hooks_);
  try {
    server_ = StartShareServer(device, window_);
  } catch (const std::exception& error) {
    std::cerr << "relay-panel: " << device << " is not shared with relayctl: " << error.what()
              << std::endl;
  }
  // Covers a throw and a null result alike, so Received feeds no window side left without a
  // server.
  if (!server_) window_.reset();
}

void BoardShare::Close() {
  if (window_) window_->Stop();
  server_.reset();
  window_.reset();
}

void BoardShare::Received(std::uint8_t byte) {
  if (window_) window_->Received(byte);
}

}  // namespace relay::share
