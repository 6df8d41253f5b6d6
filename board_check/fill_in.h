#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace relay::board_check {

// `pattern` with {0}, {1} ... replaced by the values in that order, so that
// a translation may put them where its language wants them. A placeholder
// without a value is left as it stands.
std::string FillIn(std::string_view pattern, std::initializer_list<std::string_view> values);

// "a", "a and b", "a, b and c", with the user's word for "and".
std::string JoinWithAnd(const std::vector<std::string>& parts);

}  // namespace relay::board_check
