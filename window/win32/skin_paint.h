#pragma once

// The "Office2010 Blue (internal)" skin drawn with GDI: the same colours and
// gradients as the Linux window's style sheet
// (window/qt/resources/office2010-blue.qss), since the native buttons would
// look like any other Windows program's. Lamps, legends' colour panels,
// frames and the console keep the standard look, as the skin leaves them.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string_view>

#include "window/win32/form_layout.h"

namespace relay::win32 {

constexpr COLORREF Bgr(std::uint32_t rgb) {
  return RGB((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff);
}

inline constexpr std::uint32_t kFormBackground = 0xcfdded;
inline constexpr std::uint32_t kLabelText = 0x1e395b;
inline constexpr std::uint32_t kListBackground = 0xeff6ff;
inline constexpr std::uint32_t kDisabledText = 0x8a9bb1;

struct ButtonLook {
  bool pressed = false;
  bool hot = false;  // under the mouse
  bool focused = false;
  bool disabled = false;
};

// Paints into memory first and puts the result on `dc` in one go: one call
// to the display instead of one per line of a gradient.
void PaintBuffered(HDC dc, const RECT& rect, const std::function<void(HDC, const RECT&)>& paint);
// A skinned push button: `rect` is the button's client area.
void PaintButton(HDC dc, const RECT& rect, std::wstring_view text, HFONT font, ButtonLook look);
// A panel in one colour with a one-pixel black border.
void PaintColourPanel(HDC dc, const RECT& rect, std::uint32_t rgb);
// A relay's frame: a sunken line around it.
void PaintFrame(HDC dc, const Place& place);
// A plain label: transparent, centred, in the skin's text colour.
void PaintCaption(HDC dc, const Place& place, std::wstring_view text, HFONT font);
// A legend: white text over a soft black shadow, as on Linux.
void PaintLegend(HDC dc, const Place& place, std::wstring_view text, HFONT font);

}  // namespace relay::win32
