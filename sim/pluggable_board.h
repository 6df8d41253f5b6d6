#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "sim/published_link.h"
#include "sim/published_port.h"
#include "sim/simulated_board.h"

namespace relay::sim {

// Where a board is published while it is plugged in.
struct PublishPlaces {
  std::filesystem::path folder;               // the published-ports folder
  std::optional<std::string> name;            // a name in `folder`, listed by the panel's search
  std::optional<std::filesystem::path> link;  // a link anywhere else
};

// The board as a device that can be unplugged and plugged back in, as a USB
// board on a bench is.
//
// Unplugged, it has no pseudo-terminal at all: a client that held it open
// sees a hang-up, and the device's path goes away. Its links go first, so
// that no search lists, and no panel reopens, a board that is not there.
// Plugged back, it comes up on a new pseudo-terminal under the same links,
// its relays all off, as on a board that lost power.
class PluggableBoard {
 public:
  // Plugged in from the start. Throws what SimulatedBoard, PublishedPort and
  // PublishedLink throw.
  PluggableBoard(BoardOptions options, PublishPlaces places);
  PluggableBoard(const PluggableBoard&) = delete;
  PluggableBoard& operator=(const PluggableBoard&) = delete;

  // Unplugs a plugged board and tells why its thread had ended on its own,
  // if it had; empty otherwise, and when already unplugged.
  std::string Unplug();
  // Plugs an unplugged board back in; throws as the constructor does, when
  // a link cannot be made again, leaving the board unplugged.
  void Replug();

  bool Plugged() const { return board_ != nullptr; }
  // The board while it is plugged in.
  SimulatedBoard& Board() { return *board_; }

 private:
  void PlugIn(BoardOptions options);

  const BoardOptions options_;
  const PublishPlaces places_;
  // Declared before the links, so they are withdrawn before it goes.
  std::unique_ptr<SimulatedBoard> board_;
  std::unique_ptr<PublishedPort> port_;
  std::unique_ptr<PublishedLink> link_;
};

}  // namespace relay::sim
