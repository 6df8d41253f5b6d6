#pragma once

// The port list's items. Each shows a device's path and, in the drop-down,
// what the device is ("/dev/ttyUSB0 — FTDI FT232R USB UART, serial A50285BI");
// picking one puts the path alone in the edit field, so the list's text is
// still the device to open.

#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <string>

namespace relay::window {

namespace port_list {

// Beside its text (the path as shown, any bytes that are not UTF-8
// replaced), an item keeps the device's exact bytes, which are what opens
// it, and what the port is.
inline constexpr int kDeviceRole = Qt::UserRole;
inline constexpr int kDescriptionRole = Qt::UserRole + 1;

// Gives `list` the drop-down lines and the edit field described below.
void SetUp(QComboBox& list);

// Appends the port `device`; `description` is empty when nothing is known.
void AddPort(QComboBox& list, const std::string& device, const std::string& description);

// Widens the drop-down to its longest line, up to the window's right edge;
// never narrower than the list. For after the items are added.
void FitDropDown(QComboBox& list);

// A drop-down line in `width` pixels: the path, then " — " and the
// description. When that does not fit, the description gives way first,
// down to a quarter of the line; then the path is elided in its middle, so
// that both the folder it starts with and the device's own name stay in
// sight.
QString DropDownLine(const QString& path, const QString& description, const QFontMetrics& metrics,
                     int width);

// Draws each drop-down line as DropDownLine says, in the width the line has.
class PortItemDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Lines ask for no width of their own: a list view makes its items as wide
  // as the widest one asks, and what lies beyond the drop-down's edge would
  // be cut off unseen. Each takes the drop-down's width and fits into it.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The room the whole line of `index` takes, untouched.
  QSize WholeLineSize(const QStyleOptionViewItem& option, const QModelIndex& index) const;
  // The text drawn for `index` in `option`'s rectangle.
  QString LineFor(const QStyleOptionViewItem& option, const QModelIndex& index) const;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

 private:
  QString FitLine(const QStyleOptionViewItem& initialised, const QModelIndex& index) const;
};

// Shows a line edit's text elided in its middle when it does not fit and
// the operator is not editing it. Left alone, a line edit shows the end of a
// long path and cuts off its start. Editing begins with a key or a click in
// the field and ends when the field loses focus or the list's item changes.
class MiddleElidedText : public QObject {
  Q_OBJECT
 public:
  // Watches `edit` and lives as long as it does.
  explicit MiddleElidedText(QLineEdit& edit);

  // The text drawn in the field now: elided, or the field's own text.
  QString ShownText() const;
  void StopEditing() { SetEditing(false); }

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool Eliding() const;
  QRect TextRect() const;
  void Paint();
  void SetEditing(bool editing);

  QLineEdit& edit_;
  bool editing_ = false;
};

}  // namespace port_list

}  // namespace relay::window
