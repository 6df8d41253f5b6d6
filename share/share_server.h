#pragma once

// The platform's server for one shared board: it listens for this user's
// callers while it exists, and answers those still waiting with "closed"
// when it goes.

#include <memory>
#include <string>

#include "share/window_side.h"

namespace relay::share {

class ShareServer {
 public:
  virtual ~ShareServer() = default;
};

// Serves the board on `device` through `window`. Nothing where the platform
// has no sharing; throws std::runtime_error (std::system_error for a failed
// call) when the socket cannot be set up, having left nothing behind.
std::unique_ptr<ShareServer> StartShareServer(const std::string& device,
                                              std::shared_ptr<WindowSide> window);

}  // namespace relay::share
