#include "window/console/console_view.h"

#include <QFontMetricsF>
#include <QResizeEvent>
#include <QScrollBar>
#include <QtMath>
#include <algorithm>
#include <limits>
#include <string>

#include "console/utf8_cells.h"
#include "os/freed_memory.h"
#include "window/console/console_font.h"

namespace relay::console {

namespace {

// Echoes ask for at most one refresh a frame: at 11,520 bytes a second a
// repaint per byte would cost more than everything else together.
constexpr int kFrameMilliseconds = 16;

// What a byte with no character of its own shows as: a control picture
// (U+2401.., U+2421 for DEL) or, for the code page's holes, U+FFFD.
bool IsPlaceholder(char32_t ch) { return (ch >= 0x2400 && ch <= 0x2421) || ch == 0xFFFD; }

}  // namespace

ConsoleView::ConsoleView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFont(ConsoleFont());
  QPalette colours = palette();
  colours.setColor(QPalette::Base, Qt::white);
  colours.setColor(QPalette::Text, Qt::black);
  setPalette(colours);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setCursor(Qt::IBeamCursor);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  refresh_timer_.setSingleShot(true);
  refresh_timer_.setInterval(kFrameMilliseconds);
  connect(&refresh_timer_, &QTimer::timeout, this, &ConsoleView::RefreshNow);
  UpdateMetrics();
}

void ConsoleView::SetInsertColour(Colour colour) { insert_rgb_ = colour.rgb & 0xFFFFFF; }

void ConsoleView::InsertAtCaret(std::string_view utf8) { Echo(utf8, 0); }

void ConsoleView::InsertReceivedByte(std::uint8_t byte, std::string_view utf8) { Echo(utf8, byte); }

// `byte` is kept only in a placeholder's cell: 0x81 and 0x8D share one.
void ConsoleView::Echo(std::string_view utf8, std::uint8_t byte) {
  scratch_.clear();
  AppendUtf8Cells(utf8, insert_rgb_, scratch_);
  if (byte != 0 && scratch_.size() == 1 && IsPlaceholder(scratch_[0].ch)) scratch_[0].byte = byte;
  // Echoes follow one another at the caret; anything else lays them out first.
  if (HasSelection() || (unwrapped_ > 0 && caret_ != unwrapped_at_ + unwrapped_))
    ReplaceSelection(scratch_);
  else
    InsertUnwrapped(scratch_);
  DropOldestBeyondHistory();
  ScheduleRefresh();
}

void ConsoleView::InsertUnwrapped(const std::vector<Cell>& cells) {
  if (unwrapped_ == 0) unwrapped_at_ = caret_;
  const auto count = static_cast<std::int64_t>(cells.size());
  text_.Replace(caret_, caret_, cells);
  unwrapped_ += count;
  MoveCaret({caret_ + count, false}, false);
  wanted_column_ = -1;
}

const WrapLayout& ConsoleView::Layout() const {
  if (unwrapped_ > 0) {
    layout_.Update(unwrapped_at_, 0, unwrapped_);
    unwrapped_ = 0;
  }
  return layout_;
}

void ConsoleView::SetHistoryLimit(std::int64_t characters) {
  history_limit_ = std::max<std::int64_t>(characters, 1);
  DropOldestBeyondHistory();
  RefreshNow();
}

// The text may grow a little past the limit so that the cut, which moves the
// whole text once, is made seldom. Whole visual lines go: the lines that stay
// then wrap exactly as before, and the layout only loses its first lines.
void ConsoleView::DropOldestBeyondHistory() {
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
  if (!follow_caret_) {
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(static_cast<int>(std::max<std::int64_t>(bar->value() - lines, 0)));
  }
}

void ConsoleView::Clear() {
  unwrapped_ = 0;
  dropped_ = 0;
  text_.Clear();
  layout_.Rewrap();
  os::ReturnFreedMemory();
  anchor_ = caret_ = 0;
  caret_at_line_end_ = false;
  wanted_column_ = -1;
  FollowCaret();
}

QString ConsoleView::PlainText() const { return Text(0, text_.Size()); }

QString ConsoleView::SelectedText() const { return Text(SelectionStart(), SelectionEnd()); }

std::vector<std::pair<QString, QRgb>> ConsoleView::Runs() const {
  std::vector<std::pair<QString, QRgb>> runs;
  std::int64_t from = 0;
  for (std::int64_t i = 1; i <= text_.Size(); ++i) {
    if (i < text_.Size() && text_.At(i).rgb == text_.At(from).rgb) continue;
    runs.emplace_back(Text(from, i), text_.At(from).rgb);
    from = i;
  }
  return runs;
}

void ConsoleView::SetCaretPosition(int position) { SetSelection(position, position); }

void ConsoleView::SetSelection(int anchor, int caret) {
  anchor_ = std::clamp<std::int64_t>(anchor, 0, text_.Size());
  MoveCaret({std::clamp<std::int64_t>(caret, 0, text_.Size()), false}, true);
  FollowCaret();
}

QString ConsoleView::VisualLineText(int line) const {
  const VisualLine info = Layout().Line(line);
  const std::int64_t start = Layout().LineStart(line);
  return Text(start, start + info.length - (info.end == LineEnd::kHard ? 1 : 0));
}

QSize ConsoleView::sizeHint() const { return {209, 193}; }

void ConsoleView::ReplaceSelection(const std::vector<Cell>& cells) {
  Layout();
  const std::int64_t from = SelectionStart();
  const std::int64_t to = SelectionEnd();
  text_.Replace(from, to, cells);
  layout_.Update(from, to - from, static_cast<std::int64_t>(cells.size()));
  MoveCaret({from + static_cast<std::int64_t>(cells.size()), false}, false);
  wanted_column_ = -1;
  DropOldestBeyondHistory();
}

void ConsoleView::MoveCaret(Spot spot, bool extend) {
  caret_ = spot.offset;
  caret_at_line_end_ = spot.at_line_end;
  if (!extend) anchor_ = caret_;
}

QString ConsoleView::Text(std::int64_t from, std::int64_t to) const {
  std::u32string chars;
  chars.reserve(static_cast<std::size_t>(to - from));
  for (std::int64_t i = from; i < to; ++i) chars.push_back(text_.CharAt(i));
  return QString::fromUcs4(chars.data(), static_cast<qsizetype>(chars.size()));
}

void ConsoleView::UpdateMetrics() {
  const QFontMetricsF metrics(font());
  cell_width_ = std::max<qreal>(1, metrics.horizontalAdvance(QLatin1Char('M')));
  line_height_ = std::max(1, qCeil(metrics.lineSpacing()));
  ascent_ = qRound(metrics.ascent());
  byte_font_ = ByteDigitFont(font(), cell_width_, line_height_);
  const QFontMetricsF digits(byte_font_);
  byte_digit_width_ = digits.horizontalAdvance(QLatin1Char('0'));
  byte_digit_height_ = digits.capHeight();
  in_font_cache_.clear();
  Layout();  // echoes are laid out before the width changes under them
  layout_.SetColumns(static_cast<int>((viewport()->width() - 2 * kMargin) / cell_width_));
}

int ConsoleView::VisibleLines() const { return std::max(1, viewport()->height() / line_height_); }

int ConsoleView::FirstVisibleLine() const { return verticalScrollBar()->value(); }

std::int64_t ConsoleView::CaretLine() const {
  const std::int64_t line = Layout().LineOf(caret_);
  if (!caret_at_line_end_ || line == 0 || Layout().LineStart(line) != caret_) return line;
  const LineEnd before = Layout().Line(line - 1).end;
  return before == LineEnd::kSpace || before == LineEnd::kForced ? line - 1 : line;
}

std::int64_t ConsoleView::CaretColumn() const { return caret_ - Layout().LineStart(CaretLine()); }

ConsoleView::Spot ConsoleView::SpotInLine(std::int64_t line, std::int64_t column) const {
  const std::int64_t start = Layout().LineStart(line);
  const VisualLine info = Layout().Line(line);
  column = std::max<std::int64_t>(column, 0);
  switch (info.end) {
    case LineEnd::kLast:
      return {start + std::min(column, info.length), false};
    case LineEnd::kHard:
      return {start + std::min(column, info.length - 1), false};
    case LineEnd::kSpace:
    case LineEnd::kForced:
      break;
  }
  if (column >= info.length) return {start + info.length, true};
  return {start + column, false};
}

ConsoleView::Spot ConsoleView::SpotAt(QPoint point) const {
  const int row = point.y() < 0 ? -1 : point.y() / line_height_;
  const std::int64_t line =
      std::clamp<std::int64_t>(FirstVisibleLine() + row, 0, Layout().LineCount() - 1);
  const auto column =
      static_cast<std::int64_t>(std::max<qreal>((point.x() - kMargin) / cell_width_ + 0.5, 0));
  return SpotInLine(line, column);
}

void ConsoleView::ScheduleRefresh() {
  if (!refresh_timer_.isActive()) refresh_timer_.start();
}

void ConsoleView::RefreshNow() {
  refresh_timer_.stop();
  const bool follow = follow_caret_;  // a shorter text may move the view below
  SyncScrollBar();
  if (follow) EnsureCaretVisible();
  viewport()->update();
}

// The operator's own moves and edits bring the caret back into view.
void ConsoleView::FollowCaret() {
  follow_caret_ = true;
  RefreshNow();
}

bool ConsoleView::CaretLineVisible() const {
  const std::int64_t line = CaretLine();
  return line >= FirstVisibleLine() && line < FirstVisibleLine() + VisibleLines();
}

void ConsoleView::SyncScrollBar() {
  const std::int64_t lines = Layout().LineCount();
  const int visible = VisibleLines();
  const std::int64_t top = std::max<std::int64_t>(lines - visible, 0);
  QScrollBar* bar = verticalScrollBar();
  bar->setRange(0, static_cast<int>(std::min<std::int64_t>(top, std::numeric_limits<int>::max())));
  bar->setPageStep(visible);
  bar->setSingleStep(1);
}

// The view follows the caret, as a rich edit's does, so an echo at the end of
// the log keeps the end in sight; but not while the operator reads further up.
void ConsoleView::EnsureCaretVisible() {
  const std::int64_t line = CaretLine();
  const int first = FirstVisibleLine();
  const int visible = VisibleLines();
  if (line < first) {
    verticalScrollBar()->setValue(static_cast<int>(line));
  } else if (line >= first + visible) {
    verticalScrollBar()->setValue(static_cast<int>(line - visible + 1));
  }
}

void ConsoleView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateMetrics();
  RefreshNow();
}

// A style sheet or the window may change the font after construction.
void ConsoleView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() != QEvent::FontChange) return;
  UpdateMetrics();
  RefreshNow();
}

// Whoever moved the view, it follows the caret again once the caret's line
// is in sight, and stops while it is not.
void ConsoleView::scrollContentsBy(int, int) {
  follow_caret_ = CaretLineVisible();
  viewport()->update();
}

void ConsoleView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  viewport()->update();
}

void ConsoleView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

}  // namespace relay::console
