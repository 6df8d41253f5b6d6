#include "window/win32/cell_console.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

#include "window/win32/wide_text.h"

namespace relay::win32 {

namespace {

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

// The width of '0' and a capital's height as the font's own tables give it
// (a face without them: its ascent less the room above its capitals).
console::DigitSize MeasureDigit(HDC dc, HFONT font) {
  const Selected with_font(dc, font);
  SIZE zero{};
  ::GetTextExtentPoint32W(dc, L"0", 1, &zero);
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc, &metrics);
  double cap_height = metrics.tmAscent - metrics.tmInternalLeading;
  std::vector<char> outline(::GetOutlineTextMetricsW(dc, 0, nullptr));
  if (outline.size() >= sizeof(OUTLINETEXTMETRICW) &&
      ::GetOutlineTextMetricsW(dc, static_cast<UINT>(outline.size()),
                               reinterpret_cast<OUTLINETEXTMETRICW*>(outline.data())) != 0)
    cap_height = reinterpret_cast<const OUTLINETEXTMETRICW*>(outline.data())->otmsCapEmHeight;
  return {static_cast<double>(zero.cx), cap_height};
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
  editor_.Echo(utf8);
  ScheduleRefresh();
}

void CellConsole::InsertReceivedByte(std::uint8_t byte, std::string_view utf8) {
  editor_.Echo(utf8, byte);
  ScheduleRefresh();
}

void CellConsole::SetHistoryLimit(std::int64_t characters) {
  editor_.SetHistoryLimit(characters);
  Flush();
}

void CellConsole::Clear() {
  editor_.Clear();
  Flush();
}

std::vector<panel::ConsoleRun> CellConsole::Runs() const {
  std::vector<panel::ConsoleRun> runs;
  for (const console::ColourRun& run : editor_.Runs())
    runs.push_back({Utf8(Text(run.from, run.to)), run.rgb});
  return runs;
}

void CellConsole::SetSelection(std::int64_t anchor, std::int64_t caret) {
  editor_.SetSelection(anchor, caret);
  Flush();
}

void CellConsole::SelectAll() {
  editor_.SelectAll();
  Flush();
}

std::wstring CellConsole::Text(std::int64_t from, std::int64_t to) const {
  std::wstring text;
  text.reserve(static_cast<std::size_t>(to - from));
  for (const char32_t ch : editor_.Chars(from, to)) AppendUtf16(text, ch);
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
  cell_width_ = std::max<int>(1, m.cx);
  line_height_ = std::max<int>(1, metrics.tmHeight + metrics.tmExternalLeading);
  MeasureByteDigits(dc);
  ::ReleaseDC(window_, dc);
  RECT client{};
  ::GetClientRect(window_, &client);
  editor_.SetColumns((client.right - 2 * kMargin) / cell_width_);
  editor_.SetPageLines(client.bottom / line_height_);
}

// The digits' font is the console's, at the size console/byte_digits.h
// picks for the cell.
void CellConsole::MeasureByteDigits(HDC dc) {
  LOGFONTW console_font{};
  ::GetObjectW(font_, sizeof console_font, &console_font);
  const auto sized = [&](int pixels) {
    LOGFONTW digits = console_font;
    digits.lfHeight = -pixels;
    digits.lfWidth = 0;
    return Font(::CreateFontIndirectW(&digits));
  };
  const int pixels = console::ByteDigitPixels(
      cell_width_, line_height_, std::abs(static_cast<int>(console_font.lfHeight)),
      MeasureDigit(dc, font_), [&](int size) { return MeasureDigit(dc, sized(size).Get()); });
  byte_font_ = sized(pixels);
  byte_digit_ = MeasureDigit(dc, byte_font_.Get());
}

// A busy window thread may not see the timer for a while; the form then
// flushes between batches of bytes.
void CellConsole::ScheduleRefresh() {
  if (std::exchange(refresh_pending_, true)) return;
  ::SetTimer(window_, kRefreshTimer, kFrameMilliseconds, nullptr);
}

void CellConsole::Flush() {
  if (std::exchange(refresh_pending_, false)) ::KillTimer(window_, kRefreshTimer);
  editor_.SettleView();
  SyncScrollBar();
  ::InvalidateRect(window_, nullptr, FALSE);
}

// The bar's positions are ints; a log of more lines than that is far beyond
// the history's bound.
void CellConsole::SyncScrollBar() {
  const std::int64_t lines = editor_.Layout().LineCount();
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  info.nMin = 0;
  info.nMax = static_cast<int>(std::min<std::int64_t>(lines - 1, std::numeric_limits<int>::max()));
  info.nPage = static_cast<UINT>(editor_.PageLines());
  info.nPos = static_cast<int>(editor_.FirstVisibleLine());
  ::SetScrollInfo(window_, SB_VERT, &info, TRUE);
}

// The operator moved the view, with the bar or the wheel.
void CellConsole::ScrollTo(std::int64_t line) {
  editor_.ScrollTo(line);
  ::SetScrollPos(window_, SB_VERT, static_cast<int>(editor_.FirstVisibleLine()), TRUE);
  ::InvalidateRect(window_, nullptr, FALSE);
}

void CellConsole::OnScroll(WORD request) {
  const std::int64_t first_line = editor_.FirstVisibleLine();
  const std::int64_t page = editor_.PageLines();
  switch (request) {
    case SB_LINEUP:
      return ScrollTo(first_line - 1);
    case SB_LINEDOWN:
      return ScrollTo(first_line + 1);
    case SB_PAGEUP:
      return ScrollTo(first_line - page);
    case SB_PAGEDOWN:
      return ScrollTo(first_line + page);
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
