// The operator's editing: keys, characters, mouse, wheel and clipboard.

#include <windowsx.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "window/win32/cell_console.h"

namespace relay::win32 {

namespace {

// Turns the window's messages into edits, caret moves, scrolling and clipboard transfers.
// OnMessage is the entry and passes keys, characters and mouse events to their handlers. The
// selection is only the span between anchor_ and caret_, so typing, pasting and deleting all come
// down to ReplaceSelection on that span. Handlers that move the caret or edit finish with
// FollowCaret, which brings the caret back into view and asks for a repaint. A key may arrive
// twice, as WM_KEYDOWN and then as WM_CHAR, so OnKey and OnChar must not both act on it.
constexpr int kWheelLines = 3;

// Punctuation counts as part of a word; only blanks, tabs and line breaks end one.
bool IsWordBreak(char32_t ch) { return ch == U' ' || ch == U'\t' || ch == U'\n'; }

// GetKeyState gives the key's state as of the message being handled, so a modifier released since
// then still counts.
bool Pressed(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

// Where ctrl+right lands: the start of the next word, or the end of the text.
std::int64_t NextWordStart(const console::CellText& text, std::int64_t from) {
  while (from < text.Size() && !IsWordBreak(text.CharAt(from))) ++from;
  while (from < text.Size() && IsWordBreak(text.CharAt(from))) ++from;
  // In "AT OK", 0 leads to 3: the rest of the word is passed first, then the blanks after it.
  return from;
}

// Where ctrl+left lands: the start of the word the caret is in or follows.
std::int64_t PreviousWordStart(const console::CellText& text, std::int64_t from) {
  while (from > 0 && IsWordBreak(text.CharAt(from - 1))) --from;
  while (from > 0 && !IsWordBreak(text.CharAt(from - 1))) --from;
  // Blanks go first here, so in "AT OK" a caret at 3 steps back to 2 and then on to 0.
  return from;
}

// The clipboard's text has CR LF line breaks; the console's have LF alone.
std::wstring WithCrLf(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size() + text.size() / 16);
  for (const wchar_t ch : text) {
    if (ch == L'\n') out.push_back(L'\r');
    out.push_back(ch);
  }
  return out;
}

bool PutOnClipboard(HWND owner, const std::wstring& text) {
  // One unit more than the text, for the terminating null that CF_UNICODETEXT needs.
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (memory == nullptr) return false;
  void* target = ::GlobalLock(memory);
  if (target != nullptr) std::memcpy(target, text.c_str(), bytes);
  ::GlobalUnlock(memory);
  // A failed lock and a busy clipboard share this exit; the memory is still ours, so it is freed
  // here.
  if (target == nullptr || !::OpenClipboard(owner)) {
    ::GlobalFree(memory);
    return false;
  }
  ::EmptyClipboard();
  const bool placed = ::SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
  // Once SetClipboardData succeeds the system owns the memory, so it may be freed only on failure.
  if (!placed) ::GlobalFree(memory);
  ::CloseClipboard();
  return placed;
}

std::wstring ClipboardText(HWND owner) {
  if (!::OpenClipboard(owner)) return {};
  std::wstring text;
  HANDLE memory = ::GetClipboardData(CF_UNICODETEXT);
  if (const auto* chars = memory ? static_cast<const wchar_t*>(::GlobalLock(memory)) : nullptr) {
    // Copied up to the first null while the memory is locked; the pointer is no longer valid for
    // use once it is unlocked.
    text = chars;
    ::GlobalUnlock(memory);
  }
  ::CloseClipboard();
  return text;
}

}  // namespace

LRESULT CellConsole::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_TIMER:
      // Flush also kills the timer, so it fires once for each batch of echoes and not every frame.
      if (wparam == kRefreshTimer) Flush();
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      HDC dc = ::BeginPaint(window_, &paint);
      Paint(dc, paint.rcPaint);
      ::EndPaint(window_, &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel
    case WM_SIZE:
      // A new width means a new number of columns, so the text is re-wrapped before Flush sets the
      // scroll bar from the line count.
      UpdateMetrics();
      Flush();
      return 0;
    case WM_VSCROLL:
      OnScroll(LOWORD(wparam));
      return 0;
    case WM_MOUSEWHEEL:
      // Turning the wheel away from the user gives a positive delta and moves up: one notch of 120
      // is 120 * 3 / 120 = 3 lines. Multiplying first keeps part notches, so a delta of 40 still
      // moves one line.
      ScrollTo(first_line_ - GET_WHEEL_DELTA_WPARAM(wparam) * kWheelLines / WHEEL_DELTA);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      ::InvalidateRect(window_, nullptr, FALSE);
      return 0;
    case WM_GETDLGCODE: {
      // Tab still moves the focus on; every other key is the console's.
      const auto* pending = reinterpret_cast<const MSG*>(lparam);
      // The message is null when the dialog manager asks in general and not about one key.
      const bool tab =
          pending != nullptr && pending->message == WM_KEYDOWN && pending->wParam == VK_TAB;
      return DLGC_WANTCHARS | DLGC_WANTARROWS | (tab ? 0 : DLGC_WANTALLKEYS);
    }
    case WM_KEYDOWN:
      if (OnKey(wparam)) return 0;
      break;
    case WM_CHAR:
      OnChar(static_cast<wchar_t>(wparam));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
      OnMouse(message, lparam);
      return 0;
    case WM_CONTEXTMENU:
      ShowMenu(lparam);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(window_, message, wparam, lparam);
}

bool CellConsole::OnKey(WPARAM key) {
  if (Pressed(VK_CONTROL) && key == 'C') {
    CopySelection();  // reading further up is no reason to jump to the caret
    return true;
  }
  if (OnShortcut(key) || OnMovement(key)) {
    FollowCaret();
    return true;
  }
  if (key != VK_BACK && key != VK_DELETE) return false;
  DeleteAround(key == VK_BACK ? -1 : +1);
  FollowCaret();
  return true;
}

bool CellConsole::OnShortcut(WPARAM key) {
  if (!Pressed(VK_CONTROL)) return false;
  switch (key) {
    case 'A':
      SelectAll();
      return true;
    case 'X':
      CopySelection();
      ReplaceSelection({});
      return true;
    case 'V':
      Paste();
      return true;
    default:
      return false;
  }
}

bool CellConsole::OnMovement(WPARAM key) {
  const bool vertical = key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT;
  if (!vertical && key != VK_LEFT && key != VK_RIGHT && key != VK_HOME && key != VK_END)
    return false;
  const bool extend = Pressed(VK_SHIFT);
  const bool control = Pressed(VK_CONTROL);
  // Without shift or ctrl, an arrow collapses the selection to its edge and goes no further: with
  // 3 to 8 selected, left lands at 3 and right at 8.
  if (HasSelection() && !extend && !control && (key == VK_LEFT || key == VK_RIGHT)) {
    MoveCaret({key == VK_LEFT ? SelectionStart() : SelectionEnd(), false}, false);
    return true;
  }
  // The column is taken at the first vertical move and kept for the next ones, so going from
  // column 40 through a line of 10 cells comes back to column 40.
  if (!vertical)
    wanted_column_ = -1;
  else if (wanted_column_ < 0)
    wanted_column_ = CaretColumn();
  MoveCaret(MovementTarget(key, control), extend);
  return true;
}

// With ctrl, left and right go by words, home and end to the text's ends.
CellConsole::Spot CellConsole::MovementTarget(WPARAM key, bool control) const {
  const std::int64_t line = CaretLine();
  const std::int64_t last_line = Layout().LineCount() - 1;
  switch (key) {
    case VK_LEFT:
      if (control) return {PreviousWordStart(text_, caret_), false};
      return {std::max<std::int64_t>(caret_ - 1, 0), false};
    case VK_RIGHT:
      if (control) return {NextWordStart(text_, caret_), false};
      return {std::min(caret_ + 1, text_.Size()), false};
    case VK_HOME:
      return {control ? 0 : Layout().LineStart(line), false};
    case VK_END:
      if (control) return {text_.Size(), false};
      // SpotInLine cuts the huge column down to the line's end: before the '\n' of a broken line,
      // or marked at_line_end on a wrapped one, so the caret is not shown at the start of the next
      // line.
      return SpotInLine(line, std::numeric_limits<std::int64_t>::max());
    case VK_UP:
      return SpotInLine(std::max<std::int64_t>(line - 1, 0), wanted_column_);
    case VK_DOWN:
      return SpotInLine(std::min(line + 1, last_line), wanted_column_);
    case VK_PRIOR:
      return SpotInLine(std::max<std::int64_t>(line - VisibleLines(), 0), wanted_column_);
    case VK_NEXT:
      return SpotInLine(std::min(line + VisibleLines(), last_line), wanted_column_);
    default:
      return {caret_, caret_at_line_end_};
  }
}

// Typed characters come one UTF-16 unit at a time; a character beyond the
// first plane comes as two.
void CellConsole::OnChar(wchar_t unit) {
  // The first half of a pair is only remembered; the text changes when the second half arrives.
  if (unit >= 0xD800 && unit < 0xDC00) {
    high_surrogate_ = unit;
    return;
  }
  std::wstring typed;
  if (unit >= 0xDC00 && unit < 0xE000) {
    if (high_surrogate_ == 0) return;
    typed = {high_surrogate_, unit};
  } else if (unit == L'\r' || (unit >= 0x20 && unit != 0x7F)) {
    // Enter arrives as '\r' and is stored as '\n'. Backspace (0x08), ctrl+A (0x01) and the like
    // leave typed empty, as OnKey has already dealt with them.
    typed = {unit == L'\r' ? L'\n' : unit};
  }
  // Cleared after any other unit, so an old first half cannot join a later second one.
  high_surrogate_ = 0;
  if (typed.empty()) return;  // control keys: handled as keys, if at all
  InsertTyped(typed);
  FollowCaret();
}

// Typed and pasted text takes the current insertion colour, as in a rich edit.
void CellConsole::InsertTyped(std::wstring_view text) {
  scratch_.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t ch = text[i];
    // The '\r' of a CR LF pair is dropped and its '\n' kept, while a lone '\r' becomes '\n' below;
    // either way one break is one cell.
    if (ch == U'\r' && i + 1 < text.size() && text[i + 1] == L'\n') continue;
    if (ch >= 0xD800 && ch < 0xDC00 && i + 1 < text.size()) {
      // Joins a surrogate pair into one cell: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      ch = 0x10000 + ((ch - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    scratch_.push_back({ch == U'\r' ? U'\n' : ch, insert_rgb_});
  }
  ReplaceSelection(scratch_);
}

void CellConsole::DeleteAround(int direction) {
  if (!HasSelection()) {
    const std::int64_t other = caret_ + direction;
    if (other < 0 || other > text_.Size()) return;
    // With nothing selected, the neighbouring cell is selected and then removed: backspace at 5
    // deletes cell 4. At either end of the text there is no neighbour and nothing happens.
    anchor_ = other;
  }
  ReplaceSelection({});
}

void CellConsole::CopySelection() {
  // With no selection the clipboard keeps what it had.
  if (HasSelection()) PutOnClipboard(window_, WithCrLf(SelectedText()));
}

void CellConsole::Paste() {
  const std::wstring text = ClipboardText(window_);
  if (!text.empty()) InsertTyped(text);
}

void CellConsole::OnMouse(UINT message, LPARAM at) {
  const POINT point{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
  switch (message) {
    case WM_LBUTTONDOWN:
      ::SetFocus(window_);
      ::SetCapture(window_);
      // With shift the anchor stays, so a click extends the selection; otherwise it starts a new
      // one there for the drag.
      MoveCaret(SpotAt(point), Pressed(VK_SHIFT));
      wanted_column_ = -1;
      dragging_ = true;
      break;
    case WM_MOUSEMOVE:
      // Moves also arrive with no button held; those must not touch the selection.
      if (!dragging_) return;
      MoveCaret(SpotAt(point), true);
      break;
    case WM_LBUTTONUP:
      dragging_ = false;
      ::ReleaseCapture();
      return;
    case WM_LBUTTONDBLCLK:
      // dragging_ stays off, so a small movement before the release does not spoil the selected
      // word.
      SelectWordAt(SpotAt(point).offset);
      break;
    default:
      return;
  }
  FollowCaret();
}

void CellConsole::SelectWordAt(std::int64_t offset) {
  std::int64_t from = offset;
  while (from > 0 && !IsWordBreak(text_.CharAt(from - 1))) --from;
  std::int64_t to = offset;
  while (to < text_.Size() && !IsWordBreak(text_.CharAt(to))) ++to;
  // The anchor is set first because an extending MoveCaret leaves it alone. In "TX OK", offset 4
  // selects 3 to 5.
  anchor_ = from;
  MoveCaret({to, false}, true);
}

}  // namespace relay::win32
