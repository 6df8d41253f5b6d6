#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QRgb>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "console/cell_text.h"
#include "console/wrap_layout.h"
#include "protocol/console_sink.h"

class QMenu;

namespace relay::console {

// The log pane: an editable, word-wrapped console of coloured monospaced text.
//
// Principles of operation. Every received byte is one echo at the caret, and
// a day's log is one paragraph hundreds of kilobytes long, so nothing here may
// cost more as the text grows. The characters live in a gap buffer that
// follows the caret; the font is monospaced and the pane fixed, so wrapping is
// counting cells, and the visual lines are kept in a balanced tree that an
// edit re-wraps only where it changes them. Painting draws the visible lines
// only, and echoes do not paint at all: they ask for one refresh a frame. The
// view follows the caret, except while the operator has scrolled its line out
// of sight to read.
//
// The log is bounded: once it holds kHistoryLimit characters and a little
// more, the oldest whole lines go, so a panel left on a streaming board keeps
// the last few megabytes and not its memory's worth. Echoes are laid out once
// a frame, not one by one, since under a flood a frame takes a thousand.
//
// What it is not: a rich-text editor. It keeps one colour per character, and
// for a received byte's placeholder the byte, and nothing else; there is no
// undo, no drag and drop, and a tab is one cell wide. Its context menu holds
// copying and selecting; whoever owns the console adds the rest.
class ConsoleView : public QAbstractScrollArea, public ConsoleSink {
  Q_OBJECT

 public:
  // The characters kept: at 115,200 baud, six minutes of bytes with no pause
  // and far longer for a board that only answers, in about 16 MiB.
  static constexpr std::int64_t kHistoryLimit = 4 * 1024 * 1024;

  explicit ConsoleView(QWidget* parent = nullptr);

  // A smaller history, for tests that watch the oldest text go.
  void SetHistoryLimit(std::int64_t characters);
  // How many characters the history has let go since the console was last
  // emptied; with CaretPosition at the end, how many were ever shown.
  std::int64_t DroppedCount() const { return dropped_; }

  void SetInsertColour(Colour colour) override;
  void InsertAtCaret(std::string_view utf8) override;
  // A byte with no character of its own is drawn as its two hex digits, one
  // above the other, while its text stays the placeholder.
  void InsertReceivedByte(std::uint8_t byte, std::string_view utf8) override;
  // Empties the console.
  void Clear();

  QString PlainText() const;
  // Maximal runs of one colour, in order.
  std::vector<std::pair<QString, QRgb>> Runs() const;
  QString SelectedText() const;
  bool HasSelection() const { return anchor_ != caret_; }
  // Puts the selection on the clipboard, as ctrl+C does; nothing without one.
  void CopySelection();
  void SelectAll();
  int CaretPosition() const { return static_cast<int>(caret_); }
  void SetCaretPosition(int position);
  void SetSelection(int anchor, int caret);

  int Columns() const { return layout_.Columns(); }
  int VisualLineCount() const { return static_cast<int>(Layout().LineCount()); }
  int FirstVisibleLine() const;
  // The cells of one visual line, without its line break.
  QString VisualLineText(int line) const;

  QSize sizeHint() const override;

  // What a right-click opens: "Copiar" and "Selecionar tudo", then whatever
  // the owner adds. Made on first use; the console owns it.
  QMenu* ContextMenu();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  struct Spot {
    std::int64_t offset = 0;
    bool at_line_end = false;  // shown at the end of the earlier line of a wrap
  };

  // Editing
  void Echo(std::string_view utf8, std::uint8_t byte);
  void ReplaceSelection(const std::vector<Cell>& cells);
  // Inserts at the caret and leaves the layout until it is next looked at.
  void InsertUnwrapped(const std::vector<Cell>& cells);
  void DropOldestBeyondHistory();
  void InsertTyped(const QString& text);
  void DeleteAround(int direction);
  void MoveCaret(Spot spot, bool extend);
  std::int64_t SelectionStart() const { return std::min(anchor_, caret_); }
  std::int64_t SelectionEnd() const { return std::max(anchor_, caret_); }
  QString Text(std::int64_t from, std::int64_t to) const;

  // Input
  bool HandleShortcut(QKeyEvent* event);
  bool HandleMovement(QKeyEvent* event);
  bool HandleEditing(QKeyEvent* event);
  Spot MovementTarget(int key, Qt::KeyboardModifiers modifiers) const;
  void Paste();
  void SelectWordAt(std::int64_t offset);

  // Geometry
  // The layout with every echo laid out; the only way to read it.
  const WrapLayout& Layout() const;
  void UpdateMetrics();
  int VisibleLines() const;
  std::int64_t CaretLine() const;
  std::int64_t CaretColumn() const;
  Spot SpotInLine(std::int64_t line, std::int64_t column) const;
  Spot SpotAt(QPoint point) const;

  // Display
  void ScheduleRefresh();
  void RefreshNow();
  void FollowCaret();
  bool CaretLineVisible() const;
  void SyncScrollBar();
  void EnsureCaretVisible();
  void PaintLine(QPainter& painter, std::int64_t line, int top) const;
  void PaintCaret(QPainter& painter) const;
  bool InPrimaryFont(char32_t ch) const;
  void PaintInCell(QPainter& painter, const QString& glyph, qreal x, int top) const;
  void PaintByte(QPainter& painter, std::uint8_t byte, qreal x, int top) const;
  qreal CellX(std::int64_t column) const {
    return kMargin + static_cast<qreal>(column) * cell_width_;
  }

  static constexpr int kMargin = 2;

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
  qreal cell_width_ = 1;  // the font's true advance, fractional: runs are drawn with it
  int line_height_ = 1;
  int ascent_ = 0;
  QFont byte_font_;
  qreal byte_digit_width_ = 0;
  qreal byte_digit_height_ = 0;
  QTimer refresh_timer_;
  mutable std::vector<std::int8_t> in_font_cache_;
  QMenu* context_menu_ = nullptr;
};

}  // namespace relay::console
