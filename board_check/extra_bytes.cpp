/*
 * Finds the bytes of a turn that lie in no frame and sorts them into kinds. ExtraRuns cuts them
 * into stretches, Sort compares each with what the same turn sent, and FindExtraBytes gathers the
 * result over the whole log.
 */
#include "board_check/extra_bytes.h"

#include <algorithm>

namespace relay::board_check {
namespace {

constexpr std::size_t kFrameLength = 4;

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Sorts one stretch into `found`: line ends alone, all of it sent before
// (an echo), or, with its line ends taken out, an echo or something else.
void Sort(const std::string& run, const std::string& sent, ExtraBytes& found) {
  std::string rest = run;
  std::erase_if(rest, IsLineEnd);
  if (rest.empty()) {
    found.line_ending = true;
    return;
  }
  // Tried with the line ends still in, so that ends which were sent and echoed are not counted as
  // the board's own. "#R21\r\n" after a sent "#R21" fails here and sets both flags below.
  if (sent.find(run) != std::string::npos) {
    found.echo = true;
    return;
  }
  if (rest.size() != run.size()) found.line_ending = true;
  if (sent.find(rest) != std::string::npos) {
    found.echo = true;
  } else if (found.other.empty()) {
    found.other = run;
  }
}

}  // namespace

std::vector<std::string> ExtraRuns(const ExchangeRecord& record) {
  std::vector<bool> in_frame(record.received.size(), false);
  for (const HeardFrame& heard : record.frames) {
    // An end of 6 marks bytes 2 to 5; below 4 the subtraction would wrap, so the start is 0.
    const std::size_t start = heard.end >= kFrameLength ? heard.end - kFrameLength : 0;
    std::fill(in_frame.begin() + static_cast<std::ptrdiff_t>(start),
              in_frame.begin() + static_cast<std::ptrdiff_t>(heard.end), true);
  }
  std::vector<std::string> runs;
  std::string run;
  // Runs one step past the end, to store a stretch that reaches the last byte.
  for (std::size_t i = 0; i <= record.received.size(); ++i) {
    if (i < record.received.size() && !in_frame[i]) {
      run += record.received[i];
    } else if (!run.empty()) {
      runs.push_back(std::move(run));
      run.clear();
    }
  }
  return runs;
}

ExtraBytes FindExtraBytes(const std::deque<ExchangeRecord>& log) {
  ExtraBytes found;
  for (const ExchangeRecord& record : log) {
    const std::vector<std::string> runs = ExtraRuns(record);
    // Points into `log` and is no copy, so the record must outlive the result.
    if (!runs.empty() && !found.example) found.example = &record;
    for (const std::string& run : runs) Sort(run, record.Sent(), found);
  }
  return found;
}

}  // namespace relay::board_check
