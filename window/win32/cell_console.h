#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/cell_text.h"
#include "console/wrap_layout.h"
#include "panel/form_view.h"
#include "protocol/console_sink.h"
#include "window/win32/gdi_object.h"

namespace relay::win32 {

// What the console's context menu adds to copying and selecting.
struct ConsoleMenuActions {
  std::function<void()> clear;
  std::function<void()> save_log;
  std::function<void()> toggle_recording;
  std::function<std::string()> record_caption;
  std::function<bool()> record_enabled;
};

// The log pane: an editable, word-wrapped console of coloured monospaced
// text, drawn by the window itself.
//
// Principles of operation. Every received byte is one echo at the caret, and
// a day's log is one paragraph megabytes long, so nothing here may cost more
// as the text grows. The text model is the console's (console/): the characters
// live in a gap buffer that follows the caret, the font is monospaced and the
// pane fixed, so wrapping is counting cells, and the visual lines are kept in
// a balanced tree that an edit re-wraps only where it changes them. Echoes are
// laid out and shown once a frame, not one by one; painting draws only the
// visible lines, a run of one colour per text call. The view follows the
// caret, except while the operator has scrolled its line out of sight.
//
// The log is bounded as the Qt console's is: past kHistoryLimit characters and a little
// more, the oldest whole visual lines go.
class CellConsole : public relay::ConsoleSink {
 public:
  // As relay::console::ConsoleView::kHistoryLimit, the Qt console's.
  static constexpr std::int64_t kHistoryLimit = 4 * 1024 * 1024;

  // Creates the control as a child of `parent`, drawing in `font` (which the
  // caller keeps alive) or, when that is not monospaced, in a monospaced font
  // of its size and weight; throws std::system_error when it cannot.
  CellConsole(HWND parent, int id, RECT place, HFONT font);
  CellConsole(const CellConsole&) = delete;
  CellConsole& operator=(const CellConsole&) = delete;
  ~CellConsole() override;

  HWND Handle() const { return window_; }
  void SetMenuActions(ConsoleMenuActions actions) { menu_ = std::move(actions); }
  void SetHistoryLimit(std::int64_t characters);

  void SetInsertColour(Colour colour) override { insert_rgb_ = colour.rgb & 0xFFFFFF; }
  void InsertAtCaret(std::string_view utf8) override;

  // Lays out waiting echoes and asks for a repaint now, not at the next frame.
  void Flush();
  void Clear();
  // Maximal runs of one colour, '\n' for each line break.
  std::vector<panel::ConsoleRun> Runs() const;
  std::wstring PlainText() const { return Text(0, text_.Size()); }
  std::wstring SelectedText() const { return Text(SelectionStart(), SelectionEnd()); }
  std::int64_t Length() const { return text_.Size(); }

  // As the operator's mouse or keys would.
  void SetSelection(std::int64_t anchor, std::int64_t caret);
  void SelectAll();
  void CopySelection();

  int Columns() const { return layout_.Columns(); }
  std::int64_t VisualLineCount() const { return Layout().LineCount(); }
  std::int64_t FirstVisibleLine() const { return first_line_; }

 private:
  struct Spot {
    std::int64_t offset = 0;
    bool at_line_end = false;  // shown at the end of the earlier line of a wrap
  };

  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam);

  // Editing
  void ReplaceSelection(const std::vector<console::Cell>& cells);
  void InsertUnwrapped(const std::vector<console::Cell>& cells);
  void DropOldestBeyondHistory();
  void InsertTyped(std::wstring_view text);
  void DeleteAround(int direction);
  void MoveCaret(Spot spot, bool extend);
  bool HasSelection() const { return anchor_ != caret_; }
  std::int64_t SelectionStart() const { return std::min(anchor_, caret_); }
  std::int64_t SelectionEnd() const { return std::max(anchor_, caret_); }
  std::wstring Text(std::int64_t from, std::int64_t to) const;

  // Input
  bool OnKey(WPARAM key);
  bool OnShortcut(WPARAM key);
  bool OnMovement(WPARAM key);
  Spot MovementTarget(WPARAM key, bool control) const;
  void OnChar(wchar_t unit);
  void Paste();
  void SelectWordAt(std::int64_t offset);
  void OnMouse(UINT message, LPARAM at);
  void ShowMenu(LPARAM at);

  // Geometry
  const console::WrapLayout& Layout() const;
  void PickMonospacedFont(HFONT given);
  void UpdateMetrics();
  int VisibleLines() const;
  std::int64_t CaretLine() const;
  std::int64_t CaretColumn() const;
  Spot SpotInLine(std::int64_t line, std::int64_t column) const;
  Spot SpotAt(POINT point) const;

  // Display
  void ScheduleRefresh();
  void FollowCaret();
  bool CaretLineVisible() const;
  void SyncScrollBar();
  void EnsureCaretVisible();
  void ScrollTo(std::int64_t line);
  void OnScroll(WORD request);
  void Paint(HDC dc, const RECT& area) const;
  void PaintLine(HDC dc, std::int64_t line, int top) const;
  void PaintCaret(HDC dc) const;
  int CellX(std::int64_t column) const { return kMargin + static_cast<int>(column) * cell_width_; }

  static constexpr int kMargin = 2;
  static constexpr UINT_PTR kRefreshTimer = 1;

  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  Font own_font_;  // the monospaced stand-in, when one was needed
  ConsoleMenuActions menu_;
  console::CellText text_;
  mutable console::WrapLayout layout_{text_};
  // Echoed cells not laid out yet: [unwrapped_at_, unwrapped_at_ + unwrapped_).
  mutable std::int64_t unwrapped_at_ = 0;
  mutable std::int64_t unwrapped_ = 0;
  std::int64_t history_limit_ = kHistoryLimit;
  std::vector<console::Cell> scratch_;
  std::uint32_t insert_rgb_ = 0x000000;
  std::int64_t anchor_ = 0;
  std::int64_t caret_ = 0;
  bool caret_at_line_end_ = false;
  std::int64_t wanted_column_ = -1;  // kept across up/down moves
  bool dragging_ = false;
  bool refresh_pending_ = false;
  // Off while the operator has scrolled the caret's line out of sight.
  bool follow_caret_ = true;
  std::int64_t first_line_ = 0;
  wchar_t high_surrogate_ = 0;
  int cell_width_ = 1;
  int line_height_ = 1;
};

}  // namespace relay::win32
