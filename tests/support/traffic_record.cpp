/*
 * Parses a record line by line against one pattern, turns the hex back into bytes and checks the
 * printable column against those bytes. The first line that fails either test ends the parse, and
 * the lines before it are kept.
 */
#include "tests/support/traffic_record.h"

#include <regex>
#include <sstream>

namespace relay::testing {
namespace {

// Two spaces part the hex from the text: in "TX 41 0A  A." the hex is " 41 0A" and the text "A.".
// At least one byte is required, and lower-case hex does not match.
const std::regex kLine(
    R"(^(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z) (TX|RX)((?: [0-9A-F]{2})+)  (.*)$)");

// The pattern has let through only pairs of hex digits, so stoi finds a number from 0 to 255 each
// time.
std::string FromHex(const std::string& hex) {
  std::string bytes;
  std::istringstream digits(hex);
  std::string pair;
  while (digits >> pair) bytes += static_cast<char>(std::stoi(pair, nullptr, 16));
  return bytes;
}

std::string Printable(const std::string& bytes) {
  std::string shown;
  for (const char ch : bytes) {
    const auto byte = static_cast<unsigned char>(ch);
    shown += byte >= 0x20 && byte <= 0x7E ? ch : '.';
  }
  return shown;
}

}  // namespace

std::vector<RecordedLine> ParseTrafficRecord(const std::string& text, std::string& error) {
  std::vector<RecordedLine> lines;
  error.clear();
  // Noted without stopping: the lines are still parsed and returned, and a malformed line found
  // later replaces this message.
  if (!text.empty() && text.back() != '\n') error = "the record does not end in a line break";
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::smatch parts;
    if (!std::regex_match(line, parts, kLine)) {
      error = "malformed line: " + line;
      break;
    }
    RecordedLine recorded{parts[1], parts[2], FromHex(parts[3]), parts[4]};
    if (recorded.printable != Printable(recorded.bytes)) {
      error = "printable form disagrees with the hex: " + line;
      break;
    }
    lines.push_back(std::move(recorded));
  }
  return lines;
}

std::string BytesOf(const std::vector<RecordedLine>& lines, const std::string& direction) {
  std::string bytes;
  for (const RecordedLine& line : lines)
    if (line.direction == direction) bytes += line.bytes;
  return bytes;
}

}  // namespace relay::testing
