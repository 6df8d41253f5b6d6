#pragma once

// Reading back a traffic record, strictly: a line that is not in the
// record's form is a failure of its own, not something to skip.

#include <string>
#include <vector>

namespace relay::testing {

struct RecordedLine {
  std::string time;       // "2026-12-15T10:00:00.123Z"
  std::string direction;  // "TX" or "RX"
  std::string bytes;      // from the hex digits
  std::string printable;  // as written after the hex
};

// The lines of `text`; `error` says what the first malformed line was, and
// the lines before it are returned.
std::vector<RecordedLine> ParseTrafficRecord(const std::string& text, std::string& error);

// The bytes of every line of one direction, in order.
std::string BytesOf(const std::vector<RecordedLine>& lines, const std::string& direction);

}  // namespace relay::testing
