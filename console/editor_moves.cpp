// The operator's moves: keys, the pointer, and where a caret stands on the
// visual lines.

#include <limits>

#include "console/editor.h"

namespace relay::console {

namespace {

// Punctuation does not end a word, so foo.bar is one word for ctrl moves and double clicks alike.
bool IsWordBreak(char32_t ch) { return ch == U' ' || ch == U'\t' || ch == U'\n'; }

bool IsVertical(Key key) {
  return key == Key::kUp || key == Key::kDown || key == Key::kPageUp || key == Key::kPageDown;
}

// Where ctrl+right lands: the start of the next word, or the end of the text.
std::int64_t NextWordStart(const CellText& text, std::int64_t from) {
  while (from < text.Size() && !IsWordBreak(text.CharAt(from))) ++from;
  while (from < text.Size() && IsWordBreak(text.CharAt(from))) ++from;
  return from;
}

// Where ctrl+left lands: the start of the word the caret is in or follows.
std::int64_t PreviousWordStart(const CellText& text, std::int64_t from) {
  while (from > 0 && IsWordBreak(text.CharAt(from - 1))) --from;
  while (from > 0 && !IsWordBreak(text.CharAt(from - 1))) --from;
  // In "ab", two spaces, "cd", offset 4 first skips the spaces back to 2, then the word back to 0.
  return from;
}

}  // namespace

void Editor::Press(Key key, Modifiers modifiers) {
  if (key == Key::kBackspace)
    DeleteAround(-1);
  else if (key == Key::kDelete)
    DeleteAround(+1);
  else
    Move(key, modifiers);
  FollowCaret();
}

void Editor::DeleteAround(int direction) {
  if (!HasSelection()) {
    // Without a selection, the neighbouring character becomes one, so both keys end in the same
    // replacement. Backspace at caret 5 sets the anchor to 4 and removes [4, 5). At either end of
    // the text the return comes before the anchor changes.
    const std::int64_t other = caret_ + direction;
    if (other < 0 || other > text_.Size()) return;
    anchor_ = other;
  }
  ReplaceSelection({});
}

void Editor::Move(Key key, Modifiers modifiers) {
  const bool sideways = key == Key::kLeft || key == Key::kRight;
  // A plain left or right with a selection only collapses it to that edge; the caret does not step
  // a further cell.
  if (HasSelection() && !modifiers.shift && !modifiers.ctrl && sideways) {
    MoveCaret({key == Key::kLeft ? SelectionStart() : SelectionEnd(), false}, false);
    return;
  }
  // The first vertical move records the column and later ones keep it, so going from column 40
  // through a line of 10 cells comes back to column 40. This has to precede MovementTarget, which
  // reads wanted_column_.
  if (!IsVertical(key))
    wanted_column_ = -1;
  else if (wanted_column_ < 0)
    wanted_column_ = CaretColumn();
  MoveCaret(MovementTarget(key, modifiers.ctrl), modifiers.shift);
}

// With ctrl, left and right go by words, home and end to the text's ends.
Editor::Spot Editor::MovementTarget(Key key, bool control) const {
  const std::int64_t line = CaretLine();
  const std::int64_t last_line = Layout().LineCount() - 1;
  switch (key) {
    case Key::kLeft:
      if (control) return {PreviousWordStart(text_, caret_), false};
      return {std::max<std::int64_t>(caret_ - 1, 0), false};
    case Key::kRight:
      if (control) return {NextWordStart(text_, caret_), false};
      return {std::min(caret_ + 1, text_.Size()), false};
    case Key::kHome:
      return {control ? 0 : Layout().LineStart(line), false};
    case Key::kEnd:
      if (control) return {text_.Size(), false};
      // The largest column is cut to the line's end by SpotInLine, which also sets the line-end
      // flag when the line is wrapped.
      return SpotInLine(line, std::numeric_limits<std::int64_t>::max());
    case Key::kUp:
      return SpotInLine(std::max<std::int64_t>(line - 1, 0), wanted_column_);
    case Key::kDown:
      return SpotInLine(std::min(line + 1, last_line), wanted_column_);
    case Key::kPageUp:
      return SpotInLine(std::max<std::int64_t>(line - page_lines_, 0), wanted_column_);
    case Key::kPageDown:
      return SpotInLine(std::min(line + page_lines_, last_line), wanted_column_);
    case Key::kBackspace:
    case Key::kDelete:
      break;
  }
  return {caret_, caret_at_line_end_};
}

// The anchor stays put only when extending; otherwise it joins the caret, and equal offsets mean
// no selection.
void Editor::MoveCaret(Spot spot, bool extend) {
  caret_ = spot.offset;
  caret_at_line_end_ = spot.at_line_end;
  if (!extend) anchor_ = caret_;
}

std::int64_t Editor::CaretLine() const {
  const std::int64_t line = Layout().LineOf(caret_);
  if (!caret_at_line_end_ || line == 0 || Layout().LineStart(line) != caret_) return line;
  const LineEnd before = Layout().Line(line - 1).end;
  // Only a wrap has two places for one offset. After a hard break the flag is ignored, as that
  // offset can only start the next line.
  return before == LineEnd::kSpace || before == LineEnd::kForced ? line - 1 : line;
}

std::int64_t Editor::CaretColumn() const { return caret_ - Layout().LineStart(CaretLine()); }

// A column past a wrapped line's end stands at that end, on that line; past
// a line break's, before the break.
Editor::Spot Editor::SpotInLine(std::int64_t line, std::int64_t column) const {
  const std::int64_t start = Layout().LineStart(line);
  const VisualLine info = Layout().Line(line);
  column = std::max<std::int64_t>(column, 0);
  switch (info.end) {
    case LineEnd::kLast:
      return {start + std::min(column, info.length), false};
    case LineEnd::kHard:
      // The length counts the break itself, so "abc" with its break has length 4, and column 10
      // lands on offset 3, before the break.
      return {start + std::min(column, info.length - 1), false};
    case LineEnd::kSpace:
    case LineEnd::kForced:
      break;
  }
  // The flag keeps the caret on this line; without it the same offset would show at the start of
  // the next one.
  if (column >= info.length) return {start + info.length, true};
  return {start + column, false};
}

// The line counts from the start of the text, not of the page. A pointer above or below the text
// lands on the first or last line, and SpotInLine bounds the column.
Editor::Spot Editor::SpotAt(CellSpot spot) const {
  const std::int64_t last_line = Layout().LineCount() - 1;
  return SpotInLine(std::clamp<std::int64_t>(spot.line, 0, last_line), spot.column);
}

void Editor::PointerPress(CellSpot spot, bool extend) {
  MoveCaret(SpotAt(spot), extend);
  // Forgets the column kept for vertical moves, so the next up or down starts from where the
  // pointer put the caret.
  wanted_column_ = -1;
  dragging_ = true;
  FollowCaret();
}

bool Editor::PointerMove(CellSpot spot) {
  if (!dragging_) return false;
  // Extending leaves the anchor where the press set it, so the drag can cross it in either
  // direction.
  MoveCaret(SpotAt(spot), true);
  FollowCaret();
  return true;
}

void Editor::PointerDoubleClick(CellSpot spot) {
  SelectWordAt(SpotAt(spot).offset);
  FollowCaret();
}

// Grows both ways from the offset until a break or the text's end. In "ab cd", offset 2 on the
// space selects [0, 2), the word before it; between two spaces the selection is empty.
void Editor::SelectWordAt(std::int64_t offset) {
  std::int64_t from = offset;
  while (from > 0 && !IsWordBreak(text_.CharAt(from - 1))) --from;
  std::int64_t to = offset;
  while (to < text_.Size() && !IsWordBreak(text_.CharAt(to))) ++to;
  anchor_ = from;
  // Extends so that the anchor just set at the word's start survives; the caret ends behind the
  // word.
  MoveCaret({to, false}, true);
}

}  // namespace relay::console
