#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "console/cell_text.h"

namespace relay::console {

// Decodes UTF-8 into cells of one colour, appending to `out`. CR LF and a lone
// CR become one line break, as a rich edit stores them; a malformed sequence
// shows as U+FFFD rather than vanishing.
void AppendUtf8Cells(std::string_view utf8, std::uint32_t rgb, std::vector<Cell>& out);

}  // namespace relay::console
