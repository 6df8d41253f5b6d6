/*
 * Shows the coloured log in a native rich edit control, gathering text in memory and inserting it
 * in batches so that a flood of output does not repaint the control for each piece. Inserted text
 * joins the pending runs and starts a timer; the flush writes the runs at the caret, trims the
 * oldest lines and sets the earliest time for the next timed flush. A subclass procedure sees the
 * control's messages first and flushes before those that move the caret or read the text. Reading
 * the log back by colour works through the control's selection, which is saved and restored around
 * it. The code sends its messages through that same subclass procedure, so the order of steps in a
 * flush matters.
 */
#include "window/win32/rich_console.h"

#include <commctrl.h>
#include <richedit.h>

#include <algorithm>
#include <system_error>

#include "window/win32/skin_paint.h"
#include "window/win32/wide_text.h"

namespace relay::win32 {

namespace {

constexpr UINT_PTR kFlushTimer = 1;
// Removing the subclass needs the same procedure and id as setting it.
constexpr UINT_PTR kSubclassId = 0x52434f4e;
// A frame; a flush that took long waits three times as long before the next.
constexpr auto kFrame = std::chrono::milliseconds(16);

// Starts at 1 because TrackPopupMenu returns 0 when the menu is closed without a choice.
enum MenuItem : UINT { kCopy = 1, kSelectAll, kClear, kSave, kRecord };

// Msftedit's control where it exists (every Windows since XP), else the
// older rich edit that Wine and old systems carry.
const wchar_t* LoadRichEditClass() {
  // The library handle is not kept or freed: the window class exists only while the library stays
  // loaded.
  if (::LoadLibraryW(L"msftedit.dll") != nullptr) return MSFTEDIT_CLASS;
  if (::LoadLibraryW(L"riched20.dll") != nullptr) return RICHEDIT_CLASSW;
  throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(),
                          "no rich-edit library (msftedit.dll, riched20.dll)");
}

LRESULT Send(HWND window, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
  return ::SendMessageW(window, message, wparam, lparam);
}

CHARRANGE Range(std::int64_t from, std::int64_t to) {
  return {static_cast<LONG>(from), static_cast<LONG>(to)};
}

// The rich edit ends each paragraph with '\r' (or "\r\n" when asked for
// text); the log's lines end with '\n'.
std::wstring WithLineFeeds(std::wstring text) {
  std::wstring out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Drops the '\r' of a "\r\n" pair and turns a lone one into '\n': "a\r\nb\rc" becomes
    // "a\nb\nc".
    if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') continue;
    out.push_back(text[i] == L'\r' ? L'\n' : text[i]);
  }
  return out;
}

}  // namespace

RichConsole::RichConsole(HWND parent, int id, RECT place, HFONT font) {
  const wchar_t* window_class = LoadRichEditClass();
  // ES_DISABLENOSCROLL greys the scroll bar instead of hiding it, so the text width stays the same
  // when the log grows past the pane. ES_NOHIDESEL keeps the selection visible without the focus.
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE |
                      ES_AUTOVSCROLL | ES_DISABLENOSCROLL | ES_NOHIDESEL;
  edit_ = ::CreateWindowExW(WS_EX_CLIENTEDGE, window_class, L"", style, place.left, place.top,
                            place.right - place.left, place.bottom - place.top, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                            ::GetModuleHandleW(nullptr), nullptr);
  if (edit_ == nullptr)
    throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(),
                            "CreateWindowExW(rich edit)");
  Send(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // Room for the history and the slack it may grow by before the cut.
  Send(edit_, EM_EXLIMITTEXT, 0, static_cast<LPARAM>(kHistoryLimit * 2));
  // Without this the control would keep undo records for what the operator edits.
  Send(edit_, EM_SETUNDOLIMIT, 0);
  // Lines wrap at the pane's width, as the form's console does; Wine's rich
  // edit does not unless told.
  Send(edit_, EM_SETTARGETDEVICE, 0, 0);
  // A small margin on either side, as the Linux console keeps; on the right
  // wide enough for what Wine's layout leaves out of a bold line's width, so
  // the line's last character is not cut off.
  RECT text{};
  ::GetClientRect(edit_, &text);
  text.left += 2;
  text.right -= 8;
  Send(edit_, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&text));
  // With an empty event mask the parent gets none of the EN_ notifications that the mask governs.
  Send(edit_, EM_SETEVENTMASK, 0, 0);
  ::SetWindowSubclass(edit_, Subclass, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
}

void RichConsole::InsertAtCaret(std::string_view utf8) {
  if (utf8.empty()) return;
  // Neighbouring text of one colour shares a run, and so one insertion: red "ab", red "c", blue
  // "d" make two runs, "abc" and "d". Each call is converted to UTF-16 on its own, so a character
  // must not be split between two calls.
  if (pending_.empty() || pending_.back().rgb != colour_) pending_.push_back({{}, colour_});
  pending_.back().text += Wide(utf8);
  ScheduleFlush();
}

void RichConsole::ScheduleFlush() {
  // One timer serves whatever is inserted before it fires.
  if (timer_set_) return;
  // The time may already have passed, which would make the difference negative; the wait is then
  // raised to the 1 ms minimum used below.
  const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::max(next_flush_ - Clock::now(), Clock::duration::zero()));
  ::SetTimer(edit_, kFlushTimer, static_cast<UINT>(std::max<std::int64_t>(wait.count(), 1)),
             nullptr);
  timer_set_ = true;
}

void RichConsole::FlushIfDue() {
  // Windows delivers WM_TIMER only when no other message is waiting, so a busy caller can use this
  // to show text at the same pace without the timer.
  if (!pending_.empty() && Clock::now() >= next_flush_) Flush();
}

void RichConsole::Flush() {
  // A Windows timer repeats until killed. Stopping it here, also when the flush was not started by
  // the timer, leaves it running only while text waits.
  if (timer_set_) ::KillTimer(edit_, kFlushTimer);
  timer_set_ = false;
  if (pending_.empty()) return;
  const auto started = Clock::now();
  for (const PendingRun& run : pending_) InsertRun(run);
  // Must come before the trimming: that sends EM_EXSETSEL, which reaches OnMessage and calls Flush
  // again. With the runs still pending, they would be inserted a second time.
  pending_.clear();
  DropOldestBeyondHistory();
  const auto finished = Clock::now();
  // A flush of 4 ms gives max(16, 12) = 16 ms of rest, one of 20 ms gives 60, so timed flushing
  // leaves most of the thread's time to other work.
  next_flush_ = finished + std::max<Clock::duration>(kFrame, 3 * (finished - started));
}

void RichConsole::InsertRun(const PendingRun& run) {
  CHARFORMAT2W format{};
  format.cbSize = sizeof format;
  format.dwMask = CFM_COLOR;
  format.crTextColor = Bgr(run.rgb);
  // With nothing selected, this sets the colour for text inserted next at the caret; the insertion
  // must follow directly.
  Send(edit_, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
  // FALSE keeps the insertion out of the undo history.
  Send(edit_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(run.text.c_str()));
}

std::int64_t RichConsole::Length() const {
  // Counts UTF-16 text (code page 1200) with a paragraph end as one character, as the control's
  // own positions do; without GTL_PRECISE the answer might be an estimate.
  GETTEXTLENGTHEX question{GTL_NUMCHARS | GTL_PRECISE, 1200};
  return Send(edit_, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&question), 0);
}

// The text may grow a little past the limit so that the cut, which lays out
// the rest again, is made seldom. Whole visual lines go, so the lines that
// stay wrap as before; the operator's selection stays on the same text.
void RichConsole::DropOldestBeyondHistory() {
  const std::int64_t length = Length();
  // With a limit of 32000, nothing is cut up to 33000. At 33100 the excess is 1100 characters.
  if (length <= history_limit_ + history_limit_ / 32) return;
  const std::int64_t excess = length - history_limit_;
  const LRESULT line = Send(edit_, EM_EXLINEFROMCHAR, 0, static_cast<LPARAM>(excess));
  std::int64_t cut = Send(edit_, EM_LINEINDEX, static_cast<WPARAM>(line));
  // The line holding the excess position usually starts before it, so the cut moves to the next
  // line's start. If line starts are 1050 and 1130, an excess of 1100 cuts at 1130 and leaves a
  // little less than the limit.
  if (cut < excess) cut = Send(edit_, EM_LINEINDEX, static_cast<WPARAM>(line + 1));
  // EM_LINEINDEX gives -1 when there is no such line, as when the excess falls in the last one;
  // the text is then left whole.
  if (cut <= 0) return;
  CHARRANGE kept{};
  Send(edit_, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&kept));
  CHARRANGE front = Range(0, cut);
  Send(edit_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&front));
  Send(edit_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
  // Positions move back by what was cut, and what lay inside the cut becomes 0: after a cut of
  // 1130, a selection of 1100 to 1200 becomes 0 to 70.
  kept = Range(std::max<std::int64_t>(kept.cpMin - cut, 0),
               std::max<std::int64_t>(kept.cpMax - cut, 0));
  Send(edit_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&kept));
}

void RichConsole::Clear() {
  // Text still waiting must go too, or the next flush would bring it back. A timer already set
  // then finds nothing to insert and is stopped.
  pending_.clear();
  ::SetWindowTextW(edit_, L"");
}

void RichConsole::KeepingView(const std::function<void()>& reads) {
  CHARRANGE selection{};
  POINT scroll{};
  // The reads move the selection, which can scroll the pane, so both are saved first. Redrawing is
  // off meanwhile so that the operator does not see the selection jump.
  Send(edit_, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
  Send(edit_, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scroll));
  Send(edit_, WM_SETREDRAW, FALSE);
  reads();
  // The selection goes back before the scroll position, because setting it may scroll the caret
  // into view.
  Send(edit_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&selection));
  Send(edit_, EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&scroll));
  // Turning redraw on does not repaint by itself; the invalidation after it does.
  Send(edit_, WM_SETREDRAW, TRUE);
  ::InvalidateRect(edit_, nullptr, FALSE);
}

// Whether [from, to) is in one colour, and which.
bool RichConsole::Uniform(std::int64_t from, std::int64_t to, std::uint32_t* rgb) {
  CHARRANGE range = Range(from, to);
  // Moves the control's selection, so callers run inside KeepingView.
  Send(edit_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
  CHARFORMAT2W format{};
  format.cbSize = sizeof format;
  Send(edit_, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
  // The control clears this bit when the colour differs within the range. The caller's rgb is then
  // left untouched.
  if ((format.dwMask & CFM_COLOR) == 0) return false;
  const COLORREF bgr = (format.dwEffects & CFE_AUTOCOLOR) != 0 ? 0 : format.crTextColor;
  *rgb = (GetRValue(bgr) << 16) | (GetGValue(bgr) << 8) | GetBValue(bgr);
  return true;
}

// Gallops ahead while the colour holds, then halves back to its end.
std::int64_t RichConsole::RunEnd(std::int64_t from, std::int64_t length, std::uint32_t* rgb) {
  // The first character sets the run's colour, so from must lie before length.
  Uniform(from, from + 1, rgb);
  std::uint32_t seen = 0;
  std::int64_t good = 1;
  std::int64_t step = 1;
  // For a run of 6 in a longer text, lengths 2 and 4 hold and 8 fails, leaving good at 4 and step
  // at 4. The halving then tries 6, which holds, and 7, which fails, so the run ends at from + 6.
  while (from + good < length) {
    const std::int64_t next = std::min(good + step, length - from);
    if (!Uniform(from, from + next, &seen) || seen != *rgb) break;
    good = next;
    step *= 2;
  }
  for (step /= 2; step > 0; step /= 2) {
    const std::int64_t next = std::min(good + step, length - from);
    // When the run reaches the end of the text, next cannot exceed good and the control is not
    // asked again.
    if (next > good && Uniform(from, from + next, &seen) && seen == *rgb) good = next;
  }
  return from + good;
}

std::wstring RichConsole::TextRange(std::int64_t from, std::int64_t to) {
  // Twice the range leaves room should a paragraph end come back as two characters, plus one for
  // the terminator.
  std::wstring text(static_cast<std::size_t>(to - from) * 2 + 1, L'\0');
  TEXTRANGEW range{Range(from, to), text.data()};
  const LRESULT copied = Send(edit_, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
  text.resize(static_cast<std::size_t>(std::max<LRESULT>(copied, 0)));
  return text;
}

std::vector<panel::ConsoleRun> RichConsole::Runs() {
  // Has to come before the length is taken: a later flush, set off by the selection messages
  // below, would shift the positions being read.
  Flush();
  std::vector<panel::ConsoleRun> runs;
  const std::int64_t length = Length();
  KeepingView([&] {
    // RunEnd returns at least from + 1, so the loop moves forward and ends.
    for (std::int64_t from = 0; from < length;) {
      std::uint32_t rgb = 0;
      const std::int64_t to = RunEnd(from, length, &rgb);
      runs.push_back({Utf8(WithLineFeeds(TextRange(from, to))), rgb});
      from = to;
    }
  });
  return runs;
}

std::wstring RichConsole::PlainText() {
  Flush();
  // Reading a range leaves the selection alone, so KeepingView is not needed.
  return WithLineFeeds(TextRange(0, Length()));
}

void RichConsole::ShowMenu(LPARAM at) {
  // The halves are signed: on a monitor left of the main one x may be -100, which unsigned would
  // read as 65436.
  POINT point{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
  if (at == -1) {  // from the keyboard: at the caret
    ::GetCaretPos(&point);
    ::ClientToScreen(edit_, &point);
  }
  CHARRANGE selection{};
  Send(edit_, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
  HMENU menu = ::CreatePopupMenu();
  const UINT copy_state = selection.cpMin != selection.cpMax ? MF_ENABLED : MF_GRAYED;
  ::AppendMenuW(menu, MF_STRING | copy_state, kCopy, L"Copiar\tCtrl+C");
  ::AppendMenuW(menu, MF_STRING, kSelectAll, L"Selecionar tudo\tCtrl+A");
  ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  ::AppendMenuW(menu, MF_STRING, kClear, L"Limpar");
  ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  ::AppendMenuW(menu, MF_STRING, kSave, L"Salvar log como…");
  // Callbacks in menu_ may be unset: without record_enabled the recording item is grey, and
  // without record_caption it has the fixed text below.
  const bool record = menu_.record_enabled && menu_.record_enabled();
  const std::wstring record_caption =
      menu_.record_caption ? Wide(menu_.record_caption()) : L"Gravar tráfego em arquivo…";
  ::AppendMenuW(menu, MF_STRING | (record ? MF_ENABLED : MF_GRAYED), kRecord,
                record_caption.c_str());
  // TPM_RETURNCMD hands the choice back here instead of sending WM_COMMAND to the control.
  // Messages are still handled while the menu is open, so a timed flush can run before this
  // returns.
  const UINT chosen = static_cast<UINT>(
      ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, point.x, point.y, 0, edit_, nullptr));
  ::DestroyMenu(menu);
  switch (chosen) {
    case kCopy:
      Send(edit_, WM_COPY);
      break;
    case kSelectAll: {
      // The range 0 to -1 is the rich edit's way of selecting the whole text.
      CHARRANGE all = Range(0, -1);
      Send(edit_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&all));
      break;
    }
    case kClear:
      if (menu_.clear) menu_.clear();
      break;
    case kSave:
      if (menu_.save_log) menu_.save_log();
      break;
    case kRecord:
      if (menu_.toggle_recording) menu_.toggle_recording();
      break;
    default:
      break;
  }
}

LRESULT CALLBACK RichConsole::Subclass(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                       UINT_PTR, DWORD_PTR self) {
  // The last message a window receives, and so the place to take the subclass off. The object is
  // not touched here, but it must live until then for the messages before it.
  if (message == WM_NCDESTROY) {
    ::RemoveWindowSubclass(window, Subclass, kSubclassId);
    return ::DefSubclassProc(window, message, wparam, lparam);
  }
  return reinterpret_cast<RichConsole*>(self)->OnMessage(message, wparam, lparam);
}

// Whatever can move the caret or read the text sees every echo in first.
LRESULT RichConsole::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_TIMER:
      // Other timers belong to the control itself and go on to it.
      if (wparam != kFlushTimer) break;
      Flush();
      return 0;
    case WM_CONTEXTMENU:
      Flush();
      ShowMenu(lparam);
      return 0;
    // The messages from here on still go to the control after the flush, so its own handling sees
    // the complete text.
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_CHAR:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR:
    case EM_SETSEL:
    // This code sends EM_EXSETSEL too, which is harmless once the pending runs are cleared. The
    // messages InsertRun uses must stay out of this list: they are sent while the runs are still
    // pending, and Flush would call itself without end.
    case EM_EXSETSEL:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
      Flush();
      break;
    default:
      break;
  }
  return ::DefSubclassProc(edit_, message, wparam, lparam);
}

}  // namespace relay::win32
