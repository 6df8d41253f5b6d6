// The operator's editing: keys, mouse, clipboard and input methods.

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <limits>

#include "window/console/console_view.h"

namespace relay::console {

namespace {

// Punctuation does not part words: "rx:0x1F," is one word to ctrl+left, ctrl+right and a double
// click.
bool IsWordBreak(char32_t ch) { return ch == U' ' || ch == U'\t' || ch == U'\n'; }

bool IsVerticalMove(int key) {
  return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
         key == Qt::Key_PageDown;
}

bool IsMove(int key) {
  return IsVerticalMove(key) || key == Qt::Key_Left || key == Qt::Key_Right ||
         key == Qt::Key_Home || key == Qt::Key_End;
}

// Where ctrl+right lands: the start of the next word, or the end of the text.
std::int64_t NextWordStart(const CellText& text, std::int64_t from) {
  while (from < text.Size() && !IsWordBreak(text.At(from).ch)) ++from;
  while (from < text.Size() && IsWordBreak(text.At(from).ch)) ++from;
  // In "ab cd", offset 0 leads to 3, the "c", and offset 3 leads to 5, the end of the text.
  return from;
}

// Where ctrl+left lands: the start of the word the caret is in or follows.
std::int64_t PreviousWordStart(const CellText& text, std::int64_t from) {
  while (from > 0 && IsWordBreak(text.At(from - 1).ch)) --from;
  while (from > 0 && !IsWordBreak(text.At(from - 1).ch)) --from;
  // Breaks are skipped first, so in "ab cd" offset 3 leads to 0, while offset 4, inside "cd",
  // leads to 3.
  return from;
}

bool IsPrintable(const QString& text) {
  if (text.isEmpty()) return false;
  for (const QChar ch : text) {
    // A character beyond 0xFFFF arrives as two surrogates, neither printable alone, so the halves
    // are let through. Control characters such as tab and escape fail the test.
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
  // Shortcuts go first because a platform may bind one to a key that editing also knows: where
  // shift+delete means cut, HandleEditing would delete without copying. A handled key brings the
  // caret back into view even if it changed nothing, such as backspace at the start of the text.
  if (HandleShortcut(event) || HandleMovement(event) || HandleEditing(event)) {
    event->accept();
    FollowCaret();
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

bool ConsoleView::HandleShortcut(QKeyEvent* event) {
  if (event->matches(QKeySequence::SelectAll)) {
    SelectAll();
  } else if (event->matches(QKeySequence::Cut)) {
    CopySelection();
    ReplaceSelection({});
  } else if (event->matches(QKeySequence::Paste)) {
    Paste();
  } else {
    return false;
  }
  return true;
}

bool ConsoleView::HandleMovement(QKeyEvent* event) {
  const int key = event->key();
  if (!IsMove(key)) return false;
  const bool extend = event->modifiers() & Qt::ShiftModifier;
  const bool by_word = event->modifiers() & Qt::ControlModifier;
  // A plain left or right drops the selection and lands on its edge instead of stepping: with 3 to
  // 8 selected, left goes to 3 and right to 8, whichever end the caret was at.
  if (HasSelection() && !extend && !by_word && (key == Qt::Key_Left || key == Qt::Key_Right)) {
    MoveCaret({key == Qt::Key_Left ? SelectionStart() : SelectionEnd(), false}, false);
    return true;
  }
  // The first vertical move records the caret's column before moving and later ones reuse it, so
  // going from column 50 through a line of 10 cells can return to column 50.
  if (!IsVerticalMove(key))
    wanted_column_ = -1;
  else if (wanted_column_ < 0)
    wanted_column_ = CaretColumn();
  MoveCaret(MovementTarget(key, event->modifiers()), extend);
  return true;
}

ConsoleView::Spot ConsoleView::MovementTarget(int key, Qt::KeyboardModifiers modifiers) const {
  // With ctrl, left and right go by words, home and end to the text's ends.
  const bool control = modifiers & Qt::ControlModifier;
  const std::int64_t line = CaretLine();
  const std::int64_t last_line = Layout().LineCount() - 1;
  switch (key) {
    case Qt::Key_Left:
      if (control) return {PreviousWordStart(text_, caret_), false};
      return {std::max<std::int64_t>(caret_ - 1, 0), false};
    case Qt::Key_Right:
      if (control) return {NextWordStart(text_, caret_), false};
      return {std::min(caret_ + 1, text_.Size()), false};
    case Qt::Key_Home:
      return {control ? 0 : Layout().LineStart(line), false};
    case Qt::Key_End:
      if (control) return {text_.Size(), false};
      // A column past the end of any line asks for the line's last spot. SpotInLine returns a
      // whole Spot, since at a wrap the offset alone does not tell the end of one line from the
      // start of the next.
      return SpotInLine(line, std::numeric_limits<std::int64_t>::max());
    case Qt::Key_Up:
      return SpotInLine(std::max<std::int64_t>(line - 1, 0), wanted_column_);
    case Qt::Key_Down:
      return SpotInLine(std::min(line + 1, last_line), wanted_column_);
    case Qt::Key_PageUp:
      return SpotInLine(std::max<std::int64_t>(line - VisibleLines(), 0), wanted_column_);
    case Qt::Key_PageDown:
      return SpotInLine(std::min(line + VisibleLines(), last_line), wanted_column_);
    default:
      return {caret_, caret_at_line_end_};
  }
}

bool ConsoleView::HandleEditing(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Backspace:
      DeleteAround(-1);
      return true;
    case Qt::Key_Delete:
      DeleteAround(+1);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      InsertTyped(QStringLiteral("\n"));
      return true;
    default:
      break;
  }
  // Control and meta chords are left to the base class even when they carry text. Backspace,
  // delete and return were dealt with above, whatever the modifiers.
  if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return false;
  if (!IsPrintable(event->text())) return false;
  InsertTyped(event->text());
  return true;
}

// Typed and pasted text takes the current insertion colour, as in a rich edit.
void ConsoleView::InsertTyped(const QString& text) {
  QString plain = text;
  // Pairs are folded before single characters are looked at, or "\r\n" would become two line
  // breaks; a lone "\r" becomes one in the loop below.
  plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  scratch_.clear();
  for (const char32_t ch : plain.toUcs4())
    scratch_.push_back({ch == U'\r' ? U'\n' : ch, insert_rgb_});
  ReplaceSelection(scratch_);
}

void ConsoleView::DeleteAround(int direction) {
  if (!HasSelection()) {
    const std::int64_t other = caret_ + direction;
    if (other < 0 || other > text_.Size()) return;
    // Without a selection, the neighbouring character becomes one, so both kinds of deletion go
    // through ReplaceSelection. The check above keeps the anchor within the text: backspace at
    // offset 0 would put it at -1.
    anchor_ = other;
  }
  ReplaceSelection({});
}

void ConsoleView::CopySelection() {
  if (HasSelection()) QGuiApplication::clipboard()->setText(SelectedText());
}

void ConsoleView::SelectAll() {
  // The anchor is set first because an extending MoveCaret moves only the caret's end of the
  // selection.
  anchor_ = 0;
  MoveCaret({text_.Size(), false}, true);
  FollowCaret();
}

void ConsoleView::Paste() {
  const QString text = QGuiApplication::clipboard()->text();
  // Inserting empty text would still replace the selection and so delete it; a clipboard without
  // text leaves it as it is.
  if (!text.isEmpty()) InsertTyped(text);
}

// Grows outwards from the offset in both directions. In "ab cd", offset 2 is the space just after
// "ab" and still selects "ab"; an offset with breaks on both sides selects nothing.
void ConsoleView::SelectWordAt(std::int64_t offset) {
  std::int64_t from = offset;
  while (from > 0 && !IsWordBreak(text_.CharAt(from - 1))) --from;
  std::int64_t to = offset;
  while (to < text_.Size() && !IsWordBreak(text_.CharAt(to))) ++to;
  anchor_ = from;
  MoveCaret({to, false}, true);
}

void ConsoleView::inputMethodEvent(QInputMethodEvent* event) {
  // Only committed text enters the console; text still being composed is not shown.
  if (!event->commitString().isEmpty()) {
    InsertTyped(event->commitString());
    FollowCaret();
  }
  event->accept();
}

void ConsoleView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  MoveCaret(SpotAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
  // The next up or down then starts from the clicked column, not from one remembered earlier.
  wanted_column_ = -1;
  dragging_ = true;
  FollowCaret();
}

void ConsoleView::mouseMoveEvent(QMouseEvent* event) {
  // The button is tested as well as the flag, so a flag left set by a release that never arrived
  // here does not select on a bare move.
  if (!dragging_ || !(event->buttons() & Qt::LeftButton)) return;
  MoveCaret(SpotAt(event->position().toPoint()), true);
  FollowCaret();
}

void ConsoleView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragging_ = false;
}

// This leaves dragging_ unset, and the first click's release has cleared it, so moving the mouse
// before the second release does not disturb the selected word.
void ConsoleView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  SelectWordAt(SpotAt(event->position().toPoint()).offset);
  FollowCaret();
}

}  // namespace relay::console
