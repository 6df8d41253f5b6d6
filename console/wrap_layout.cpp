#include "console/wrap_layout.h"

#include <algorithm>

namespace relay::console {

namespace {

bool IsBreak(char32_t ch) { return ch == U' ' || ch == U'\t' || ch == U'\n'; }

}  // namespace

// One edit in both coordinate systems: [at, old_end) of the old text became
// [at, new_end) of the new one.
struct WrapLayout::Edit {
  std::int64_t at = 0;
  std::int64_t old_end = 0;
  std::int64_t new_end = 0;

  std::int64_t Delta() const { return new_end - old_end; }
  // Where an old line start lies now, or -1 if the edit rewrote what follows it.
  std::int64_t ToNew(std::int64_t old_start) const {
    if (old_start < at) return old_start;
    if (old_start >= old_end) return old_start + Delta();
    return -1;
  }
};

void WrapLayout::SetColumns(int columns) {
  columns = std::max(columns, 1);
  if (columns == columns_) return;
  columns_ = columns;
  Rewrap();
}

void WrapLayout::Rewrap() {
  tree_.Clear();
  root_ = LineTree::kEmpty;
  for (std::int64_t pos = 0;;) {
    const VisualLine line = WrapFrom(pos);
    root_ = tree_.Merge(root_, tree_.Make(line));
    pos += line.length;
    if (line.end == LineEnd::kLast) return;
  }
}

void WrapLayout::DropFrontLines(std::int64_t lines) {
  auto [dropped, kept] = tree_.Split(root_, lines);
  tree_.Release(dropped);
  root_ = kept;
  if (root_ == LineTree::kEmpty) Rewrap();
}

std::int64_t WrapLayout::LineOf(std::int64_t offset) const {
  return std::max<std::int64_t>(tree_.StartingBefore(root_, offset + 1) - 1, 0);
}

// Old lines are consumed from the front of `old` while new ones are laid out
// behind `built`; as soon as a new line starts where an old one starts, past
// the edit, the rest of the old lines are still right and are spliced back.
void WrapLayout::Update(std::int64_t at, std::int64_t removed, std::int64_t inserted) {
  const Edit edit{at, at + removed, at + inserted};
  std::int64_t first = LineOf(at);
  if (first > 0 && Line(first - 1).end != LineEnd::kHard) --first;  // a word may move back up
  std::int64_t pos = LineStart(first);
  if (LineOf(at) == LineCount() - 1) return UpdateTail(first, pos);
  auto [built, old] = tree_.Split(root_, first);
  std::int64_t old_start = pos;
  for (;;) {
    DropStale(edit, pos, old, old_start);
    if (old != LineTree::kEmpty && pos >= edit.new_end) {
      if (edit.ToNew(old_start) == pos) {
        built = tree_.Merge(built, old);
        break;
      }
      if (KeepForcedRun(edit, pos, built, old, old_start)) continue;
    }
    const VisualLine line = WrapFrom(pos);
    built = tree_.Merge(built, tree_.Make(line));
    pos += line.length;
    if (line.end == LineEnd::kLast) {
      tree_.Release(old);
      break;
    }
  }
  root_ = built;
}

// The echo's usual case: the edit is on the last line, so only the last line
// or two change, and they are changed in place.
void WrapLayout::UpdateTail(std::int64_t first, std::int64_t pos) {
  std::int64_t index = first;
  for (;; ++index) {
    const VisualLine line = WrapFrom(pos);
    if (index >= LineCount()) {
      root_ = tree_.Merge(root_, tree_.Make(line));
    } else if (const VisualLine old = Line(index);
               old.length != line.length || old.end != line.end) {
      root_ = tree_.Set(root_, index, line);
    }
    pos += line.length;
    if (line.end == LineEnd::kLast) break;
  }
  if (index + 1 < LineCount()) {
    auto [kept, dropped] = tree_.Split(root_, index + 1);
    tree_.Release(dropped);
    root_ = kept;
  }
}

// Drops the old lines that start before `pos` or inside the rewritten range.
void WrapLayout::DropStale(const Edit& edit, std::int64_t pos, LineTree::Handle& old,
                           std::int64_t& old_start) {
  const std::int64_t threshold = pos < edit.at ? pos : std::max(edit.old_end, pos - edit.Delta());
  DropBefore(threshold, old, old_start);
  if (old != LineTree::kEmpty && edit.ToNew(old_start) < 0)
    DropBefore(edit.old_end, old, old_start);
}

void WrapLayout::DropBefore(std::int64_t threshold, LineTree::Handle& old,
                            std::int64_t& old_start) {
  const std::int64_t count = tree_.StartingBefore(old, threshold - old_start);
  if (count == 0) return;
  auto [dropped, rest] = tree_.Split(old, count);
  old_start += tree_.Chars(dropped);
  tree_.Release(dropped);
  old = rest;
}

// Past the edit, inside an unbroken run, the next old line starts a few cells
// after `pos`. The new lines from `pos` are then full forced lines for as long
// as the old ones are, and as many: those old lines are kept as the new ones.
bool WrapLayout::KeepForcedRun(const Edit& edit, std::int64_t& pos, LineTree::Handle& built,
                               LineTree::Handle& old, std::int64_t& old_start) {
  const std::int64_t next = edit.ToNew(old_start);
  if (next <= pos || next - pos >= columns_) return false;
  if (tree_.At(old, 0).end != LineEnd::kForced || !BreakFree(pos, next)) return false;
  const std::int64_t count = tree_.LeadingForced(old);
  auto [kept, rest] = tree_.Split(old, count);
  built = tree_.Merge(built, kept);
  old = rest;
  pos += count * columns_;
  old_start += count * columns_;
  return true;
}

bool WrapLayout::BreakFree(std::int64_t from, std::int64_t to) const {
  for (std::int64_t i = from; i < to; ++i) {
    if (IsBreak(text_.CharAt(i))) return false;
  }
  return true;
}

VisualLine WrapLayout::WrapFrom(std::int64_t pos) const {
  const std::int64_t total = text_.Size();
  std::int64_t column = 0;
  std::int64_t after_space = -1;
  for (std::int64_t i = pos; i < total; ++i) {
    const char32_t ch = text_.CharAt(i);
    if (ch == U'\n') return {i - pos + 1, LineEnd::kHard};
    if (column == columns_) {
      if (ch == U' ') return {i - pos + 1, LineEnd::kSpace};
      if (after_space > pos) return {after_space - pos, LineEnd::kSpace};
      return {i - pos, LineEnd::kForced};
    }
    if (ch == U' ' || ch == U'\t') after_space = i + 1;
    ++column;
  }
  return {total - pos, LineEnd::kLast};
}

}  // namespace relay::console
