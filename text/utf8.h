#pragma once

// UTF-8 as the programs meet it: paths, labels and message payloads are bytes
// from outside, and only some of them are text.

#include <cstddef>
#include <string_view>

namespace relay::text {

// The length of the valid UTF-8 sequence at the start of `text`; 0 when none
// starts there (an ASCII byte is a sequence of one). Overlong forms,
// surrogates and code points past U+10FFFF are invalid.
std::size_t Utf8SequenceLength(std::string_view text);

// Whether all of `text` is valid UTF-8.
bool IsValidUtf8(std::string_view text);

// How many bytes at the end of `text` (0 to 3) begin a character that its
// next bytes have yet to finish: text written in pieces is cut there, not
// inside a character.
std::size_t UnfinishedUtf8Tail(std::string_view text);

}  // namespace relay::text
