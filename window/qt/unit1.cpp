#include "window/qt/unit1.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QLineEdit>
#include <QMetaObject>
#include <QScreen>
#include <iostream>
#include <stdexcept>

#include "window/qt/accessible_controls.h"
#include "window/qt/after_first_frame.h"
#include "window/qt/error_box.h"
#include "window/qt/port_list_items.h"

namespace relay::window {

namespace {

// Given at construction: flags changed on a built window re-create it, and
// under the application's style sheet its controls then lose their fonts.
constexpr Qt::WindowFlags kWindowFlags = Qt::Window | Qt::WindowTitleHint |
                                         Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                         Qt::WindowCloseButtonHint;

}  // namespace

TForm1::TForm1(const relay::serial::DiscoveryPlaces& places,
               relay::serial::PortDiscovery::Prober prober, QWidget* parent)
    : QWidget(parent, kWindowFlags),
      BuiltForm(this),
      relay_slots_{std::make_unique<RelaySlotWidgets>(0, br1, P1, P2),
                   std::make_unique<RelaySlotWidgets>(1, br2, P3, P4),
                   std::make_unique<RelaySlotWidgets>(2, br3, P5, P6),
                   std::make_unique<RelaySlotWidgets>(3, br4, P7, P8)} {
  FindButtons();
  SetUpWindow();
  port_list::SetUp(*sComboBox1);
  core_ = std::make_unique<panel::FormCore>(*this, places, std::move(prober));
  console_menu_ = std::make_unique<ConsoleMenu>(*this, *RichEdit1, *core_);
  ConnectHandlers();
  for (const auto& relay : relay_slots_) relay->Apply();  // shown in shape from the start
}

TForm1::~TForm1() = default;

void TForm1::SetUpWindow() {
  setFixedSize(628, 258);
  // Drawing the icon loads the SVG module; only the window manager shows it.
  AfterFirstFrame(*this, [this] { setWindowIcon(QIcon(":/icons/usb-trident.svg")); });
  // The lamps that start hidden; a form description cannot say "hidden" for
  // a child widget, since every child is shown with its parent.
  for (QWidget* hidden :
       {static_cast<QWidget*>(botao1), static_cast<QWidget*>(botao2),
        static_cast<QWidget*>(sButton2), static_cast<QWidget*>(P1), static_cast<QWidget*>(P3),
        static_cast<QWidget*>(P5), static_cast<QWidget*>(P7)})
    hidden->setVisible(false);
  // Both lists start with no item selected and show their prompt instead.
  sComboBox1->setCurrentIndex(-1);
  sComboBox1->setEditText("Portas COM:");
  sComboBox2->setCurrentIndex(-1);
  sComboBox2->setEditText("Baud Rate (bps)");
  // Under the application's style sheet a list's edit field and drop-down
  // take the application's font instead of the list's; hand it on explicitly.
  for (QComboBox* list : {sComboBox1, sComboBox2}) {
    list->lineEdit()->setFont(list->font());
    list->view()->setFont(list->font());
  }
  NameControlsForScreenReaders(*this);
  PressButtonsWithEnter(*this);
  sButton3->setFocus();
}

// The controls of the form's table, under the names it gives them.
void TForm1::FindButtons() {
  for (const panel::ButtonHandler& entry : panel::ButtonHandlers()) {
    const QString name = QString::fromUtf8(entry.name.data(), std::ssize(entry.name));
    auto* button = findChild<QPushButton*>(name);
    if (button == nullptr) throw std::logic_error("the form has no button " + name.toStdString());
    buttons_[panel::IndexOf(entry.control)] = button;
  }
}

// Every click and change runs its handler through the table, which guards
// it: no exception unwinds through Qt.
void TForm1::ConnectHandlers() {
  for (const panel::ButtonHandler& entry : panel::ButtonHandlers()) {
    connect(Button(entry.control), &QPushButton::clicked, this,
            [this, control = entry.control] { panel::Click(*core_, control); });
  }
  // Only the operator's picks and typing are change events; the search sets
  // the lists' texts without them.
  for (const panel::ListHandler& entry : panel::ListHandlers()) {
    const auto changed = [this, list = entry.list](const QString& text) {
      panel::Change(*core_, list, text.toStdString());
    };
    connect(ListOf(entry.list), &QComboBox::textActivated, this, changed);
    connect(ListOf(entry.list)->lineEdit(), &QLineEdit::textEdited, this, changed);
  }
}

// Centred when first shown only: a restore from the taskbar must leave the
// window where the operator put it.
void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (std::exchange(centred_, true)) return;
  if (QScreen* screen = this->screen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
  }
}

void TForm1::closeEvent(QCloseEvent* event) {
  core_->Run([this] { core_->FormClose(); });
  QWidget::closeEvent(event);
}

QPushButton* TForm1::Button(panel::Control control) const {
  return buttons_.at(panel::IndexOf(control));
}

QComboBox* TForm1::ListOf(panel::List list) const {
  return list == panel::List::kPorts ? sComboBox1 : sComboBox2;
}

void TForm1::SetEnabled(panel::Control control, bool enabled) {
  Button(control)->setEnabled(enabled);
}
bool TForm1::Enabled(panel::Control control) const { return Button(control)->isEnabled(); }
bool TForm1::HasFocus(panel::Control control) const { return Button(control)->hasFocus(); }
void TForm1::SetFocus(panel::Control control) { Button(control)->setFocus(); }

void TForm1::ClearItems(panel::List list) { ListOf(list)->clear(); }
void TForm1::AddItem(panel::List list, const std::string& text) {
  ListOf(list)->addItem(QString::fromStdString(text));
}
void TForm1::AddPort(const panel::PortItem& port) {
  port_list::AddPort(*sComboBox1, port.device, port.description);
}
void TForm1::FitPortDropDown() { port_list::FitDropDown(*sComboBox1); }
void TForm1::SetListEnabled(panel::List list, bool enabled) { ListOf(list)->setEnabled(enabled); }
int TForm1::ItemCount(panel::List list) const { return ListOf(list)->count(); }
int TForm1::CurrentIndex(panel::List list) const { return ListOf(list)->currentIndex(); }
void TForm1::SelectIndex(panel::List list, int index) { ListOf(list)->setCurrentIndex(index); }
std::string TForm1::ItemText(panel::List list, int index) const {
  return ListOf(list)->itemText(index).toStdString();
}
std::optional<std::string> TForm1::ItemDevice(int index) const {
  const QVariant bytes = sComboBox1->itemData(index, port_list::kDeviceRole);
  if (index < 0 || !bytes.isValid()) return std::nullopt;
  return bytes.toByteArray().toStdString();
}
std::string TForm1::Text(panel::List list) const {
  return ListOf(list)->currentText().toStdString();
}
void TForm1::SetText(panel::List list, const std::string& text) {
  ListOf(list)->setEditText(QString::fromStdString(text));
}
// The edit field has the focus, so a screen reader hears the hint from it.
void TForm1::SetPortListHint(const std::string& hint) {
  const QString text = QString::fromStdString(hint);
  sComboBox1->setToolTip(text);
  sComboBox1->lineEdit()->setAccessibleDescription(text);
}

void TForm1::ClearConsole() { RichEdit1->Clear(); }
std::vector<panel::ConsoleRun> TForm1::ConsoleRuns() const {
  std::vector<panel::ConsoleRun> runs;
  for (const auto& [text, rgb] : RichEdit1->Runs())
    runs.push_back({text.toStdString(), static_cast<std::uint32_t>(rgb)});
  return runs;
}
std::array<relay::RelaySlot*, relay::kRelayCount> TForm1::RelaySlots() {
  return {relay_slots_[0].get(), relay_slots_[1].get(), relay_slots_[2].get(),
          relay_slots_[3].get()};
}

// Messages come as the system wrote them, in the terminal's encoding.
void TForm1::ShowError(const std::string& text) {
  ShowErrorBox(QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())), this);
}
std::string TForm1::HomeFolder() const { return QDir::homePath().toStdString(); }
std::optional<panel::FileAnswer> TForm1::AskForFile(const panel::FileQuestion& question) {
  return console_menu_->Ask(question);
}
// Tied to the window: a step still queued when it goes is dropped with it.
void TForm1::Post(std::function<void()> step) {
  QMetaObject::invokeMethod(this, std::move(step), Qt::QueuedConnection);
}

}  // namespace relay::window
