#pragma once

#include <string>
#include <string_view>

namespace relay::text {

// `text` as a JSON string, quotes included. Paths, labels and messages are
// bytes, not always UTF-8: a byte that starts no valid UTF-8 sequence becomes
// U+FFFD, so the output always parses.
std::string JsonString(std::string_view text);

}  // namespace relay::text
