/*
 * Shows serial ports in a combo box whose lines and edit field shorten long texts instead of
 * cutting them off. SetUp installs the delegate and the field's event filter, AddPort stores each
 * port's path, bytes and description, and FitDropDown then measures the whole lines to widen the
 * drop-down. When a line is drawn, the delegate joins path and description and fits them to the
 * width it has. The event filter paints the field itself while its text is too long and not being
 * edited.
 */
#include "window/qt/port_list_items.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>

namespace relay::window {

namespace port_list {
namespace {

const QString kSeparator = QStringLiteral(" \u2014 ");
// A line edit keeps this many pixels free on each side of its text.
constexpr int kEditTextMargin = 2;

QString WholeLine(const QString& path, const QString& description) {
  return description.isEmpty() ? path : path + kSeparator + description;
}

// A style option may come without a widget; the application's style then serves.
const QStyle& StyleOf(const QWidget* widget) {
  return widget != nullptr ? *widget->style() : *QApplication::style();
}

// What a line edit passes its style to draw its panel: the same here, so
// that an elided text sits on the field exactly as the field's own does.
QStyleOptionFrame PanelOption(const QLineEdit& edit) {
  QStyleOptionFrame panel;
  panel.initFrom(&edit);
  panel.rect = edit.rect();
  panel.lineWidth =
      edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, &edit) : 0;
  panel.midLineWidth = 0;
  panel.state |= QStyle::State_Sunken;
  if (edit.isReadOnly()) panel.state |= QStyle::State_ReadOnly;
  panel.features = QStyleOptionFrame::None;
  return panel;
}

}  // namespace

void SetUp(QComboBox& list) {
  // The combo box does not take ownership of a delegate, so the list is made its parent to have it
  // deleted.
  list.setItemDelegate(new PortItemDelegate(&list));
  // A list that is not editable has no line edit and gets the drop-down lines alone.
  if (QLineEdit* edit = list.lineEdit()) {
    auto* elision = new MiddleElidedText(*edit);
    // The list changes the text when the operator picks or steps to an item:
    // that text is shown whole again, or elided.
    QObject::connect(&list, &QComboBox::currentIndexChanged, elision,
                     &MiddleElidedText::StopEditing);
    // Also sent when the operator picks the item that is already current, where the index does not
    // change.
    QObject::connect(&list, &QComboBox::activated, elision, &MiddleElidedText::StopEditing);
  }
}

void AddPort(QComboBox& list, const std::string& device, const std::string& description) {
  const QString path = QString::fromUtf8(device);
  const QString described = QString::fromUtf8(description);
  // addItem keeps its second argument under Qt::UserRole, which is kDeviceRole.
  list.addItem(path, QByteArray::fromStdString(device));
  const int index = list.count() - 1;
  list.setItemData(index, described, kDescriptionRole);
  // The whole line, for when the drop-down had to shorten it.
  list.setItemData(index, WholeLine(path, described), Qt::ToolTipRole);
}

void FitDropDown(QComboBox& list) {
  QAbstractItemView& view = *list.view();
  QStyleOptionViewItem option;
  option.initFrom(&view);
  option.widget = &view;
  const auto* delegate = qobject_cast<const PortItemDelegate*>(view.itemDelegate());
  // Needs the delegate from SetUp; with another one the drop-down keeps its width.
  if (delegate == nullptr) return;
  int widest = 0;
  for (int row = 0; row < list.count(); ++row) {
    const QModelIndex index = list.model()->index(row, list.modelColumn());
    // sizeHint reports a width of 0 on purpose, so the whole line is measured instead.
    widest = std::max(widest, delegate->WholeLineSize(option, index).width());
  }
  int width = widest + 2 * view.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &view);
  // The scroll bar takes its room from the lines once there are more than fit at once.
  if (list.count() > list.maxVisibleItems()) width += view.verticalScrollBar()->sizeHint().width();
  const int room = list.window()->width() - list.mapTo(list.window(), QPoint(0, 0)).x();
  // With 500 pixels wanted, a list 200 wide and 380 left to the window's edge, the view gets 380;
  // with only 150 left it still gets the list's 200.
  view.setMinimumWidth(std::max(list.width(), std::min(width, room)));
}

QString DropDownLine(const QString& path, const QString& description, const QFontMetrics& metrics,
                     int width) {
  const QString whole = WholeLine(path, description);
  if (metrics.horizontalAdvance(whole) <= width) return whole;
  if (description.isEmpty()) return metrics.elidedText(path, Qt::ElideMiddle, width);
  const int separator = metrics.horizontalAdvance(kSeparator);
  // In 400 pixels with a separator of 20, a description of 300 is promised 100, so a path of 500
  // is elided to at most 280. A path of 150 stays whole and leaves the description 230.
  const int description_share = std::min(metrics.horizontalAdvance(description), width / 4);
  const int path_room =
      std::min(metrics.horizontalAdvance(path), std::max(width - separator - description_share, 0));
  const QString shown_path = metrics.elidedText(path, Qt::ElideMiddle, path_room);
  // Measured from the path as shown: an elided text can come out narrower than its room, and the
  // description gets what is left over.
  const int description_room = width - metrics.horizontalAdvance(shown_path) - separator;
  return shown_path + kSeparator +
         metrics.elidedText(description, Qt::ElideRight, std::max(description_room, 0));
}

QSize PortItemDelegate::sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  return {0, WholeLineSize(option, index).height()};
}

QSize PortItemDelegate::WholeLineSize(const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
  QStyleOptionViewItem whole = option;
  // The base class's version is named outright: this class's override would shorten the text, and
  // the width measured would be that of the shortened line.
  QStyledItemDelegate::initStyleOption(&whole, index);
  whole.text = WholeLine(whole.text, index.data(kDescriptionRole).toString());
  return StyleOf(whole.widget)
      .sizeFromContents(QStyle::CT_ItemViewItem, &whole, QSize(), whole.widget);
}

QString PortItemDelegate::LineFor(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
  QStyleOptionViewItem line = option;
  // Goes through the same override as the drawing, so both give the same text.
  initStyleOption(&line, index);
  return line.text;
}

void PortItemDelegate::initStyleOption(QStyleOptionViewItem* option,
                                       const QModelIndex& index) const {
  // Must come first: it fills in the path and the font metrics that FitLine reads.
  QStyledItemDelegate::initStyleOption(option, index);
  option->text = FitLine(*option, index);
}

// The lines have no icon or check box: the text has the item's whole width
// but for the margin the style keeps on each side of it. (The style's own
// text rectangle is only as wide as the text it is given.)
QString PortItemDelegate::FitLine(const QStyleOptionViewItem& initialised,
                                  const QModelIndex& index) const {
  const QStyle& style = StyleOf(initialised.widget);
  const int margin =
      style.pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, initialised.widget) + 1;
  return DropDownLine(initialised.text, index.data(kDescriptionRole).toString(),
                      initialised.fontMetrics, initialised.rect.width() - 2 * margin);
}

MiddleElidedText::MiddleElidedText(QLineEdit& edit) : QObject(&edit), edit_(edit) {
  edit_.installEventFilter(this);
}

QString MiddleElidedText::ShownText() const {
  if (!Eliding()) return edit_.text();
  return edit_.fontMetrics().elidedText(edit_.text(), Qt::ElideMiddle, TextRect().width());
}

bool MiddleElidedText::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &edit_) return false;
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::InputMethod:
      // The event is only noted here; false is returned below, so the field still handles it.
      SetEditing(true);
      break;
    case QEvent::FocusOut:
      // The field therefore comes back elided when focus returns with Tab, until a key or click.
      SetEditing(false);
      break;
    case QEvent::Paint:
      if (Eliding()) {
        Paint();
        // Keeps the event from the field, which would otherwise paint its own text over this one.
        return true;
      }
      break;
    default:
      break;
  }
  return false;
}

bool MiddleElidedText::Eliding() const {
  // Both are needed: focus alone does not count as editing, and the flag can be set while the
  // field has no focus.
  if (editing_ && edit_.hasFocus()) return false;
  return edit_.fontMetrics().horizontalAdvance(edit_.text()) > TextRect().width();
}

// The field's contents as the style lays them out, less its text margins and the pixels a line
// edit keeps free. Eliding, ShownText and Paint share it, so the text is measured and drawn in the
// same width.
QRect MiddleElidedText::TextRect() const {
  const QStyleOptionFrame panel = PanelOption(edit_);
  return edit_.style()
      ->subElementRect(QStyle::SE_LineEditContents, &panel, &edit_)
      .marginsRemoved(edit_.textMargins())
      .adjusted(kEditTextMargin, 0, -kEditTextMargin, 0);
}

void MiddleElidedText::Paint() {
  // Painting on the field is allowed here because this runs while its paint event is being
  // filtered.
  QPainter painter(&edit_);
  const QStyleOptionFrame panel = PanelOption(edit_);
  edit_.style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, &edit_);
  painter.setPen(edit_.palette().color(QPalette::Text));
  painter.drawText(TextRect(), Qt::AlignLeft | Qt::AlignVCenter, ShownText());
}

void MiddleElidedText::SetEditing(bool editing) {
  if (editing_ == editing) return;
  editing_ = editing;
  // The flag decides whether the text is elided, so a change of it needs a repaint.
  edit_.update();
}

}  // namespace port_list

}  // namespace relay::window
