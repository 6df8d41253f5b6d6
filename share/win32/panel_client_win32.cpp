/*
 * Finds no panel on Windows: connecting gives null and the list is empty.
 */
#include "share/panel_client.h"

namespace relay::share {

std::unique_ptr<PanelClient> ConnectToPanel(const std::string&) { return nullptr; }

std::vector<std::string> SharedBoards() { return {}; }

}  // namespace relay::share
