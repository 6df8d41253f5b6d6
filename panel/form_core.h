#pragma once

// The form's behaviour, written once for every window. The handlers keep the
// names the form's description gives them; what each control and handler is
// stands in the form's glossary (panel/form_handlers.h), and the windows run
// them through its table.

#include <functional>
#include <memory>
#include <string>

#include "panel/form_view.h"
#include "panel/log_actions.h"
#include "panel/recording_sender.h"
#include "panel/traffic_recording.h"
#include "protocol/command_set.h"
#include "protocol/relay_panel.h"
#include "protocol/reply_recognizer.h"
#include "serial/port_connection.h"
#include "serial/port_discovery.h"
#include "serial/port_selection.h"
#include "share/board_share.h"

namespace relay::panel {

// The state of the link, created once with the window and kept until exit:
// the operator's port selection, the connection with its reader, the relay
// display over the view's slots, the reply recogniser, and the recording of
// the traffic, which ends whenever the port is closed.
class FormCore {
 public:
  // `places` says where the port search looks and `prober` how it tries a
  // port; tests give folders and probes of their own. The view's controls
  // must exist already.
  FormCore(FormView& view, const relay::serial::DiscoveryPlaces& places,
           relay::serial::PortDiscovery::Prober prober);
  ~FormCore();
  FormCore(const FormCore&) = delete;
  FormCore& operator=(const FormCore&) = delete;

  // Runs one of the handlers and lets no exception out: one that escapes is
  // shown in the error box, and the window goes on. A window calls every
  // handler its toolkit delivers through this. A handler that another calls
  // directly (the open runs the close and the status) runs inside its
  // caller's guard: its failure ends the caller too and is shown once.
  void Run(const std::function<void()>& handler);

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
  void sComboBox1Change(const std::string& text);
  void sComboBox2Change(const std::string& text);
  void sButton2Click();
  void botao1Click();
  void botao2Click();
  // OnCreate's handler, run once the window is built: the form has nothing
  // more to set up then, so it does nothing.
  void FormCreate();
  // The window is going, perhaps for a signal that must not wait for anyone.
  void FormClose();

  relay::serial::PortSelection& Selection() { return selection_; }
  relay::serial::PortConnection& Connection() { return connection_; }
  relay::RelayPanel& Panel() { return panel_; }
  LogActions& Log() { return log_; }
  TrafficRecording& Recording() { return recording_; }
  bool PortOpen() const { return connection_.PortOpen(); }

 private:
  void Search();
  int ListPresentPorts();
  void PreselectFirstPort();
  std::string PortNameFor(const std::string& text) const;
  relay::share::IssueResult IssueShared(std::string_view command);

  FormView& view_;
  relay::serial::PortSelection selection_;
  relay::RelayPanel panel_;
  relay::ReplyRecognizer recognizer_;
  TrafficRecording recording_;
  // The open port shared with relayctl; its display step feeds it, so it
  // outlives the connection.
  relay::share::BoardShare share_;
  // Declared after everything its reader's display step uses, so it is
  // destroyed, and its reader stopped, first.
  relay::serial::PortConnection connection_;
  RecordingSender sender_{connection_, recording_};
  relay::CommandSet commands_;
  relay::serial::PortDiscovery discovery_;
  LogActions log_;
};

}  // namespace relay::panel
