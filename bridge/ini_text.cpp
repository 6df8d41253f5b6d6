/*
 * Splits configuration text into sections of key and value strings, without judging what they
 * mean. ParseIni cuts the text into lines and numbers them; Parser strips each one and files it as
 * a section or as an entry of the latest section. The first error ends the parse, and the sections
 * gathered so far are dropped.
 */
#include "bridge/ini_text.h"

#include <algorithm>
#include <optional>

namespace relay::bridge {
namespace {

// The carriage return is here so that files with CRLF line ends parse alike.
constexpr std::string_view kBlanks = " \t\r";

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// A ';' or '#' inside a word is part of it ("Bancada#1"); one at the start
// or after a blank begins a comment.
std::string_view WithoutComment(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    const bool marker = line[i] == ';' || line[i] == '#';
    if (marker && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) return line.substr(0, i);
  }
  return line;
}

struct Parser {
  std::vector<IniSection> sections;

  std::optional<IniError> Line(std::string_view text, int number) {
    text = Trimmed(WithoutComment(text));
    if (text.empty()) return std::nullopt;
    if (text.front() == '[') return Section(text, number);
    return Entry(text, number);
  }

  std::optional<IniError> Section(std::string_view text, int number) {
    // A lone '[' fails here too, so the text has at least two characters below and size() - 2
    // cannot wrap.
    if (text.back() != ']') return IniError{number, "a section header must end with ']'"};
    sections.push_back({std::string(Trimmed(text.substr(1, text.size() - 2))), number, {}});
    return std::nullopt;
  }

  std::optional<IniError> Entry(std::string_view text, int number) {
    // Only the first '=' splits: "key = a=b" gives the value "a=b". An empty value and a repeated
    // key are both kept for the caller to judge.
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos)
      return IniError{number, "expected 'key = value' or a [section]"};
    const std::string_view key = Trimmed(text.substr(0, equals));
    if (key.empty()) return IniError{number, "a key is missing before '='"};
    if (sections.empty())
      return IniError{number, "'" + std::string(key) + "' is outside any section"};
    sections.back().entries.push_back(
        {std::string(key), std::string(Trimmed(text.substr(equals + 1))), number});
    return std::nullopt;
  }
};

}  // namespace

std::variant<std::vector<IniSection>, IniError> ParseIni(std::string_view text) {
  Parser parser;
  int number = 0;
  for (std::size_t start = 0; start < text.size();) {
    // Without a final newline find gives npos, which min turns into the text's size, so the last
    // line is still parsed.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    if (auto error = parser.Line(text.substr(start, end - start), ++number)) return *error;
    start = end + 1;
  }
  return std::move(parser.sections);
}

}  // namespace relay::bridge
