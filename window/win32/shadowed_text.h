#pragma once

// White text over a soft black shadow right beneath it, as the Linux window
// draws the legends (window/qt/shadow_label.cpp): the text stamped around its
// own place in black, fainter further out, each stamp laid over the last.
// GDI draws text with no opacity, so the text's coverage is drawn in memory
// and the stamps are laid over one another there, then shown in one copy.

#include <windows.h>

#include <string_view>

#include "window/win32/form_layout.h"

namespace relay::win32 {

// `place` on a plain `background`; the shadow reaches two pixels beyond it.
void PaintShadowedText(HDC dc, const Place& place, std::wstring_view text, HFONT font,
                       COLORREF background);

}  // namespace relay::win32
