#pragma once

// The form's names stay as its description gives them; what each control is
// and which handler it runs stands in the form's glossary
// (panel/form_handlers.h).

#include <QWidget>
#include <array>
#include <memory>

#include "panel/form_core.h"
#include "panel/form_view.h"
#include "serial/port_discovery.h"
#include "ui_unit1.h"
#include "window/qt/console_menu.h"
#include "window/qt/qt_hand_off.h"
#include "window/qt/relay_slot_widgets.h"

namespace relay::window {

// The panel's one window: a thin view over the form's behaviour (FormCore).
// Its controls come from the form description and keep their names as
// members; each runs its handler in the core through the form's table.
// The controls, built from the form description before anything of TForm1's
// own: its members bind to them.
class BuiltForm : public Ui_TForm1 {
 protected:
  explicit BuiltForm(QWidget* form) { setupUi(form); }
};

class TForm1 : public QWidget, public BuiltForm, public panel::FormView {
  Q_OBJECT
 public:
  // `places` says where the port search looks and `prober` how it tries a
  // port; tests give folders and probes of their own.
  explicit TForm1(
      const relay::serial::DiscoveryPlaces& places = relay::serial::SystemDiscoveryPlaces(),
      relay::serial::PortDiscovery::Prober prober = relay::serial::CanOpenExclusive,
      QWidget* parent = nullptr);
  ~TForm1() override;

  panel::FormCore& Core() { return *core_; }
  relay::serial::PortSelection& Selection() { return core_->Selection(); }
  relay::serial::PortConnection& Connection() { return core_->Connection(); }
  relay::RelayPanel& Panel() { return core_->Panel(); }
  // The controls by role, for readers who do not know the form's names.
  QPushButton* SearchButton() const { return sButton3; }
  QPushButton* OpenButton() const { return sButton4; }
  QPushButton* CloseButton() const { return sButton5; }
  QPushButton* StatusButton() const { return sButton1; }
  QPushButton* AllOnButton() const { return Button17; }
  QPushButton* AllOffButton() const { return Button18; }
  QPushButton* ClearButton() const { return Button1; }
  QPushButton* ProbeButton() const { return sButton2; }
  // Relay 0 to 3.
  QPushButton* RelayButton(int relay) const { return std::array{br1, br2, br3, br4}.at(relay); }
  QFrame* OnLamp(int relay) const { return std::array{P1, P3, P5, P7}.at(relay); }
  QFrame* OffLamp(int relay) const { return std::array{P2, P4, P6, P8}.at(relay); }
  QComboBox* PortList() const { return sComboBox1; }
  QComboBox* BaudList() const { return sComboBox2; }
  relay::console::ConsoleView* Console() const { return RichEdit1; }
  ConsoleMenu& LogMenu() { return *console_menu_; }
  panel::TrafficRecording& Recording() { return core_->Recording(); }

  // The view the core sees.
  void SetEnabled(panel::Control control, bool enabled) override;
  bool Enabled(panel::Control control) const override;
  bool HasFocus(panel::Control control) const override;
  void SetFocus(panel::Control control) override;
  void ClearItems(panel::List list) override;
  void AddItem(panel::List list, const std::string& text) override;
  void AddPort(const panel::PortItem& port) override;
  void FitPortDropDown() override;
  void SetListEnabled(panel::List list, bool enabled) override;
  int ItemCount(panel::List list) const override;
  int CurrentIndex(panel::List list) const override;
  void SelectIndex(panel::List list, int index) override;
  std::string ItemText(panel::List list, int index) const override;
  std::optional<std::string> ItemDevice(int index) const override;
  std::string Text(panel::List list) const override;
  void SetText(panel::List list, const std::string& text) override;
  void SetPortListHint(const std::string& hint) override;
  relay::ConsoleSink& ConsoleOutput() override { return *RichEdit1; }
  void ClearConsole() override;
  std::vector<panel::ConsoleRun> ConsoleRuns() const override;
  std::array<relay::RelaySlot*, relay::kRelayCount> RelaySlots() override;
  relay::serial::HandOff& HandOff() override { return hand_off_; }
  void ShowError(const std::string& text) override;
  std::string HomeFolder() const override;
  std::optional<panel::FileAnswer> AskForFile(const panel::FileQuestion& question) override;
  void Post(std::function<void()> step) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void FindButtons();
  void ConnectHandlers();
  void SetUpWindow();
  QPushButton* Button(panel::Control control) const;
  QComboBox* ListOf(panel::List list) const;

  bool centred_ = false;
  // The form's buttons by id, found under the names the form's table gives.
  std::array<QPushButton*, panel::kButtonCount> buttons_{};
  QtHandOff hand_off_;
  std::array<std::unique_ptr<RelaySlotWidgets>, relay::kRelayCount> relay_slots_;
  std::unique_ptr<panel::FormCore> core_;
  std::unique_ptr<ConsoleMenu> console_menu_;
};

}  // namespace relay::window
