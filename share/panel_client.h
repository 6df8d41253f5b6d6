#pragma once

// relayctl's side of the panel's socket: finds the panel of this user that
// holds a device, whatever name either of them used for it, and talks to it.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "share/share_messages.h"

namespace relay::share {

class PanelClient {
 public:
  virtual ~PanelClient() = default;
  // Sends one request; false when the panel is gone.
  virtual bool Ask(std::string_view command, std::chrono::milliseconds reply_wait) = 0;
  // The panel's next message, waiting up to `limit` for it; nothing on
  // time-out. A connection that ends without a word is "closed".
  virtual std::optional<PanelMessage> Next(std::chrono::milliseconds limit) = 0;
};

// Connected to the running panel of this user that shares `device`; nothing
// when there is none: no panel, a socket its panel left behind, one of
// another user's or in a folder others could write, sharing turned off.
// A board whose device is gone (unplugged) is found by the path the panel
// opened it by.
std::unique_ptr<PanelClient> ConnectToPanel(const std::string& device);

// The boards this user's running panels share, by the paths they opened them by.
std::vector<std::string> SharedBoards();

}  // namespace relay::share
