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

#include "window/qt/accessible_controls.h"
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
  setWindowIcon(QIcon(":/icons/usb-trident.svg"));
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

// Each handler runs through the core's guard where Qt calls it, so that no
// exception unwinds through Qt.
void TForm1::ConnectHandlers() {
  const auto guarded = [this](void (TForm1::*handler)()) {
    return [this, handler] { core_->Run([this, handler] { (this->*handler)(); }); };
  };
  connect(br1, &QPushButton::clicked, this, guarded(&TForm1::br1Click));
  connect(br2, &QPushButton::clicked, this, guarded(&TForm1::br2Click));
  connect(br3, &QPushButton::clicked, this, guarded(&TForm1::br3Click));
  connect(br4, &QPushButton::clicked, this, guarded(&TForm1::br4Click));
  connect(Button17, &QPushButton::clicked, this, guarded(&TForm1::Button17Click));
  connect(Button18, &QPushButton::clicked, this, guarded(&TForm1::Button18Click));
  connect(sButton1, &QPushButton::clicked, this, guarded(&TForm1::sButton1Click));
  connect(Button1, &QPushButton::clicked, this, guarded(&TForm1::Button1Click));
  connect(sButton3, &QPushButton::clicked, this, guarded(&TForm1::sButton3Click));
  connect(sButton4, &QPushButton::clicked, this, guarded(&TForm1::sButton4Click));
  connect(sButton5, &QPushButton::clicked, this, guarded(&TForm1::sButton5Click));
  connect(sButton2, &QPushButton::clicked, this, guarded(&TForm1::sButton2Click));
  connect(botao1, &QPushButton::clicked, this, guarded(&TForm1::botao1Click));
  connect(botao2, &QPushButton::clicked, this, guarded(&TForm1::botao2Click));
  // Only the operator's picks and typing are change events; the search sets
  // the lists' texts without them.
  const auto port_change = [this](const QString& text) {
    core_->Run([this, &text] { sComboBox1Change(text); });
  };
  const auto baud_change = [this](const QString& text) {
    core_->Run([this, &text] { sComboBox2Change(text); });
  };
  connect(sComboBox1, &QComboBox::textActivated, this, port_change);
  connect(sComboBox1->lineEdit(), &QLineEdit::textEdited, this, port_change);
  connect(sComboBox2, &QComboBox::textActivated, this, baud_change);
  connect(sComboBox2->lineEdit(), &QLineEdit::textEdited, this, baud_change);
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
  core_->Run([this] { FormClose(); });
  QWidget::closeEvent(event);
}

void TForm1::br1Click() { core_->br1Click(); }
void TForm1::br2Click() { core_->br2Click(); }
void TForm1::br3Click() { core_->br3Click(); }
void TForm1::br4Click() { core_->br4Click(); }
void TForm1::Button17Click() { core_->Button17Click(); }
void TForm1::Button18Click() { core_->Button18Click(); }
void TForm1::sButton1Click() { core_->sButton1Click(); }
void TForm1::Button1Click() { core_->Button1Click(); }
void TForm1::botao1Click() { core_->botao1Click(); }
void TForm1::botao2Click() { core_->botao2Click(); }
void TForm1::sButton3Click() { core_->sButton3Click(); }
void TForm1::sButton2Click() { core_->sButton2Click(); }
void TForm1::sButton4Click() { core_->sButton4Click(); }
void TForm1::sButton5Click() { core_->sButton5Click(); }
void TForm1::sComboBox1Change(const QString& text) { core_->sComboBox1Change(text.toStdString()); }
void TForm1::sComboBox2Change(const QString& text) { core_->sComboBox2Change(text.toStdString()); }
void TForm1::FormCreate() {}
void TForm1::FormClose() { core_->FormClose(); }

QPushButton* TForm1::Button(panel::Control control) const {
  using panel::Control;
  switch (control) {
    case Control::kSearch:
      return sButton3;
    case Control::kOpen:
      return sButton4;
    case Control::kClose:
      return sButton5;
    case Control::kStatus:
      return sButton1;
    case Control::kAllOn:
      return Button17;
    case Control::kAllOff:
      return Button18;
    case Control::kClear:
      return Button1;
    case Control::kProbe:
      return sButton2;
    case Control::kTestByte:
      return botao1;
    case Control::kTestLine:
      return botao2;
  }
  throw std::out_of_range("no such control");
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
