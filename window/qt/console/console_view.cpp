/*
 * Keeps the editor, the scroll bar and the screen in step. Echoed text enters the editor at once,
 * but its repaint waits for a single-shot timer; clearing, selecting, resizing and font changes go
 * through RefreshNow, which settles the view, moves the bar and asks for a repaint. After a change
 * of font or viewport size UpdateMetrics must come first, since the columns and page lines the
 * editor works with are derived there.
 */
#include "window/qt/console/console_view.h"

#include <QFontMetricsF>
#include <QResizeEvent>
#include <QScrollBar>
#include <QtMath>
#include <algorithm>
#include <limits>
#include <string>

#include "os/freed_memory.h"
#include "window/qt/console/console_font.h"

namespace relay::console {

namespace {

// Echoes ask for at most one refresh a frame: at 11,520 bytes a second a
// repaint per byte would cost more than everything else together.
constexpr int kFrameMilliseconds = 16;

}  // namespace

ConsoleView::ConsoleView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFont(ConsoleFont());
  QPalette colours = palette();
  colours.setColor(QPalette::Base, Qt::white);
  colours.setColor(QPalette::Text, Qt::black);
  setPalette(colours);
  viewport()->setBackgroundRole(QPalette::Base);
  // Qt no longer erases the viewport before a paint event, so painting must cover the whole
  // exposed area itself.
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

void ConsoleView::SetInsertColour(Colour colour) { editor_.SetInsertColour(colour.rgb); }

void ConsoleView::InsertAtCaret(std::string_view utf8) { Echo(utf8, 0); }

void ConsoleView::InsertReceivedByte(std::uint8_t byte, std::string_view utf8) { Echo(utf8, byte); }

// An echo that cut the oldest lines under an operator reading further up has
// moved the view onto the same text: the scroll bar moves with it at once.
void ConsoleView::Echo(std::string_view utf8, std::uint8_t byte) {
  const std::int64_t dropped = editor_.DroppedCount();
  editor_.Echo(utf8, byte);
  if (editor_.DroppedCount() != dropped) SyncScrollBar();
  ScheduleRefresh();
}

void ConsoleView::SetHistoryLimit(std::int64_t characters) {
  editor_.SetHistoryLimit(characters);
  RefreshNow();
}

void ConsoleView::Clear() {
  editor_.Clear();
  // Comes after the editor's Clear, as only blocks already freed can be given back.
  os::ReturnFreedMemory();
  RefreshNow();
}

QString ConsoleView::PlainText() const { return Text(0, editor_.Size()); }

QString ConsoleView::SelectedText() const {
  return Text(editor_.SelectionStart(), editor_.SelectionEnd());
}

std::vector<std::pair<QString, QRgb>> ConsoleView::Runs() const {
  std::vector<std::pair<QString, QRgb>> runs;
  for (const ColourRun& run : editor_.Runs()) runs.emplace_back(Text(run.from, run.to), run.rgb);
  return runs;
}

void ConsoleView::SetCaretPosition(int position) { SetSelection(position, position); }

void ConsoleView::SetSelection(int anchor, int caret) {
  editor_.SetSelection(anchor, caret);
  RefreshNow();
}

QString ConsoleView::VisualLineText(int line) const {
  const LineCells cells = editor_.Line(line);
  return Text(cells.start, cells.start + cells.shown);
}

QSize ConsoleView::sizeHint() const { return {209, 193}; }

// Positions count code points and `to` is exclusive, but QString holds UTF-16: a character above
// U+FFFF is one position and two QChars.
QString ConsoleView::Text(std::int64_t from, std::int64_t to) const {
  const std::u32string chars = editor_.Chars(from, to);
  return QString::fromUcs4(chars.data(), static_cast<qsizetype>(chars.size()));
}

void ConsoleView::UpdateMetrics() {
  const QFontMetricsF metrics(font());
  cell_width_ = std::max<qreal>(1, metrics.horizontalAdvance(QLatin1Char('M')));
  line_height_ = std::max(1, qCeil(metrics.lineSpacing()));
  ascent_ = qRound(metrics.ascent());
  // Both caches hold results for the old font.
  byte_digits_.reset();
  in_font_cache_.clear();
  // Only whole cells count: a viewport 204 pixels wide has 200 between its margins, and cells of
  // 11.5 give 17.39, so 17 columns.
  editor_.SetColumns(static_cast<int>((viewport()->width() - 2 * kMargin) / cell_width_));
  editor_.SetPageLines(viewport()->height() / line_height_);
}

void ConsoleView::ScheduleRefresh() {
  // A running timer is left alone: restarting it on each echo would put the repaint off for as
  // long as bytes kept coming within 16 ms of each other.
  if (!refresh_timer_.isActive()) refresh_timer_.start();
}

void ConsoleView::RefreshNow() {
  // This refresh also covers any echo still waiting for the timer.
  refresh_timer_.stop();
  editor_.SettleView();
  SyncScrollBar();
  viewport()->update();
}

void ConsoleView::SyncScrollBar() {
  const std::int64_t top = editor_.LastFirstLine();
  QScrollBar* bar = verticalScrollBar();
  // Narrowing the range can clamp the bar's value, say from 100 to 40, and that reaches
  // scrollContentsBy; the flag keeps such passing values from scrolling the editor.
  syncing_bar_ = true;
  bar->setRange(0, static_cast<int>(std::min<std::int64_t>(top, std::numeric_limits<int>::max())));
  bar->setPageStep(editor_.PageLines());
  bar->setSingleStep(1);
  bar->setValue(static_cast<int>(editor_.FirstVisibleLine()));
  syncing_bar_ = false;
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

// The operator moved the scroll bar, or the wheel did.
void ConsoleView::scrollContentsBy(int, int) {
  // The bar counts lines, not pixels, so its value is the first visible line.
  if (!syncing_bar_) editor_.ScrollTo(verticalScrollBar()->value());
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
