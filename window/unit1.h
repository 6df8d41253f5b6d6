#pragma once

#include <QWidget>
#include <array>
#include <memory>

#include "protocol/command_set.h"
#include "protocol/relay_panel.h"
#include "protocol/reply_recognizer.h"
#include "serial/port_connection.h"
#include "serial/port_discovery.h"
#include "serial/port_selection.h"
#include "ui_unit1.h"
#include "window/qt_hand_off.h"
#include "window/relay_slot_widgets.h"

// The panel's one window. Its controls come from the form description and
// keep their names as members; the handlers are named after control and event.
//
// The window owns the state of the link, created once and kept until exit:
// the operator's port selection, the connection with its reader, the relay
// display over the buttons and lamps, and the reply recogniser.
class TForm1 : public QWidget, public Ui_TForm1 {
  Q_OBJECT
 public:
  // `places` says where the port search looks and `prober` how it tries a
  // port; tests give folders and probes of their own.
  explicit TForm1(const serial::DiscoveryPlaces& places = serial::SystemDiscoveryPlaces(),
                  serial::PortDiscovery::Prober prober = serial::CanOpenExclusive,
                  QWidget* parent = nullptr);
  ~TForm1() override;

  serial::PortSelection& Selection() { return selection_; }
  serial::PortConnection& Connection() { return connection_; }
  relay::RelayPanel& Panel() { return panel_; }

 public slots:
  void br1Click();
  void br2Click();
  void br3Click();
  void br4Click();
  void Button17Click();
  void Button18Click();
  void sButton1Click();
  void Button1Click();
  void sButton3Click();
  void sButton4Click();
  void sButton5Click();
  void sComboBox1Change(const QString& text);
  void sComboBox2Change(const QString& text);
  void sButton2Click();
  void botao1Click();
  void botao2Click();
  void FormCreate();
  void FormClose();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  bool BuildForm();
  void ConnectHandlers();
  void SetUpWindow();
  void Search();
  int ListPresentPorts();
  void PreselectFirstPort();

  bool centred_ = false;
  // Members below bind to the controls, so the form is built first.
  bool form_built_ = BuildForm();
  serial::PortSelection selection_;
  QtHandOff hand_off_;
  std::array<std::unique_ptr<RelaySlotWidgets>, relay::kRelayCount> relay_slots_;
  relay::RelayPanel panel_;
  relay::ReplyRecognizer recognizer_;
  // Declared after everything its reader's display step uses, so it is
  // destroyed, and its reader stopped, first.
  serial::PortConnection connection_;
  relay::CommandSet commands_;
  serial::PortDiscovery discovery_;
};
