/*
 * Puts values into patterns and joins lists into one phrase. FillIn goes through the pattern once
 * from left to right and does not look again at what it put in, so a value that contains "{0}"
 * stays as it is.
 */
#include "board_check/fill_in.h"

#include "board_check/translation.h"

namespace relay::board_check {

std::string FillIn(std::string_view pattern, std::initializer_list<std::string_view> values) {
  const std::vector<std::string_view> by_index(values);
  std::string text;
  std::size_t at = 0;
  while (at < pattern.size()) {
    // One digit only, so {0} to {9}; a '{' that starts no placeholder is copied as text.
    const bool placeholder = pattern[at] == '{' && at + 2 < pattern.size() &&
                             pattern[at + 1] >= '0' && pattern[at + 1] <= '9' &&
                             pattern[at + 2] == '}';
    const std::size_t index = placeholder ? static_cast<std::size_t>(pattern[at + 1] - '0') : 0;
    if (placeholder && index < by_index.size()) {
      text += by_index[index];
      at += 3;
    } else {
      text += pattern[at++];
    }
  }
  return text;
}

std::string JoinWithAnd(const std::vector<std::string>& parts) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += i + 1 == parts.size() ? Tr(" and ") : ", ";
    text += parts[i];
  }
  return text;
}

}  // namespace relay::board_check
