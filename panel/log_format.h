#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "protocol/direction.h"

namespace relay::panel {

// Which way a stretch of the console's text went, told by its colour: sent
// for the console's sent colour, received for its received colour; none for
// text the operator typed before the first echo set a colour.
std::optional<Direction> DirectionOfColour(std::uint32_t rgb);

// A maximal run of the console's text in one colour, as UTF-8.
struct LogRun {
  std::string utf8;
  std::optional<Direction> direction;  // none: typed by the operator
};

// The console's text as it stands.
std::string PlainLog(std::span<const LogRun> runs);

// The text with what its colours showed: each run starts a line marked "TX ",
// "RX " or "-- " (neither). A line break inside a run goes on with the same
// mark on the next line, so two lines with one mark are one run broken in
// two, and a run that ends in a line break ends with a line of its mark alone:
//
//   TX #TST
//   RX @TS0
//   RX
//   TX #R01
//
// is "#TST" sent, "@TS0" and a line break received, "#R01" sent. Every line,
// the last too, ends in a line break.
std::string DirectionMarkedLog(std::span<const LogRun> runs);

}  // namespace relay::panel
