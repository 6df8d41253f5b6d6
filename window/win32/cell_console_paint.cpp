// Painting: only the visible lines, in runs of one colour, cell by cell in x.

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "window/win32/cell_console.h"
#include "window/win32/gdi_object.h"
#include "window/win32/skin_paint.h"

namespace relay::win32 {

namespace {

constexpr int kCaretWidth = 2;

// A memory picture of the pane: the lines are drawn into it and shown in one
// copy, so the log does not flicker under a flood.
class OffScreen {
 public:
  // The bitmap is made from the target because a new memory DC starts out monochrome. Sizes are
  // raised to at least 1, so a pane of no height still gets a bitmap.
  OffScreen(HDC target, int width, int height)
      : target_(target),
        width_(width),
        height_(height),
        dc_(::CreateCompatibleDC(target)),
        bitmap_(::CreateCompatibleBitmap(target, std::max(width, 1), std::max(height, 1))),
        previous_(::SelectObject(dc_, bitmap_)) {}
  // The picture reaches the target only here, so drawing must be finished before the object goes
  // out of scope. The former bitmap is selected back first, since GDI does not delete one that is
  // still selected.
  ~OffScreen() {
    ::BitBlt(target_, 0, 0, width_, height_, dc_, 0, 0, SRCCOPY);
    ::SelectObject(dc_, previous_);
    ::DeleteObject(bitmap_);
    ::DeleteDC(dc_);
  }
  OffScreen(const OffScreen&) = delete;
  OffScreen& operator=(const OffScreen&) = delete;
  HDC Dc() const { return dc_; }

 private:
  HDC target_;
  int width_;
  int height_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ previous_;
};

// One colour's stretch of a line, drawn one cell per character.
struct Run {
  std::wstring text;
  // One width for each UTF-16 unit of text, as ExtTextOutW reads them, so both must grow and be
  // cleared together.
  std::vector<INT> advances;
  std::int64_t column = 0;
  COLORREF colour = 0;
};

// `over` laid at `alpha` (of 255) over `under`.
COLORREF Mixed(COLORREF over, COLORREF under, int alpha) {
  const auto mix = [&](int shift) {
    const int a = static_cast<int>((over >> shift) & 0xff);
    const int b = static_cast<int>((under >> shift) & 0xff);
    return static_cast<BYTE>(b + (a - b) * alpha / 255);
  };
  return RGB(mix(0), mix(8), mix(16));
}

void AppendCell(Run& run, char32_t ch, int cell_width) {
  if (ch == U'\t' || ch == U'\n') ch = U' ';
  if (ch < 0x10000) {
    run.text.push_back(static_cast<wchar_t>(ch));
    run.advances.push_back(cell_width);
    return;
  }
  // Beyond 16 bits a character becomes a surrogate pair: U+1F600 leaves 0xF600, which gives 0xD83D
  // and 0xDE00. The second unit advances by 0, so the pair still fills one cell.
  ch -= 0x10000;
  run.text.push_back(static_cast<wchar_t>(0xD800 + (ch >> 10)));
  run.text.push_back(static_cast<wchar_t>(0xDC00 + (ch & 0x3FF)));
  run.advances.push_back(cell_width);
  run.advances.push_back(0);
}

}  // namespace

void CellConsole::Paint(HDC target, const RECT&) const {
  RECT client{};
  ::GetClientRect(window_, &client);
  OffScreen screen(target, client.right, client.bottom);
  const HDC dc = screen.Dc();
  ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  const Selected font(dc, font_);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextAlign(dc, TA_TOP | TA_LEFT);
  const std::int64_t first = editor_.FirstVisibleLine();
  const std::int64_t end = editor_.PageEnd();
  for (std::int64_t line = first; line < end; ++line)
    PaintLine(dc, line, static_cast<int>(line - first) * line_height_);
  if (::GetFocus() == window_) PaintCaret(dc);
}

void CellConsole::PaintLine(HDC dc, std::int64_t line, int top) const {
  const console::LineCells cells = editor_.Line(line);
  if (cells.selected_from < cells.selected_to) {
    const RECT band{CellX(cells.selected_from), top, CellX(cells.selected_to), top + line_height_};
    ::FillRect(dc, &band, ::GetSysColorBrush(COLOR_HIGHLIGHT));
  }
  const COLORREF highlighted = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
  Run run;
  const auto flush = [&] {
    if (run.text.empty()) return;
    ::SetTextColor(dc, run.colour);
    ::ExtTextOutW(dc, CellX(run.column), top, 0, nullptr, run.text.c_str(),
                  static_cast<UINT>(run.text.size()), run.advances.data());
    run.text.clear();
    run.advances.clear();
  };
  for (std::int64_t column = 0; column < cells.shown; ++column) {
    const console::Cell cell = editor_.Cells().At(cells.start + column);
    const bool selected = column >= cells.selected_from && column < cells.selected_to;
    const COLORREF colour = selected ? highlighted : Bgr(cell.rgb);
    if (cell.byte != 0) {
      flush();
      PaintByte(dc, cell.byte, column, top, colour,
                selected ? ::GetSysColor(COLOR_HIGHLIGHT) : RGB(255, 255, 255));
      continue;
    }
    if (colour != run.colour) flush();
    if (run.text.empty()) {
      run.column = column;
      run.colour = colour;
    }
    AppendCell(run, cell.ch, cell_width_);
  }
  flush();
}

// As console/byte_digits.h says: high digit over low on a tint of their
// colour, which GDI has no opacity for, so it is mixed with the cell's
// background here.
void CellConsole::PaintByte(HDC dc, std::uint8_t byte, std::int64_t column, int top,
                            COLORREF colour, COLORREF background) const {
  const int x = CellX(column);
  const RECT inside{x + 1, top + 1, x + cell_width_ - 1, top + line_height_ - 1};
  const Brush tint(::CreateSolidBrush(Mixed(colour, background, console::kByteTintAlpha)));
  ::FillRect(dc, &inside, tint.Get());
  const console::ByteDigitPlaces at =
      console::PlaceByteDigits(x, top, cell_width_, line_height_, byte_digit_);
  const std::array<char, 2> digits = console::HexDigits(byte);
  const Selected with_font(dc, byte_font_.Get());
  const UINT alignment = ::SetTextAlign(dc, TA_BASELINE | TA_LEFT);
  ::SetTextColor(dc, colour);
  const int left = static_cast<int>(std::lround(at.left));
  for (const auto& [digit, baseline] :
       {std::pair(digits[0], at.high_baseline), std::pair(digits[1], at.low_baseline)}) {
    const wchar_t shown = static_cast<wchar_t>(digit);
    ::ExtTextOutW(dc, left, static_cast<int>(std::lround(baseline)), 0, nullptr, &shown, 1,
                  nullptr);
  }
  ::SetTextAlign(dc, alignment);
}

void CellConsole::PaintCaret(HDC dc) const {
  const std::optional<console::CellSpot> caret = editor_.CaretOnPage();
  if (!caret) return;
  const int left = CellX(caret->column) - 1;
  const int top = static_cast<int>(caret->line) * line_height_;
  const RECT bar{left, top, left + kCaretWidth, top + line_height_};
  ::FillRect(dc, &bar, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
}

}  // namespace relay::win32
