#include "window/unit1.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QLineEdit>
#include <QScreen>
#include <iostream>

#include "serial/port_description.h"
#include "serial/port_diagnosis.h"
#include "window/accessible_controls.h"
#include "window/error_box.h"
#include "window/handler_guard.h"
#include "window/port_list_items.h"

namespace relay::window {

namespace {

// Given at construction: flags changed on a built window re-create it, and
// under the application's style sheet its controls then lose their fonts.
constexpr Qt::WindowFlags kWindowFlags = Qt::Window | Qt::WindowTitleHint |
                                         Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                         Qt::WindowCloseButtonHint;

// The platform's lists select by index only on a change of index; Qt's would
// also rewrite the text the operator typed.
void SelectIndex(QComboBox* list, int index) {
  if (list->currentIndex() != index) list->setCurrentIndex(index);
}

// A focused button that is disabled throws the keyboard's focus on to the next
// control that takes it; the operator's place is kept on `to` instead.
class KeepFocus {
 public:
  KeepFocus(QWidget* from, QWidget* to) : to_(from->hasFocus() ? to : nullptr) {}
  ~KeepFocus() {
    if (to_ != nullptr && to_->isEnabled()) to_->setFocus();
  }
  KeepFocus(const KeepFocus&) = delete;
  KeepFocus& operator=(const KeepFocus&) = delete;

 private:
  QWidget* to_;
};

}  // namespace

TForm1::TForm1(const serial::DiscoveryPlaces& places, serial::PortDiscovery::Prober prober,
               QWidget* parent)
    : QWidget(parent, kWindowFlags),
      BuiltForm(this),
      relay_slots_{std::make_unique<RelaySlotWidgets>(0, br1, P1, P2),
                   std::make_unique<RelaySlotWidgets>(1, br2, P3, P4),
                   std::make_unique<RelaySlotWidgets>(2, br3, P5, P6),
                   std::make_unique<RelaySlotWidgets>(3, br4, P7, P8)},
      panel_({relay_slots_[0].get(), relay_slots_[1].get(), relay_slots_[2].get(),
              relay_slots_[3].get()}),
      recognizer_(panel_, *RichEdit1),
      recording_(*this, [this](const QString& message) { ShowErrorBox(message, this); }),
      connection_(selection_, hand_off_,
                  [this](std::uint8_t byte) {
                    recording_.Received(byte);
                    recognizer_.Feed(byte);
                  }),
      commands_(panel_, *RichEdit1, sender_),
      discovery_(selection_, places, std::move(prober)),
      console_menu_(
          *this, *RichEdit1, recording_, [this] { Button1Click(); },
          [this] { return connection_.PortOpen(); }) {
  SetUpWindow();
  port_list::SetUp(*sComboBox1);
  ConnectHandlers();
  // A board that comes back after an unplug is asked for its state, so the
  // lamps show what it really has (all off, after a loss of power).
  connection_.SetReopenedHandler([this] { RunHandler([this] { sButton1Click(); }); });
  connection_.SetByIdFolder(places.by_id_dir);  // empty: known by path only
  FormCreate();
  for (const auto& relay : relay_slots_) relay->Apply();  // shown in shape from the start
}

// Members are destroyed before the QWidget base deletes its children, so the slots go while the
// widgets they point to still exist.
TForm1::~TForm1() = default;

// Besides the four on lamps, the buttons behind kProbe, kTestByte and kTestLine are hidden here;
// they are still connected like the others.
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
  // Written after the index is set, since deselecting an item empties the edit field. The prompt
  // is ordinary edit text: Text() returns it until something replaces it.
  sComboBox1->setEditText("Portas COM:");
  sComboBox2->setCurrentIndex(-1);
  sComboBox2->setEditText("Baud Rate (bps)");
  // Under the application's style sheet a list's edit field and drop-down
  // take the application's font instead of the list's; hand it on explicitly.
  for (QComboBox* list : {sComboBox1, sComboBox2}) {
    // lineEdit() is null on a list that is not editable, so both lists must stay editable;
    // ConnectHandlers relies on it too.
    list->lineEdit()->setFont(list->font());
    list->view()->setFont(list->font());
  }
  NameControlsForScreenReaders(*this);
  PressButtonsWithEnter(*this);
  // The window is not shown yet; Qt remembers the choice and gives the search button the focus
  // once the window is active.
  sButton3->setFocus();
}

// Each handler is guarded where Qt calls it, so that no exception unwinds
// through Qt (see RunHandler).
void TForm1::ConnectHandlers() {
  connect(br1, &QPushButton::clicked, this, Guarded(this, &TForm1::br1Click));
  connect(br2, &QPushButton::clicked, this, Guarded(this, &TForm1::br2Click));
  connect(br3, &QPushButton::clicked, this, Guarded(this, &TForm1::br3Click));
  connect(br4, &QPushButton::clicked, this, Guarded(this, &TForm1::br4Click));
  connect(Button17, &QPushButton::clicked, this, Guarded(this, &TForm1::Button17Click));
  connect(Button18, &QPushButton::clicked, this, Guarded(this, &TForm1::Button18Click));
  connect(sButton1, &QPushButton::clicked, this, Guarded(this, &TForm1::sButton1Click));
  connect(Button1, &QPushButton::clicked, this, Guarded(this, &TForm1::Button1Click));
  connect(sButton3, &QPushButton::clicked, this, Guarded(this, &TForm1::sButton3Click));
  connect(sButton4, &QPushButton::clicked, this, Guarded(this, &TForm1::sButton4Click));
  connect(sButton5, &QPushButton::clicked, this, Guarded(this, &TForm1::sButton5Click));
  connect(sButton2, &QPushButton::clicked, this, Guarded(this, &TForm1::sButton2Click));
  connect(botao1, &QPushButton::clicked, this, Guarded(this, &TForm1::botao1Click));
  connect(botao2, &QPushButton::clicked, this, Guarded(this, &TForm1::botao2Click));
  // Only the operator's picks and typing are change events; the search sets
  // the lists' texts without them.
  const auto port_change = Guarded(this, &TForm1::sComboBox1Change);
  const auto baud_change = Guarded(this, &TForm1::sComboBox2Change);
  connect(sComboBox1, &QComboBox::textActivated, this, port_change);
  connect(sComboBox1->lineEdit(), &QLineEdit::textEdited, this, port_change);
  connect(sComboBox2, &QComboBox::textActivated, this, baud_change);
  connect(sComboBox2->lineEdit(), &QLineEdit::textEdited, this, baud_change);
}

// Centred when first shown only: a restore from the taskbar must leave the
// window where the operator put it.
void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The exchange yields the old value, so the first showing passes with false and later ones
  // return here.
  if (std::exchange(centred_, true)) return;
  if (QScreen* screen = this->screen()) {
    const QRect area = screen->availableGeometry();
    // move() places the frame, so the title bar and borders count in the halves. With an area of
    // 1920 by 1040 at the origin, the centre is (959, 519), and a frame of 628 by 288 goes to
    // (645, 375).
    move(area.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
  }
}

void TForm1::closeEvent(QCloseEvent* event) {
  RunHandler([this] { FormClose(); });
  QWidget::closeEvent(event);
}

void TForm1::br1Click() { commands_.Issue(commands_.RelayCommand(0)); }
void TForm1::br2Click() { commands_.Issue(commands_.RelayCommand(1)); }
void TForm1::br3Click() { commands_.Issue(commands_.RelayCommand(2)); }
void TForm1::br4Click() { commands_.Issue(commands_.RelayCommand(3)); }
void TForm1::Button17Click() { commands_.Issue(relay::commands::kAllOn); }
void TForm1::Button18Click() { commands_.Issue(relay::commands::kAllOff); }
void TForm1::sButton1Click() { commands_.Issue(relay::commands::kStatus); }
void TForm1::Button1Click() { RichEdit1->Clear(); }
void TForm1::botao1Click() { commands_.IssueQuiet(relay::commands::kTestByte); }
void TForm1::botao2Click() { commands_.IssueQuiet(relay::commands::kTestLine); }

void TForm1::sButton3Click() { Search(); }

void TForm1::sButton2Click() { discovery_.Probe(); }

// Messages run twice, before and after the probing: handlers whose clicks were
// queued meanwhile run nested here. The search button is disabled by then, so
// none of them can start a second search.
void TForm1::Search() {
  const KeepFocus keep(sButton3, sButton3);
  if (connection_.PortOpen()) sButton5Click();
  sButton3->setEnabled(false);
  hand_off_.ProcessMessages();
  sComboBox1->clear();
  sComboBox1->addItem("Portas COM:");
  sComboBox1->setEnabled(true);
  sComboBox2->setEnabled(true);
  discovery_.Reset();
  for (const std::string& candidate : discovery_.Candidates()) {
    selection_.PortName = candidate;
    sButton2Click();
  }
  const int found = ListPresentPorts();
  hand_off_.ProcessMessages();
  sButton3->setEnabled(true);
  PreselectFirstPort();
  if (found > 0) sButton4->setEnabled(true);
}

int TForm1::ListPresentPorts() {
  const std::vector<std::string> present = discovery_.PresentPorts();
  for (const std::string& port : present) {
    selection_.PortName = port;
    port_list::AddPort(*sComboBox1, port, serial::DescribePort(port, discovery_.Places()));
  }
  port_list::FitDropDown(*sComboBox1);
  return static_cast<int>(present.size());
}

// Selecting by index raises no change event, and a list already at the index
// keeps the text it shows; the texts are then copied as the change handlers
// would. With no port listed, item 1 does not exist and the port text empties.
void TForm1::PreselectFirstPort() {
  SelectIndex(sComboBox1, 1);
  SelectIndex(sComboBox2, 7);
  sComboBox1Change(sComboBox1->currentText());
  sComboBox2Change(sComboBox2->currentText());
}

// The device name behind the list's text: a listed port's exact bytes when
// the text is its item's, else the text as typed.
std::string TForm1::PortNameFor(const QString& text) const {
  const int index = sComboBox1->currentIndex();
  const QVariant bytes = sComboBox1->itemData(index, port_list::kDeviceRole);
  if (index >= 0 && sComboBox1->itemText(index) == text && bytes.isValid())
    return bytes.toByteArray().toStdString();
  return text.toStdString();
}

void TForm1::sButton4Click() {
  // A click on "Fechar Porta" from code: its handler runs even while the
  // button is disabled, and its failure is this handler's.
  if (connection_.PortOpen()) sButton5Click();
  if (!connection_.Connect()) {
    // The window stays silent; a terminal that started the panel is told why.
    std::cerr << "relay-panel: "
              << serial::DiagnoseOpenFailure(selection_.PortName, connection_.LastOpenError())
              << std::endl;
    return;
  }
  const KeepFocus keep(sButton4, sButton5);
  sButton4->setEnabled(false);
  sButton5->setEnabled(true);
  sButton1Click();
}

// Bytes that came before the close are recorded by the time Disconnect
// returns, so the recording ends complete.
void TForm1::sButton5Click() {
  if (!connection_.Disconnect()) return;
  const KeepFocus keep(sButton5, sButton4);
  console_menu_.StopRecording();
  sButton4->setEnabled(true);
  sButton5->setEnabled(false);
}

void TForm1::sComboBox1Change(const QString& text) { selection_.PortName = PortNameFor(text); }
void TForm1::sComboBox2Change(const QString& text) { selection_.BaudText = text.toStdString(); }

void TForm1::FormCreate() {}

// The window is going, perhaps for a signal that must not wait for anyone:
// a recording that cannot be finished is told to the terminal, not in a box.
void TForm1::FormClose() {
  connection_.ReleaseOnExit();
  if (const QString failure = recording_.Stop(); !failure.isEmpty())
    std::cerr << "relay-panel: " << failure.toStdString() << std::endl;
}

}  // namespace relay::window
