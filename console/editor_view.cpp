// The view over the text: which page of lines the pane shows, and when it
// follows the caret.

#include "console/editor.h"

namespace relay::console {

// Whoever moved the view, it follows the caret again once the caret's line
// is in sight, and stops while it is not.
void Editor::ScrollTo(std::int64_t first_line) {
  first_line_ = std::clamp<std::int64_t>(first_line, 0, LastFirstLine());
  follow_caret_ = CaretLineVisible();
}

// As ScrollTo, for the console's own moves: only a move that changes the view
// says anything about following.
void Editor::MoveView(std::int64_t first_line) {
  first_line = std::clamp<std::int64_t>(first_line, 0, LastFirstLine());
  if (first_line != first_line_) ScrollTo(first_line);
}

void Editor::SettleView() {
  const bool follow = follow_caret_;  // a shorter text may move the view below
  MoveView(first_line_);
  if (follow) EnsureCaretVisible();
}

void Editor::EnsureCaretVisible() {
  const std::int64_t line = CaretLine();
  if (line < first_line_) {
    MoveView(line);
  } else if (line >= first_line_ + page_lines_) {
    MoveView(line - page_lines_ + 1);
  }
}

bool Editor::CaretLineVisible() const {
  const std::int64_t line = CaretLine();
  return line >= first_line_ && line < first_line_ + page_lines_;
}

std::int64_t Editor::LastFirstLine() const {
  return std::max<std::int64_t>(Layout().LineCount() - page_lines_, 0);
}

std::int64_t Editor::PageEnd() const {
  return std::min<std::int64_t>(Layout().LineCount(), first_line_ + page_lines_ + 1);
}

std::optional<CellSpot> Editor::CaretOnPage() const {
  const std::int64_t row = CaretLine() - first_line_;
  if (row < 0 || row > page_lines_) return std::nullopt;
  return CellSpot{row, std::min<std::int64_t>(CaretColumn(), Layout().Columns())};
}

}  // namespace relay::console
