/*
 * Builds the contents of a saved log from the console's runs, either joined as they stand or split
 * into lines that carry their direction. The direction is recovered by exact match with the
 * console's two colours, so any other colour counts as neither.
 */
#include "panel/log_format.h"

#include <string_view>

#include "protocol/console_sink.h"

namespace relay::panel {
namespace {

std::string_view Mark(std::optional<Direction> direction) {
  if (!direction) return "--";
  return *direction == Direction::kSent ? "TX" : "RX";
}

void AppendMarkedLine(std::string& out, std::string_view mark, std::string_view text) {
  out += mark;
  // An empty text gets the mark without a trailing space.
  if (!text.empty()) {
    out += ' ';
    out += text;
  }
  out += '\n';
}

}  // namespace

std::optional<Direction> DirectionOfColour(std::uint32_t rgb) {
  if (rgb == ConsoleSent.rgb) return Direction::kSent;
  if (rgb == ConsoleReceived.rgb) return Direction::kReceived;
  return std::nullopt;
}

std::string PlainLog(std::span<const LogRun> runs) {
  std::string out;
  for (const LogRun& run : runs) out += run.utf8;
  return out;
}

std::string DirectionMarkedLog(std::span<const LogRun> runs) {
  std::string out;
  for (const LogRun& run : runs) {
    const std::string_view mark = Mark(run.direction);
    std::string_view rest = run.utf8;
    // Only '\n' splits a run, and a '\r' stays in the text. "@A\n@B" received gives "RX @A" here
    // and leaves "@B" for the call after the loop.
    for (auto line_end = rest.find('\n'); line_end != std::string_view::npos;
         line_end = rest.find('\n')) {
      AppendMarkedLine(out, mark, rest.substr(0, line_end));
      rest.remove_prefix(line_end + 1);
    }
    // Runs even when nothing is left, so each run yields one line more than it has breaks.
    AppendMarkedLine(out, mark, rest);
  }
  return out;
}

}  // namespace relay::panel
