// The text: echoes, typing, the selection, the history's bound, and reading.

#include "console/editor.h"

#include "console/utf8_cells.h"

namespace relay::console {

namespace {

// What a byte with no character of its own shows as: a control picture
// (U+2401.., U+2421 for DEL) or, for the code page's holes, U+FFFD.
bool IsPlaceholder(char32_t ch) { return (ch >= 0x2400 && ch <= 0x2421) || ch == 0xFFFD; }

}  // namespace

// `byte` is kept only in a placeholder's cell: 0x81 and 0x8D share one.
void Editor::Echo(std::string_view utf8, std::uint8_t byte) {
  scratch_.clear();
  AppendUtf8Cells(utf8, insert_rgb_, scratch_);
  if (byte != 0 && scratch_.size() == 1 && IsPlaceholder(scratch_[0].ch)) scratch_[0].byte = byte;
  // Echoes follow one another at the caret; anything else lays them out first.
  if (HasSelection() || (unwrapped_ > 0 && caret_ != unwrapped_at_ + unwrapped_))
    ReplaceSelection(scratch_);
  else
    InsertUnwrapped(scratch_);
  DropOldestBeyondHistory();
}

void Editor::InsertUnwrapped(const std::vector<Cell>& cells) {
  if (unwrapped_ == 0) unwrapped_at_ = caret_;
  const auto count = static_cast<std::int64_t>(cells.size());
  text_.Replace(caret_, caret_, cells);
  unwrapped_ += count;
  MoveCaret({caret_ + count, false}, false);
  wanted_column_ = -1;
}

const WrapLayout& Editor::Layout() const {
  if (unwrapped_ > 0) {
    layout_.Update(unwrapped_at_, 0, unwrapped_);
    unwrapped_ = 0;
  }
  return layout_;
}

// Typed and pasted text takes the current insertion colour, as in a rich edit.
void Editor::Type(std::u32string_view text) {
  FollowCaret();
  if (text.empty()) return;
  scratch_.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t ch = text[i];
    if (ch == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') continue;
    scratch_.push_back({ch == U'\r' ? U'\n' : ch, insert_rgb_});
  }
  ReplaceSelection(scratch_);
}

void Editor::EraseSelection() {
  ReplaceSelection({});
  FollowCaret();
}

void Editor::ReplaceSelection(const std::vector<Cell>& cells) {
  Layout();
  const std::int64_t from = SelectionStart();
  const std::int64_t to = SelectionEnd();
  text_.Replace(from, to, cells);
  layout_.Update(from, to - from, static_cast<std::int64_t>(cells.size()));
  MoveCaret({from + static_cast<std::int64_t>(cells.size()), false}, false);
  wanted_column_ = -1;
  DropOldestBeyondHistory();
}

void Editor::SetSelection(std::int64_t anchor, std::int64_t caret) {
  anchor_ = std::clamp<std::int64_t>(anchor, 0, text_.Size());
  MoveCaret({std::clamp<std::int64_t>(caret, 0, text_.Size()), false}, true);
  FollowCaret();
}

void Editor::SelectAll() { SetSelection(0, text_.Size()); }

void Editor::SetHistoryLimit(std::int64_t characters) {
  history_limit_ = std::max<std::int64_t>(characters, 1);
  DropOldestBeyondHistory();
}

// The text may grow a little past the limit so that the cut, which moves the
// whole text once, is made seldom. Whole visual lines go: the lines that stay
// then wrap exactly as before, and the layout only loses its first lines.
void Editor::DropOldestBeyondHistory() {
  if (text_.Size() <= history_limit_ + history_limit_ / 32) return;
  const WrapLayout& layout = Layout();
  const std::int64_t excess = text_.Size() - history_limit_;
  std::int64_t lines = layout.LineOf(excess);
  if (layout.LineStart(lines) < excess) ++lines;
  lines = std::min(lines, layout.LineCount() - 1);
  const std::int64_t cut = layout.LineStart(lines);
  if (cut <= 0) return;
  text_.EraseFront(cut);
  dropped_ += cut;
  layout_.DropFrontLines(lines);
  anchor_ = std::max<std::int64_t>(anchor_ - cut, 0);
  if (caret_ < cut) caret_at_line_end_ = false;
  caret_ = std::max<std::int64_t>(caret_ - cut, 0);
  // An operator reading further up keeps the same text in sight.
  if (!follow_caret_) MoveView(first_line_ - lines);
}

void Editor::Clear() {
  unwrapped_ = 0;
  dropped_ = 0;
  text_.Clear();
  layout_.Rewrap();
  anchor_ = caret_ = 0;
  caret_at_line_end_ = false;
  wanted_column_ = -1;
  first_line_ = 0;
  FollowCaret();
}

void Editor::SetColumns(int columns) {
  Layout();  // echoes are laid out before the width changes under them
  layout_.SetColumns(columns);
}

std::u32string Editor::Chars(std::int64_t from, std::int64_t to) const {
  std::u32string chars;
  chars.reserve(static_cast<std::size_t>(to - from));
  for (std::int64_t i = from; i < to; ++i) chars.push_back(text_.CharAt(i));
  return chars;
}

std::vector<ColourRun> Editor::Runs() const {
  std::vector<ColourRun> runs;
  std::int64_t from = 0;
  for (std::int64_t i = 1; i <= text_.Size(); ++i) {
    if (i < text_.Size() && text_.At(i).rgb == text_.At(from).rgb) continue;
    runs.push_back({from, i, text_.At(from).rgb});
    from = i;
  }
  return runs;
}

LineCells Editor::Line(std::int64_t line) const {
  const std::int64_t start = Layout().LineStart(line);
  const VisualLine info = Layout().Line(line);
  const std::int64_t shown = info.length - (info.end == LineEnd::kHard ? 1 : 0);
  return {start, shown, std::clamp<std::int64_t>(SelectionStart() - start, 0, shown),
          std::clamp<std::int64_t>(SelectionEnd() - start, 0, shown)};
}

}  // namespace relay::console
