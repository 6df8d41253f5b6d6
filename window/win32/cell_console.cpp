#include "window/win32/cell_console.h"

#include <algorithm>
#include <cwchar>
#include <limits>
#include <system_error>
#include <utility>

#include "console/utf8_cells.h"
#include "window/win32/wide_text.h"

namespace relay::win32 {

namespace {

using console::LineEnd;
using console::VisualLine;

constexpr wchar_t kWindowClass[] = L"RelayCellConsole";
// Echoes ask for at most one refresh a frame: at 11,520 bytes a second a
// repaint per byte would cost more than everything else together.
constexpr UINT kFrameMilliseconds = 16;

void RegisterOnce(HINSTANCE instance, WNDPROC procedure) {
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  if (::GetClassInfoExW(instance, kWindowClass, &existing)) return;
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.style = CS_DBLCLKS;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = instance;
  window_class.hCursor = ::LoadCursorW(nullptr, IDC_IBEAM);
  window_class.lpszClassName = kWindowClass;
  if (::RegisterClassExW(&window_class) == 0)
    throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(),
                            "RegisterClassExW(console)");
}

// The TMPF_FIXED_PITCH bit set means a variable pitch.
bool IsMonospaced(HDC dc, HFONT font) {
  const HGDIOBJ old = ::SelectObject(dc, font);
  TEXTMETRICW metrics{};
  const bool known = ::GetTextMetricsW(dc, &metrics) != 0;
  ::SelectObject(dc, old);
  return known && (metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0;
}

void AppendUtf16(std::wstring& out, char32_t ch) {
  if (ch < 0x10000) {
    out.push_back(static_cast<wchar_t>(ch));
    return;
  }
  ch -= 0x10000;
  out.push_back(static_cast<wchar_t>(0xD800 + (ch >> 10)));
  out.push_back(static_cast<wchar_t>(0xDC00 + (ch & 0x3FF)));
}

}  // namespace

CellConsole::CellConsole(HWND parent, int id, RECT place, HFONT font) : font_(font) {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  RegisterOnce(instance, Procedure);
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL;
  window_ = ::CreateWindowExW(WS_EX_CLIENTEDGE, kWindowClass, L"", style, place.left, place.top,
                              place.right - place.left, place.bottom - place.top, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, this);
  if (window_ == nullptr)
    throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(),
                            "CreateWindowExW(console)");
  PickMonospacedFont(font);
  UpdateMetrics();
  SyncScrollBar();
}

// Where "Courier New" is missing (Wine without its fonts) the system gives a
// proportional face instead, whose glyphs would not keep to the cells: the
// font made with Courier New's metrics, else any fixed-pitch one, stands in.
void CellConsole::PickMonospacedFont(HFONT given) {
  HDC dc = ::GetDC(window_);
  LOGFONTW wanted{};
  ::GetObjectW(given, sizeof wanted, &wanted);
  wanted.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  wanted.lfCharSet = DEFAULT_CHARSET;
  for (const wchar_t* face : {L"Liberation Mono", L""}) {
    if (IsMonospaced(dc, font_)) break;
    wcsncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
    Font stand_in(::CreateFontIndirectW(&wanted));
    if (stand_in.Get() == nullptr) continue;
    own_font_ = std::move(stand_in);
    font_ = own_font_.Get();
  }
  ::ReleaseDC(window_, dc);
}

CellConsole::~CellConsole() {
  if (window_ == nullptr) return;
  ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  ::DestroyWindow(window_);
}

void CellConsole::InsertAtCaret(std::string_view utf8) {
  scratch_.clear();
  console::AppendUtf8Cells(utf8, insert_rgb_, scratch_);
  // Echoes follow one another at the caret; anything else lays them out first.
  if (HasSelection() || (unwrapped_ > 0 && caret_ != unwrapped_at_ + unwrapped_))
    ReplaceSelection(scratch_);
  else
    InsertUnwrapped(scratch_);
  DropOldestBeyondHistory();
  ScheduleRefresh();
}

void CellConsole::InsertUnwrapped(const std::vector<console::Cell>& cells) {
  if (unwrapped_ == 0) unwrapped_at_ = caret_;
  const auto count = static_cast<std::int64_t>(cells.size());
  text_.Replace(caret_, caret_, cells);
  unwrapped_ += count;
  MoveCaret({caret_ + count, false}, false);
  wanted_column_ = -1;
}

const console::WrapLayout& CellConsole::Layout() const {
  if (unwrapped_ > 0) {
    layout_.Update(unwrapped_at_, 0, unwrapped_);
    unwrapped_ = 0;
  }
  return layout_;
}

void CellConsole::SetHistoryLimit(std::int64_t characters) {
  history_limit_ = std::max<std::int64_t>(characters, 1);
  DropOldestBeyondHistory();
  Flush();
}

// The text may grow a little past the limit so that the cut, which moves the
// whole text once, is made seldom. Whole visual lines go: the lines that stay
// then wrap exactly as before, and the layout only loses its first lines.
void CellConsole::DropOldestBeyondHistory() {
  if (text_.Size() <= history_limit_ + history_limit_ / 32) return;
  const console::WrapLayout& layout = Layout();
  const std::int64_t excess = text_.Size() - history_limit_;
  std::int64_t lines = layout.LineOf(excess);
  if (layout.LineStart(lines) < excess) ++lines;
  lines = std::min(lines, layout.LineCount() - 1);
  const std::int64_t cut = layout.LineStart(lines);
  if (cut <= 0) return;
  text_.EraseFront(cut);
  layout_.DropFrontLines(lines);
  anchor_ = std::max<std::int64_t>(anchor_ - cut, 0);
  if (caret_ < cut) caret_at_line_end_ = false;
  caret_ = std::max<std::int64_t>(caret_ - cut, 0);
  // An operator reading further up keeps the same text in sight.
  if (!follow_caret_) first_line_ = std::max<std::int64_t>(first_line_ - lines, 0);
}

void CellConsole::Clear() {
  unwrapped_ = 0;
  text_.Clear();
  layout_.Rewrap();
  anchor_ = caret_ = 0;
  caret_at_line_end_ = false;
  wanted_column_ = -1;
  FollowCaret();
}

std::vector<panel::ConsoleRun> CellConsole::Runs() const {
  std::vector<panel::ConsoleRun> runs;
  std::int64_t from = 0;
  for (std::int64_t i = 1; i <= text_.Size(); ++i) {
    if (i < text_.Size() && text_.At(i).rgb == text_.At(from).rgb) continue;
    runs.push_back({Utf8(Text(from, i)), text_.At(from).rgb});
    from = i;
  }
  return runs;
}

void CellConsole::SetSelection(std::int64_t anchor, std::int64_t caret) {
  anchor_ = std::clamp<std::int64_t>(anchor, 0, text_.Size());
  MoveCaret({std::clamp<std::int64_t>(caret, 0, text_.Size()), false}, true);
  FollowCaret();
}

void CellConsole::SelectAll() { SetSelection(0, text_.Size()); }

void CellConsole::ReplaceSelection(const std::vector<console::Cell>& cells) {
  Layout();
  const std::int64_t from = SelectionStart();
  const std::int64_t to = SelectionEnd();
  text_.Replace(from, to, cells);
  layout_.Update(from, to - from, static_cast<std::int64_t>(cells.size()));
  MoveCaret({from + static_cast<std::int64_t>(cells.size()), false}, false);
  wanted_column_ = -1;
  DropOldestBeyondHistory();
}

void CellConsole::MoveCaret(Spot spot, bool extend) {
  caret_ = spot.offset;
  caret_at_line_end_ = spot.at_line_end;
  if (!extend) anchor_ = caret_;
}

std::wstring CellConsole::Text(std::int64_t from, std::int64_t to) const {
  std::wstring text;
  text.reserve(static_cast<std::size_t>(to - from));
  for (std::int64_t i = from; i < to; ++i) AppendUtf16(text, text_.CharAt(i));
  return text;
}

// The font is monospaced: every cell is as wide as an 'M'.
void CellConsole::UpdateMetrics() {
  HDC dc = ::GetDC(window_);
  const HGDIOBJ old = ::SelectObject(dc, font_);
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc, &metrics);
  SIZE m{};
  ::GetTextExtentPoint32W(dc, L"M", 1, &m);
  ::SelectObject(dc, old);
  ::ReleaseDC(window_, dc);
  cell_width_ = std::max<int>(1, m.cx);
  line_height_ = std::max<int>(1, metrics.tmHeight + metrics.tmExternalLeading);
  RECT client{};
  ::GetClientRect(window_, &client);
  Layout();  // echoes are laid out before the width changes under them
  layout_.SetColumns(std::max<int>(1, (client.right - 2 * kMargin) / cell_width_));
}

int CellConsole::VisibleLines() const {
  RECT client{};
  ::GetClientRect(window_, &client);
  return std::max<int>(1, client.bottom / line_height_);
}

std::int64_t CellConsole::CaretLine() const {
  const std::int64_t line = Layout().LineOf(caret_);
  if (!caret_at_line_end_ || line == 0 || Layout().LineStart(line) != caret_) return line;
  const LineEnd before = Layout().Line(line - 1).end;
  return before == LineEnd::kSpace || before == LineEnd::kForced ? line - 1 : line;
}

std::int64_t CellConsole::CaretColumn() const { return caret_ - Layout().LineStart(CaretLine()); }

CellConsole::Spot CellConsole::SpotInLine(std::int64_t line, std::int64_t column) const {
  const std::int64_t start = Layout().LineStart(line);
  const VisualLine info = Layout().Line(line);
  column = std::max<std::int64_t>(column, 0);
  switch (info.end) {
    case LineEnd::kLast:
      return {start + std::min(column, info.length), false};
    case LineEnd::kHard:
      return {start + std::min(column, info.length - 1), false};
    case LineEnd::kSpace:
    case LineEnd::kForced:
      break;
  }
  if (column >= info.length) return {start + info.length, true};
  return {start + column, false};
}

CellConsole::Spot CellConsole::SpotAt(POINT point) const {
  const int row = point.y < 0 ? -1 : point.y / line_height_;
  const std::int64_t line =
      std::clamp<std::int64_t>(first_line_ + row, 0, Layout().LineCount() - 1);
  const std::int64_t column =
      std::max<std::int64_t>((point.x - kMargin + cell_width_ / 2) / cell_width_, 0);
  return SpotInLine(line, column);
}

// A busy window thread may not see the timer for a while; the form then
// flushes between batches of bytes.
void CellConsole::ScheduleRefresh() {
  if (std::exchange(refresh_pending_, true)) return;
  ::SetTimer(window_, kRefreshTimer, kFrameMilliseconds, nullptr);
}

void CellConsole::Flush() {
  if (std::exchange(refresh_pending_, false)) ::KillTimer(window_, kRefreshTimer);
  const bool follow = follow_caret_;  // a shorter text may move the view below
  SyncScrollBar();
  if (follow) EnsureCaretVisible();
  ::InvalidateRect(window_, nullptr, FALSE);
}

// The operator's own moves and edits bring the caret back into view.
void CellConsole::FollowCaret() {
  follow_caret_ = true;
  Flush();
}

bool CellConsole::CaretLineVisible() const {
  const std::int64_t line = CaretLine();
  return line >= first_line_ && line < first_line_ + VisibleLines();
}

// The bar's positions are ints; a log of more lines than that is far beyond
// the history's bound.
void CellConsole::SyncScrollBar() {
  const std::int64_t lines = Layout().LineCount();
  const int visible = VisibleLines();
  const std::int64_t top = std::max<std::int64_t>(lines - visible, 0);
  first_line_ = std::min(first_line_, top);
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  info.nMin = 0;
  info.nMax = static_cast<int>(std::min<std::int64_t>(lines - 1, std::numeric_limits<int>::max()));
  info.nPage = static_cast<UINT>(visible);
  info.nPos = static_cast<int>(first_line_);
  ::SetScrollInfo(window_, SB_VERT, &info, TRUE);
}

// The view follows the caret, as a rich edit's does, so an echo at the end of
// the log keeps the end in sight; but not while the operator reads further up.
void CellConsole::EnsureCaretVisible() {
  const std::int64_t line = CaretLine();
  const int visible = VisibleLines();
  if (line < first_line_) {
    ScrollTo(line);
  } else if (line >= first_line_ + visible) {
    ScrollTo(line - visible + 1);
  }
}

// Whoever moved the view, it follows the caret again once the caret's line
// is in sight, and stops while it is not.
void CellConsole::ScrollTo(std::int64_t line) {
  const std::int64_t top = std::max<std::int64_t>(Layout().LineCount() - VisibleLines(), 0);
  first_line_ = std::clamp<std::int64_t>(line, 0, top);
  ::SetScrollPos(window_, SB_VERT, static_cast<int>(first_line_), TRUE);
  follow_caret_ = CaretLineVisible();
  ::InvalidateRect(window_, nullptr, FALSE);
}

void CellConsole::OnScroll(WORD request) {
  const std::int64_t page = VisibleLines();
  switch (request) {
    case SB_LINEUP:
      return ScrollTo(first_line_ - 1);
    case SB_LINEDOWN:
      return ScrollTo(first_line_ + 1);
    case SB_PAGEUP:
      return ScrollTo(first_line_ - page);
    case SB_PAGEDOWN:
      return ScrollTo(first_line_ + page);
    case SB_TOP:
      return ScrollTo(0);
    case SB_BOTTOM:
      return ScrollTo(std::numeric_limits<int>::max());
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      SCROLLINFO info{};
      info.cbSize = sizeof info;
      info.fMask = SIF_TRACKPOS;
      ::GetScrollInfo(window_, SB_VERT, &info);
      return ScrollTo(info.nTrackPos);
    }
    default:
      return;
  }
}

LRESULT CALLBACK CellConsole::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    auto* self = static_cast<CellConsole*>(create->lpCreateParams);
    self->window_ = window;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<CellConsole*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return ::DefWindowProcW(window, message, wparam, lparam);
  if (message == WM_NCDESTROY) {
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    self->window_ = nullptr;
    return ::DefWindowProcW(window, message, wparam, lparam);
  }
  return self->OnMessage(message, wparam, lparam);
}

}  // namespace relay::win32
