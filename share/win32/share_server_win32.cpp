#include "share/share_server.h"

namespace relay::share {

// No sharing on Windows yet: relayctl finds the panel's port busy.
std::unique_ptr<ShareServer> StartShareServer(const std::string&, std::shared_ptr<WindowSide>) {
  return nullptr;
}

}  // namespace relay::share
