#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/byte_digits.h"
#include "console/editor.h"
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
// text, drawn by the window itself over the console's editor
// (console/editor.h), which holds the text, the caret, the selection, the
// history's bound and the view's first line. This side measures the font,
// paints, and turns the window's messages, the clipboard and the menu into
// the editor's vocabulary.
//
// Echoes are shown once a frame, not one by one; painting draws only the
// visible lines, a run of one colour per text call.
class CellConsole : public relay::ConsoleSink {
 public:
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

  void SetInsertColour(Colour colour) override { editor_.SetInsertColour(colour.rgb); }
  void InsertAtCaret(std::string_view utf8) override;
  // A byte with no character of its own is drawn as its two hex digits, one
  // above the other (console/byte_digits.h), while its text stays the
  // placeholder.
  void InsertReceivedByte(std::uint8_t byte, std::string_view utf8) override;

  // Lays out waiting echoes and asks for a repaint now, not at the next frame.
  void Flush();
  void Clear();
  // Maximal runs of one colour, '\n' for each line break.
  std::vector<panel::ConsoleRun> Runs() const;
  std::wstring PlainText() const { return Text(0, editor_.Size()); }
  std::wstring SelectedText() const {
    return Text(editor_.SelectionStart(), editor_.SelectionEnd());
  }
  std::int64_t Length() const { return editor_.Size(); }

  // As the operator's mouse or keys would.
  void SetSelection(std::int64_t anchor, std::int64_t caret);
  void SelectAll();
  void CopySelection();

  int Columns() const { return editor_.Layout().Columns(); }
  // A cell's place in the client area: column 0 starts at the margin.
  int CellWidth() const { return cell_width_; }
  int LineHeight() const { return line_height_; }
  static constexpr int kMargin = 2;
  std::int64_t VisualLineCount() const { return editor_.Layout().LineCount(); }
  std::int64_t FirstVisibleLine() const { return editor_.FirstVisibleLine(); }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam);
  std::wstring Text(std::int64_t from, std::int64_t to) const;

  // Input
  bool OnKey(WPARAM key);
  bool OnShortcut(WPARAM key);
  void OnChar(wchar_t unit);
  void Type(std::wstring_view text);
  void Paste();
  void OnMouse(UINT message, LPARAM at);
  console::CellSpot SpotAt(POINT point) const;
  void ShowMenu(LPARAM at);

  // Display
  void PickMonospacedFont(HFONT given);
  void UpdateMetrics();
  void MeasureByteDigits(HDC dc);
  void ScheduleRefresh();
  void SyncScrollBar();
  void ScrollTo(std::int64_t line);
  void OnScroll(WORD request);
  void Paint(HDC dc, const RECT& area) const;
  void PaintLine(HDC dc, std::int64_t line, int top) const;
  void PaintByte(HDC dc, std::uint8_t byte, std::int64_t column, int top, COLORREF colour,
                 COLORREF background) const;
  void PaintCaret(HDC dc) const;
  int CellX(std::int64_t column) const { return kMargin + static_cast<int>(column) * cell_width_; }

  static constexpr UINT_PTR kRefreshTimer = 1;

  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  Font own_font_;  // the monospaced stand-in, when one was needed
  ConsoleMenuActions menu_;
  console::Editor editor_;
  bool refresh_pending_ = false;
  wchar_t high_surrogate_ = 0;
  int cell_width_ = 1;
  int line_height_ = 1;
  Font byte_font_;
  console::DigitSize byte_digit_;
};

}  // namespace relay::win32
