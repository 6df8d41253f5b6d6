/*
 * Paints the form's buttons, colour panels, frames, captions and legends straight onto a device
 * context. A button's look picks one of four colour schemes, whose gradient is laid down row by
 * row before the border and the text go over it. PaintBuffered wraps any such painting in an
 * off-screen bitmap and copies the result across once. Nothing is kept between calls: pens,
 * brushes and bitmaps live for one call, and fonts are the caller's and are deselected again
 * before returning.
 */
#include "window/win32/skin_paint.h"

#include <array>

#include "window/win32/gdi_object.h"
#include "window/win32/shadowed_text.h"

namespace relay::win32 {

namespace {

// A vertical gradient through evenly spaced stops, as the style sheet's
// qlineargradient from top to bottom.
struct Gradient {
  // With a count of 2 the third stop is filler that ColourAt does not reach. The count must be at
  // least 2, since colours are mixed between neighbouring stops.
  std::array<std::uint32_t, 3> stops;
  int count;
};

struct Scheme {
  Gradient fill;
  std::uint32_t border;
  std::uint32_t text;
};

constexpr Scheme kNormal{{{0xfbfdff, 0xeef3fa, 0xd9e4f2}, 3}, 0x9ab3d5, kLabelText};
constexpr Scheme kHot{{{0xfffbe3, 0xfde9a6, 0xfcd971}, 3}, 0xe3c36e, kLabelText};
constexpr Scheme kPressed{{{0xfbd68a, 0xf7bd4f, 0}, 2}, 0xc29b3e, kLabelText};
constexpr Scheme kDisabled{{{0xe8eef6, 0xe8eef6, 0}, 2}, 0xb9c9de, kDisabledText};
constexpr std::uint32_t kFocusBorder = 0x5b86c1;
constexpr int kCornerDiameter = 6;  // the style sheet's 3-pixel radius

// Signed arithmetic lets a channel fall as well as rise: from 251 to 238 at 512 of 1024 is 251 - 6
// = 245, the division rounding toward zero.
int Mix(std::uint32_t from, std::uint32_t to, int shift, int part, int whole) {
  const int a = static_cast<int>((from >> shift) & 0xff);
  const int b = static_cast<int>((to >> shift) & 0xff);
  return a + (b - a) * part / whole;
}

// Works in 1024ths of a span. With three stops and a height of 21, row 5 scales to 5 * 2 * 1024 /
// 20 = 512, halfway between the first two stops.
COLORREF ColourAt(const Gradient& gradient, int y, int height) {
  const int spans = gradient.count - 1;
  // A single row takes the first stop, which also avoids dividing by zero.
  const int scaled = height > 1 ? y * spans * 1024 / (height - 1) : 0;
  // The last row scales to exactly the number of spans; held to the last span, it gets a part of
  // 1024 and so the final stop's colour.
  const int span = std::min(scaled / 1024, spans - 1);
  const std::uint32_t from = gradient.stops[span];
  const std::uint32_t to = gradient.stops[span + 1];
  const int part = scaled - span * 1024;
  return RGB(Mix(from, to, 16, part, 1024), Mix(from, to, 8, part, 1024),
             Mix(from, to, 0, part, 1024));
}

// An opaque ExtTextOutW with no text fills its rectangle with the background colour, so no brush
// is made for each row. The context's background colour is left changed.
void FillGradient(HDC dc, const RECT& rect, const Gradient& gradient) {
  const int height = rect.bottom - rect.top;
  for (int y = 0; y < height; ++y) {
    const RECT line{rect.left, rect.top + y, rect.right, rect.top + y + 1};
    ::SetBkColor(dc, ColourAt(gradient, y, height));
    ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &line, nullptr, 0, nullptr);
  }
}

// The order decides when several flags are set: disabled beats pressed, and pressed beats hot.
const Scheme& SchemeFor(ButtonLook look) {
  if (look.disabled) return kDisabled;
  if (look.pressed) return kPressed;
  if (look.hot) return kHot;
  return kNormal;
}

void DrawText(HDC dc, RECT rect, std::wstring_view text, UINT format) {
  ::DrawTextW(dc, text.data(), static_cast<int>(text.size()), &rect, format);
}

RECT RectOf(const Place& place) {
  return {place.x, place.y, place.x + place.width, place.y + place.height};
}

}  // namespace

// `paint` must draw relative to the rectangle it is handed, which starts at 0, 0 in memory but is
// the original one when no buffer could be made and it paints directly.
void PaintBuffered(HDC dc, const RECT& rect, const std::function<void(HDC, const RECT&)>& paint) {
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  HDC memory = ::CreateCompatibleDC(dc);
  // Made to match `dc`, not `memory`: a new memory context holds a monochrome bitmap, and a match
  // for that would lose the colours.
  const GdiObject<HBITMAP> bitmap(::CreateCompatibleBitmap(dc, width, height));
  if (memory == nullptr || bitmap.Get() == nullptr) {
    if (memory != nullptr) ::DeleteDC(memory);
    paint(dc, rect);
    return;
  }
  {
    // The inner scope deselects the bitmap before the context and then the bitmap are deleted.
    const Selected with_bitmap(memory, bitmap.Get());
    paint(memory, RECT{0, 0, width, height});
    ::BitBlt(dc, rect.left, rect.top, width, height, memory, 0, 0, SRCCOPY);
  }
  ::DeleteDC(memory);
}

void PaintButton(HDC dc, const RECT& rect, std::wstring_view text, HFONT font, ButtonLook look) {
  const Scheme& scheme = SchemeFor(look);
  // The form's colour goes under the whole button first, so it shows at the corners outside the
  // rounded border.
  const Brush background(::CreateSolidBrush(Bgr(kFormBackground)));
  ::FillRect(dc, &rect, background.Get());
  const RECT inside{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
  FillGradient(dc, inside, scheme.fill);
  // The focus border appears only in the normal look; the other three keep their own border.
  const std::uint32_t border =
      look.focused && !look.disabled && !look.hot && !look.pressed ? kFocusBorder : scheme.border;
  const Pen pen(::CreatePen(PS_SOLID, 1, Bgr(border)));
  {
    const Selected with_pen(dc, pen.Get());
    // RoundRect also fills its inside with the current brush, which would cover the gradient, so a
    // hollow one is selected.
    const Selected hollow(dc, ::GetStockObject(NULL_BRUSH));
    ::RoundRect(dc, rect.left, rect.top, rect.right, rect.bottom, kCornerDiameter, kCornerDiameter);
  }
  const Selected with_font(dc, font);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, Bgr(scheme.text));
  DrawText(dc, rect, text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void PaintColourPanel(HDC dc, const RECT& rect, std::uint32_t rgb) {
  const Brush fill(::CreateSolidBrush(Bgr(rgb)));
  ::FillRect(dc, &rect, fill.Get());
  ::FrameRect(dc, &rect, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
}

void PaintFrame(HDC dc, const Place& place) {
  RECT rect = RectOf(place);
  ::DrawEdge(dc, &rect, BDR_SUNKENOUTER | BDR_RAISEDINNER, BF_RECT);
}

void PaintCaption(HDC dc, const Place& place, std::wstring_view text, HFONT font) {
  const Selected with_font(dc, font);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, Bgr(kLabelText));
  // DT_NOCLIP lets a caption wider than its place run past the edges instead of being cut off.
  DrawText(dc, RectOf(place), text, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOCLIP);
}

// The shadow's margin is painted opaquely too: a place of 100 by 20 rewrites 104 by 24 pixels, so
// whatever was drawn that close is covered with the form's colour.
void PaintLegend(HDC dc, const Place& place, std::wstring_view text, HFONT font) {
  PaintShadowedText(dc, place, text, font, Bgr(kFormBackground));
}

}  // namespace relay::win32
