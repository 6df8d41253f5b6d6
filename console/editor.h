#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/cell_text.h"
#include "console/input.h"
#include "console/wrap_layout.h"

namespace relay::console {

// One colour's stretch of the text: the cells [from, to), in 0xRRGGBB.
struct ColourRun {
  std::int64_t from = 0;
  std::int64_t to = 0;
  std::uint32_t rgb = 0;
};

// What one visual line shows: `shown` cells from `start` (its line break, if
// it has one, is not shown), of which [selected_from, selected_to) counted
// from `start` are selected.
struct LineCells {
  std::int64_t start = 0;
  std::int64_t shown = 0;
  std::int64_t selected_from = 0;
  std::int64_t selected_to = 0;
};

// The console's text and its editing, with no toolkit: each window paints
// what it holds and hands it the operator's keys, typing and pointer in the
// vocabulary of console/input.h.
//
// Principles of operation. Every received byte is one echo at the caret, and
// a day's log is one paragraph megabytes long, so nothing here may cost more
// as the text grows. The characters live in a gap buffer that follows the
// caret; the font is monospaced and the pane fixed, so wrapping is counting
// cells, and the visual lines are kept in a balanced tree that an edit
// re-wraps only where it changes them. Echoes are laid out when the layout is
// next looked at, not one by one, since under a flood a frame takes a
// thousand.
//
// The pane shows a page of lines from its first visible line. It follows the
// caret, as a rich edit's does, so an echo at the end of the log keeps the
// end in sight; but not while the operator has scrolled the caret's line out
// of sight to read. The operator's own moves and edits bring the caret back.
//
// The log is bounded: once it holds kHistoryLimit characters and a little
// more, the oldest whole visual lines go, so a panel left on a streaming
// board keeps the last few megabytes and not its memory's worth.
//
// What it is not: a rich-text editor. It keeps one colour per character, and
// for a received byte's placeholder the byte, and nothing else; there is no
// undo, and a tab is one cell wide.
class Editor {
 public:
  // The characters kept: at 115,200 baud, six minutes of bytes with no pause
  // and far longer for a board that only answers, in about 16 MiB.
  static constexpr std::int64_t kHistoryLimit = 4 * 1024 * 1024;

  Editor() = default;
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  // What the system inserts: UTF-8 at the caret in the insertion colour,
  // replacing any selection. A received `byte` whose text is a placeholder
  // is kept in its cell, for a window that draws such bytes legibly.
  void SetInsertColour(std::uint32_t rgb) { insert_rgb_ = rgb & 0xFFFFFF; }
  void Echo(std::string_view utf8, std::uint8_t byte = 0);

  // The operator's edits and moves; each brings the caret back into view.
  void Press(Key key, Modifiers modifiers);
  // Typed or pasted text in the insertion colour, replacing the selection;
  // CR LF and a lone CR become one line break. Nothing typed changes nothing.
  void Type(std::u32string_view text);
  // Cutting, once the window has copied the selection.
  void EraseSelection();
  void SelectAll();
  void SetSelection(std::int64_t anchor, std::int64_t caret);
  void PointerPress(CellSpot spot, bool extend);
  // Drags the selection's end while the pointer is pressed; false when not.
  bool PointerMove(CellSpot spot);
  void PointerRelease() { dragging_ = false; }
  // Selects the word at `spot`.
  void PointerDoubleClick(CellSpot spot);
  // Empties the console, with the echoes that wait to be laid out.
  void Clear();

  // A smaller history, for tests that watch the oldest text go.
  void SetHistoryLimit(std::int64_t characters);
  // How many characters the history has let go since the console was last
  // emptied; with the caret at the end, how many were ever shown.
  std::int64_t DroppedCount() const { return dropped_; }

  // The pane as the window measures it: cells a line, lines a page.
  void SetColumns(int columns);
  void SetPageLines(int lines) { page_lines_ = std::max(lines, 1); }
  int PageLines() const { return page_lines_; }
  // The operator moved the view. It follows the caret again once the
  // caret's line is in sight, and stops while it is not.
  void ScrollTo(std::int64_t first_line);
  // Before the window shows the text: the view kept on it, and on the caret
  // while it follows the caret.
  void SettleView();
  std::int64_t FirstVisibleLine() const { return first_line_; }
  // The furthest the view scrolls: a page from there ends with the text.
  std::int64_t LastFirstLine() const;
  // The end of the lines a page shows, the one cut by its bottom included.
  std::int64_t PageEnd() const;
  // The caret's cell, its line counted from the first visible one; nothing
  // while the caret is out of sight.
  std::optional<CellSpot> CaretOnPage() const;

  std::int64_t Size() const { return text_.Size(); }
  const CellText& Cells() const { return text_; }
  // The layout with every echo laid out; the only way to read it.
  const WrapLayout& Layout() const;
  std::u32string Chars(std::int64_t from, std::int64_t to) const;
  // Maximal runs of one colour, in order.
  std::vector<ColourRun> Runs() const;
  LineCells Line(std::int64_t line) const;
  std::int64_t Caret() const { return caret_; }
  bool HasSelection() const { return anchor_ != caret_; }
  std::int64_t SelectionStart() const { return std::min(anchor_, caret_); }
  std::int64_t SelectionEnd() const { return std::max(anchor_, caret_); }
  // The caret's visual line: at a wrap, the line it was put at the end of.
  std::int64_t CaretLine() const;
  std::int64_t CaretColumn() const;

 private:
  struct Spot {
    std::int64_t offset = 0;
    bool at_line_end = false;  // shown at the end of the earlier line of a wrap
  };

  // Editing
  void ReplaceSelection(const std::vector<Cell>& cells);
  // Inserts at the caret and leaves the layout until it is next looked at.
  void InsertUnwrapped(const std::vector<Cell>& cells);
  void DropOldestBeyondHistory();
  void DeleteAround(int direction);

  // Moving
  void Move(Key key, Modifiers modifiers);
  Spot MovementTarget(Key key, bool control) const;
  void MoveCaret(Spot spot, bool extend);
  Spot SpotInLine(std::int64_t line, std::int64_t column) const;
  Spot SpotAt(CellSpot spot) const;
  void SelectWordAt(std::int64_t offset);

  // The view
  void FollowCaret() { follow_caret_ = true; }
  bool CaretLineVisible() const;
  void MoveView(std::int64_t first_line);
  void EnsureCaretVisible();

  CellText text_;
  mutable WrapLayout layout_{text_};
  // Echoed cells not laid out yet: [unwrapped_at_, unwrapped_at_ + unwrapped_).
  mutable std::int64_t unwrapped_at_ = 0;
  mutable std::int64_t unwrapped_ = 0;
  std::int64_t history_limit_ = kHistoryLimit;
  std::int64_t dropped_ = 0;
  std::vector<Cell> scratch_;
  std::uint32_t insert_rgb_ = 0x000000;
  std::int64_t anchor_ = 0;
  std::int64_t caret_ = 0;
  bool caret_at_line_end_ = false;
  std::int64_t wanted_column_ = -1;  // kept across up/down moves
  bool dragging_ = false;
  // Off while the operator has scrolled the caret's line out of sight.
  bool follow_caret_ = true;
  std::int64_t first_line_ = 0;
  int page_lines_ = 1;
};

}  // namespace relay::console
