#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QRgb>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "console/editor.h"
#include "protocol/console_sink.h"

class QMenu;

namespace relay::console {

// The font of a received byte's two stacked digits, and a digit's size in it.
struct ByteDigits {
  QFont font;
  qreal width = 0;
  qreal height = 0;
};

// The log pane: an editable, word-wrapped console of coloured monospaced text,
// drawn over the console's editor (console/editor.h), which holds the text,
// the caret, the selection, the history's bound and the view's first line.
// This side measures the font, paints, and turns Qt's keys, mouse, clipboard
// and input methods into the editor's vocabulary.
//
// Painting draws the visible lines only, and echoes do not paint at all: they
// ask for one refresh a frame.
//
// Its context menu holds copying and selecting; whoever owns the console adds
// the rest.
class ConsoleView : public QAbstractScrollArea, public ConsoleSink {
  Q_OBJECT

 public:
  explicit ConsoleView(QWidget* parent = nullptr);

  // A smaller history, for tests that watch the oldest text go.
  void SetHistoryLimit(std::int64_t characters);
  // How many characters the history has let go since the console was last
  // emptied; with CaretPosition at the end, how many were ever shown.
  std::int64_t DroppedCount() const { return editor_.DroppedCount(); }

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
  bool HasSelection() const { return editor_.HasSelection(); }
  // Puts the selection on the clipboard, as ctrl+C does; nothing without one.
  void CopySelection();
  void SelectAll();
  int CaretPosition() const { return static_cast<int>(editor_.Caret()); }
  void SetCaretPosition(int position);
  void SetSelection(int anchor, int caret);

  int Columns() const { return editor_.Layout().Columns(); }
  int VisualLineCount() const { return static_cast<int>(editor_.Layout().LineCount()); }
  int FirstVisibleLine() const { return static_cast<int>(editor_.FirstVisibleLine()); }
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
  void Echo(std::string_view utf8, std::uint8_t byte);
  QString Text(std::int64_t from, std::int64_t to) const;

  // Input
  bool HandleShortcut(QKeyEvent* event);
  bool HandleEditing(QKeyEvent* event);
  void Type(const QString& text);
  CellSpot SpotAt(QPoint point) const;

  // Display
  void UpdateMetrics();
  void ScheduleRefresh();
  void RefreshNow();
  void SyncScrollBar();
  void PaintLine(QPainter& painter, std::int64_t line, int top) const;
  void PaintCaret(QPainter& painter) const;
  bool InPrimaryFont(char32_t ch) const;
  void PaintInCell(QPainter& painter, const QString& glyph, qreal x, int top) const;
  void PaintByte(QPainter& painter, std::uint8_t byte, qreal x, int top) const;
  const ByteDigits& Digits() const;
  qreal CellX(std::int64_t column) const {
    return kMargin + static_cast<qreal>(column) * cell_width_;
  }

  static constexpr int kMargin = 2;

  Editor editor_;
  // Set while the scroll bar is made to show the editor's view, which then
  // needs no telling.
  bool syncing_bar_ = false;
  qreal cell_width_ = 1;  // the font's true advance, fractional: runs are drawn with it
  int line_height_ = 1;
  int ascent_ = 0;
  // Measured when the first such byte is painted: most logs never show one,
  // and finding the digits' size loads fonts of their own.
  mutable std::optional<ByteDigits> byte_digits_;
  QTimer refresh_timer_;
  mutable std::vector<std::int8_t> in_font_cache_;
  QMenu* context_menu_ = nullptr;
};

}  // namespace relay::console
