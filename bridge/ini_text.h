#pragma once

// The configuration file's grammar, before any key means anything: sections
// in brackets, "key = value" lines, and comments from ';' or '#' at the start
// of a line or after a blank, to the end of it. Lines are numbered from 1.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace relay::bridge {

struct IniEntry {
  std::string key;
  std::string value;  // blanks around it dropped
  int line = 0;
};

struct IniSection {
  std::string header;  // between the brackets, blanks around it dropped
  int line = 0;
  std::vector<IniEntry> entries;
};

struct IniError {
  int line = 0;
  std::string reason;
};

// The sections in the order they come; entries before the first section are
// an error, as is a line that is neither a section, an entry nor blank.
std::variant<std::vector<IniSection>, IniError> ParseIni(std::string_view text);

}  // namespace relay::bridge
