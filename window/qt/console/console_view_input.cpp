// The operator's keys, mouse, clipboard and input methods, in the editor's
// vocabulary.

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <optional>
#include <string>

#include "window/qt/console/console_view.h"

namespace relay::console {

namespace {

std::optional<Key> EditorKey(int key) {
  switch (key) {
    case Qt::Key_Left:
      return Key::kLeft;
    case Qt::Key_Right:
      return Key::kRight;
    case Qt::Key_Up:
      return Key::kUp;
    case Qt::Key_Down:
      return Key::kDown;
    case Qt::Key_Home:
      return Key::kHome;
    case Qt::Key_End:
      return Key::kEnd;
    case Qt::Key_PageUp:
      return Key::kPageUp;
    case Qt::Key_PageDown:
      return Key::kPageDown;
    case Qt::Key_Backspace:
      return Key::kBackspace;
    case Qt::Key_Delete:
      return Key::kDelete;
    default:
      return std::nullopt;
  }
}

Modifiers EditorModifiers(Qt::KeyboardModifiers modifiers) {
  return {.shift = (modifiers & Qt::ShiftModifier) != 0,
          .ctrl = (modifiers & Qt::ControlModifier) != 0};
}

// Each QChar is one UTF-16 unit, and half of a surrogate pair is not printable by itself, so
// surrogates are let through for characters beyond U+FFFF. Empty text, as from Shift pressed
// alone, is refused.
bool IsPrintable(const QString& text) {
  if (text.isEmpty()) return false;
  for (const QChar ch : text) {
    if (!ch.isPrint() && !ch.isSurrogate()) return false;
  }
  return true;
}

}  // namespace

void ConsoleView::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    CopySelection();  // reading further up is no reason to jump to the caret
    event->accept();
    return;
  }
  // Shortcuts go first because key bindings overlap: where Shift+Delete means Cut, HandleEditing
  // would take it as a plain Delete press.
  if (HandleShortcut(event) || HandleEditing(event)) {
    event->accept();
    RefreshNow();
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

bool ConsoleView::HandleShortcut(QKeyEvent* event) {
  if (event->matches(QKeySequence::SelectAll)) {
    editor_.SelectAll();
  } else if (event->matches(QKeySequence::Cut)) {
    // Copied before it is erased: afterwards there would be no selection left to copy.
    CopySelection();
    editor_.EraseSelection();
  } else if (event->matches(QKeySequence::Paste)) {
    Type(QGuiApplication::clipboard()->text());
  } else {
    return false;
  }
  return true;
}

bool ConsoleView::HandleEditing(QKeyEvent* event) {
  // Looked up before the modifiers are tested, so Ctrl+Left still reaches the editor, with ctrl
  // set.
  if (const std::optional<Key> key = EditorKey(event->key())) {
    editor_.Press(*key, EditorModifiers(event->modifiers()));
    return true;
  }
  // The text of these keys is a carriage return, which IsPrintable refuses, so the newline is
  // typed by hand.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    editor_.Type(U"\n");
    return true;
  }
  if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return false;
  if (!IsPrintable(event->text())) return false;
  Type(event->text());
  return true;
}

void ConsoleView::Type(const QString& text) {
  // Surrogate pairs are joined here: U+1F600 is two units in the QString and one char32_t for the
  // editor.
  const QList<uint> chars = text.toUcs4();
  editor_.Type(std::u32string(chars.begin(), chars.end()));
}

void ConsoleView::CopySelection() {
  if (HasSelection()) QGuiApplication::clipboard()->setText(SelectedText());
}

void ConsoleView::SelectAll() {
  editor_.SelectAll();
  RefreshNow();
}

void ConsoleView::inputMethodEvent(QInputMethodEvent* event) {
  // Only committed text is typed; an event that carries just a composition in progress changes
  // nothing in the editor.
  if (!event->commitString().isEmpty()) {
    Type(event->commitString());
    RefreshNow();
  }
  event->accept();
}

CellSpot ConsoleView::SpotAt(QPoint point) const {
  // Integer division rounds towards zero, so y = -5 would give row 0. Any point above the viewport
  // therefore gives -1, the line before the first visible one.
  const int row = point.y() < 0 ? -1 : point.y() / line_height_;
  // Half a cell is added so that the spot is the nearest boundary between cells: with 10-pixel
  // cells, 14 pixels past the margin gives column 1 and 16 gives column 2. Points left of the
  // margin give 0.
  const auto column =
      static_cast<std::int64_t>(std::max<qreal>((point.x() - kMargin) / cell_width_ + 0.5, 0));
  return {editor_.FirstVisibleLine() + row, column};
}

void ConsoleView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  editor_.PointerPress(SpotAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
  RefreshNow();
}

void ConsoleView::mouseMoveEvent(QMouseEvent* event) {
  // A move event has no button of its own; the ones held down are in buttons().
  if (!(event->buttons() & Qt::LeftButton)) return;
  if (editor_.PointerMove(SpotAt(event->position().toPoint()))) RefreshNow();
}

void ConsoleView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) editor_.PointerRelease();
}

void ConsoleView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  editor_.PointerDoubleClick(SpotAt(event->position().toPoint()));
  RefreshNow();
}

}  // namespace relay::console
