#pragma once

#include <cstdint>

#include "console/cell_text.h"
#include "console/line_tree.h"

namespace relay::console {

// Where a text of monospaced cells wraps into lines of a fixed number of
// columns. Wrapping breaks after a space, or inside a word longer than a line;
// a space that meets the right edge hangs there rather than starting the next
// line. A tab is one cell wide and may be broken after, like a space.
//
// An edit re-wraps from the line before it only until the new line starts fall
// back into step with the old ones. Inside a long unbroken run the starts stay
// a fixed number of columns apart, so full lines of such a run are kept as
// they are rather than walked through: the cost of an edit depends on the
// lines it really changes, not on the length of the text.
class WrapLayout {
 public:
  explicit WrapLayout(const CellText& text) : text_(text) { Rewrap(); }
  WrapLayout(const WrapLayout&) = delete;
  WrapLayout& operator=(const WrapLayout&) = delete;

  int Columns() const { return columns_; }
  void SetColumns(int columns);
  // Lays out the whole text afresh.
  void Rewrap();
  // Follows an edit already made to the text: at `at`, `removed` cells gave
  // way to `inserted` cells.
  void Update(std::int64_t at, std::int64_t removed, std::int64_t inserted);

  // Forgets the first `lines` lines, whose text has just been removed; the
  // lines after them wrap as they did, so they stay as they are.
  void DropFrontLines(std::int64_t lines);

  std::int64_t LineCount() const { return tree_.Lines(root_); }
  // The line an offset is shown on; an offset at a wrap belongs to the later line.
  std::int64_t LineOf(std::int64_t offset) const;
  std::int64_t LineStart(std::int64_t line) const { return tree_.StartOf(root_, line); }
  VisualLine Line(std::int64_t line) const { return tree_.At(root_, line); }

 private:
  struct Edit;
  void UpdateTail(std::int64_t first, std::int64_t pos);
  VisualLine WrapFrom(std::int64_t pos) const;
  bool BreakFree(std::int64_t from, std::int64_t to) const;
  void DropStale(const Edit& edit, std::int64_t pos, LineTree::Handle& old,
                 std::int64_t& old_start);
  bool KeepForcedRun(const Edit& edit, std::int64_t& pos, LineTree::Handle& built,
                     LineTree::Handle& old, std::int64_t& old_start);
  void DropBefore(std::int64_t threshold, LineTree::Handle& old, std::int64_t& old_start);

  const CellText& text_;
  LineTree tree_;
  LineTree::Handle root_ = LineTree::kEmpty;
  int columns_ = 1;
};

}  // namespace relay::console
