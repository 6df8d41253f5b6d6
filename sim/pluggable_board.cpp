#include "sim/pluggable_board.h"

#include <utility>

namespace relay::sim {

PluggableBoard::PluggableBoard(BoardOptions options, PublishPlaces places)
    : options_(options), places_(std::move(places)) {
  PlugIn(options_);
}

void PluggableBoard::PlugIn(BoardOptions options) {
  auto board = std::make_unique<SimulatedBoard>(options);
  // Made before anything is kept, so a name that cannot be had leaves the
  // board wholly unplugged.
  std::unique_ptr<PublishedPort> port;
  if (places_.name) {
    port = std::make_unique<PublishedPort>(places_.folder, *places_.name, board->SlavePath());
  }
  std::unique_ptr<PublishedLink> link;
  if (places_.link) link = std::make_unique<PublishedLink>(*places_.link, board->SlavePath());
  board_ = std::move(board);
  port_ = std::move(port);
  link_ = std::move(link);
}

std::string PluggableBoard::Unplug() {
  if (!Plugged()) return {};
  link_.reset();
  port_.reset();
  board_->Stop();
  std::string failure = board_->Failure();
  // Closes both sides of the pseudo-terminal, ours included: its device is
  // gone for good, and a client holding it sees the hang-up.
  board_.reset();
  return failure;
}

void PluggableBoard::Replug() {
  if (Plugged()) return;
  BoardOptions powered_up = options_;
  powered_up.initial_mask = 0;
  PlugIn(powered_up);
}

}  // namespace relay::sim
