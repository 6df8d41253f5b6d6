// The operator's editing: keys, characters, mouse, wheel and clipboard.

#include <windowsx.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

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

// GetKeyState gives the key's state as of the message being handled, so a modifier released since
// then still counts.
bool Pressed(int key) { return (::GetKeyState(key) & 0x8000) != 0; }

std::optional<console::Key> EditorKey(WPARAM key) {
  switch (key) {
    case VK_LEFT:
      return console::Key::kLeft;
    case VK_RIGHT:
      return console::Key::kRight;
    case VK_UP:
      return console::Key::kUp;
    case VK_DOWN:
      return console::Key::kDown;
    case VK_HOME:
      return console::Key::kHome;
    case VK_END:
      return console::Key::kEnd;
    case VK_PRIOR:
      return console::Key::kPageUp;
    case VK_NEXT:
      return console::Key::kPageDown;
    case VK_BACK:
      return console::Key::kBackspace;
    case VK_DELETE:
      return console::Key::kDelete;
    default:
      return std::nullopt;
  }
}

// UTF-16 as the clipboard and the keyboard give it; a high surrogate takes
// the unit after it whatever that is.
std::u32string Utf32(std::wstring_view text) {
  std::u32string chars;
  chars.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t ch = text[i];
    if (ch >= 0xD800 && ch < 0xDC00 && i + 1 < text.size()) {
      ch = 0x10000 + ((ch - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    chars.push_back(ch);
  }
  return chars;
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
      if (wparam == kRefreshTimer) Flush();
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      HDC dc = ::BeginPaint(window_, &paint);
      Paint(dc, paint.rcPaint);
      ::EndPaint(window_, &paint);
      return 0;
    }
    case WM_PRINTCLIENT: {
      RECT client{};
      ::GetClientRect(window_, &client);
      Paint(reinterpret_cast<HDC>(wparam), client);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel
    case WM_SIZE:
      UpdateMetrics();
      Flush();
      return 0;
    case WM_VSCROLL:
      OnScroll(LOWORD(wparam));
      return 0;
    case WM_MOUSEWHEEL:
      ScrollTo(editor_.FirstVisibleLine() -
               GET_WHEEL_DELTA_WPARAM(wparam) * kWheelLines / WHEEL_DELTA);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      ::InvalidateRect(window_, nullptr, FALSE);
      return 0;
    case WM_GETDLGCODE: {
      // Tab still moves the focus on; every other key is the console's.
      const auto* pending = reinterpret_cast<const MSG*>(lparam);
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
  if (OnShortcut(key)) {
    Flush();
    return true;
  }
  const std::optional<console::Key> editor_key = EditorKey(key);
  if (!editor_key) return false;
  editor_.Press(*editor_key, {.shift = Pressed(VK_SHIFT), .ctrl = Pressed(VK_CONTROL)});
  Flush();
  return true;
}

bool CellConsole::OnShortcut(WPARAM key) {
  if (!Pressed(VK_CONTROL)) return false;
  switch (key) {
    case 'A':
      editor_.SelectAll();
      return true;
    case 'X':
      CopySelection();
      editor_.EraseSelection();
      return true;
    case 'V':
      Paste();
      return true;
    default:
      return false;
  }
}

// Typed characters come one UTF-16 unit at a time; a character beyond the
// first plane comes as two.
void CellConsole::OnChar(wchar_t unit) {
  if (unit >= 0xD800 && unit < 0xDC00) {
    high_surrogate_ = unit;
    return;
  }
  std::wstring typed;
  if (unit >= 0xDC00 && unit < 0xE000) {
    if (high_surrogate_ == 0) return;
    typed = {high_surrogate_, unit};
  } else if (unit == L'\r' || (unit >= 0x20 && unit != 0x7F)) {
    typed = {unit == L'\r' ? L'\n' : unit};
  }
  high_surrogate_ = 0;
  if (typed.empty()) return;  // control keys: handled as keys, if at all
  Type(typed);
  Flush();
}

// Typed and pasted text takes the current insertion colour, as in a rich edit.
void CellConsole::Type(std::wstring_view text) { editor_.Type(Utf32(text)); }

void CellConsole::CopySelection() {
  if (editor_.HasSelection()) PutOnClipboard(window_, WithCrLf(SelectedText()));
}

void CellConsole::Paste() { Type(ClipboardText(window_)); }

console::CellSpot CellConsole::SpotAt(POINT point) const {
  const int row = point.y < 0 ? -1 : point.y / line_height_;
  const std::int64_t column =
      std::max<std::int64_t>((point.x - kMargin + cell_width_ / 2) / cell_width_, 0);
  return {editor_.FirstVisibleLine() + row, column};
}

void CellConsole::OnMouse(UINT message, LPARAM at) {
  const console::CellSpot spot = SpotAt({GET_X_LPARAM(at), GET_Y_LPARAM(at)});
  switch (message) {
    case WM_LBUTTONDOWN:
      ::SetFocus(window_);
      ::SetCapture(window_);
      editor_.PointerPress(spot, Pressed(VK_SHIFT));
      break;
    case WM_MOUSEMOVE:
      if (!editor_.PointerMove(spot)) return;
      break;
    case WM_LBUTTONUP:
      editor_.PointerRelease();
      ::ReleaseCapture();
      return;
    case WM_LBUTTONDBLCLK:
      editor_.PointerDoubleClick(spot);
      break;
    default:
      return;
  }
  Flush();
}

}  // namespace relay::win32
