#include "panel/form_core.h"

#include <exception>
#include <iostream>
#include <string_view>
#include <system_error>

#include "panel/error_box_text.h"
#include "panel/open_failure_text.h"
#include "serial/port_description.h"
#include "serial/port_diagnosis.h"

namespace relay::panel {

namespace {

constexpr int kFirstPortItem = 1;  // item 0 is the list's prompt
constexpr int kPreselectedBaud = 7;

// A focused button that is disabled throws the keyboard's focus on to the next
// control that takes it; the operator's place is kept on `to` instead.
class KeepFocus {
 public:
  KeepFocus(FormView& view, Control from, Control to)
      : view_(view), to_(view.HasFocus(from) ? std::optional(to) : std::nullopt) {}
  ~KeepFocus() {
    if (to_ && view_.Enabled(*to_)) view_.SetFocus(*to_);
  }
  KeepFocus(const KeepFocus&) = delete;
  KeepFocus& operator=(const KeepFocus&) = delete;

 private:
  FormView& view_;
  std::optional<Control> to_;
};

// The platform's lists select by index only on a change of index; a list
// already there keeps the text the operator typed.
void SelectIndex(FormView& view, List list, int index) {
  if (view.CurrentIndex(list) != index) view.SelectIndex(list, index);
}

}  // namespace

FormCore::FormCore(FormView& view, const relay::serial::DiscoveryPlaces& places,
                   relay::serial::PortDiscovery::Prober prober)
    : view_(view),
      panel_(view.RelaySlots()),
      recognizer_(panel_, view.ConsoleOutput()),
      recording_(
          [this](std::function<void()> step) {
            view_.Post([this, step = std::move(step)] { Run(step); });
          },
          [this](const std::string& message) { ShowErrorBox(view_, message); }),
      share_({[this](std::function<void()> step) { view_.Post(std::move(step)); },
              [this](std::string_view command) { return IssueShared(command); }}),
      connection_(selection_, view.HandOff(),
                  [this](std::uint8_t byte) {
                    recording_.Received(byte);
                    recognizer_.Feed(byte);
                    share_.Received(byte);
                  }),
      commands_(panel_, view.ConsoleOutput(), sender_),
      discovery_(selection_, places, std::move(prober)),
      log_(view, recording_, [this] { return connection_.PortOpen(); }) {
  // A board that comes back after an unplug is asked for its state, so the
  // lamps show what it really has (all off, after a loss of power). It is
  // shared again under the device it came back as.
  connection_.SetReopenedHandler([this] {
    Run([this] {
      share_.Open(connection_.OpenedDevice());
      sButton1Click();
    });
  });
  connection_.SetByIdFolder(places.by_id_dir);  // empty: known by path only
  FormCore::FormCreate();
}

FormCore::~FormCore() = default;

void FormCore::Run(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    ShowErrorBox(view_, error.what());
  } catch (...) {
    ShowErrorBox(view_, {});
  }
}

void FormCore::br1Click() { commands_.Issue(commands_.RelayCommand(0)); }
void FormCore::br2Click() { commands_.Issue(commands_.RelayCommand(1)); }
void FormCore::br3Click() { commands_.Issue(commands_.RelayCommand(2)); }
void FormCore::br4Click() { commands_.Issue(commands_.RelayCommand(3)); }
void FormCore::Button17Click() { commands_.Issue(relay::commands::kAllOn); }
void FormCore::Button18Click() { commands_.Issue(relay::commands::kAllOff); }
void FormCore::sButton1Click() { commands_.Issue(relay::commands::kStatus); }
void FormCore::Button1Click() { view_.ClearConsole(); }
void FormCore::botao1Click() { commands_.IssueQuiet(relay::commands::kTestByte); }
void FormCore::botao2Click() { commands_.IssueQuiet(relay::commands::kTestLine); }

void FormCore::sButton3Click() { Search(); }

void FormCore::sButton2Click() { discovery_.Probe(); }

// Messages run twice, before and after the probing: handlers whose clicks were
// queued meanwhile run nested here. The search button is disabled by then, so
// none of them can start a second search.
void FormCore::Search() {
  const KeepFocus keep(view_, Control::kSearch, Control::kSearch);
  if (connection_.PortOpen()) sButton5Click();
  view_.SetEnabled(Control::kSearch, false);
  view_.HandOff().ProcessMessages();
  view_.ClearItems(List::kPorts);
  view_.AddItem(List::kPorts, std::string(kPortsPrompt));
  view_.SetListEnabled(List::kPorts, true);
  view_.SetListEnabled(List::kBauds, true);
  discovery_.Reset();
  for (const std::string& candidate : discovery_.Candidates()) {
    selection_.PortName = candidate;
    sButton2Click();
  }
  const int found = ListPresentPorts();
  view_.HandOff().ProcessMessages();
  view_.SetEnabled(Control::kSearch, true);
  PreselectFirstPort();
  if (found > 0) view_.SetEnabled(Control::kOpen, true);
}

int FormCore::ListPresentPorts() {
  const std::vector<std::string> present = discovery_.PresentPorts();
  for (const std::string& port : present) {
    selection_.PortName = port;
    view_.AddPort({port, relay::serial::DescribePort(port, discovery_.Places())});
  }
  view_.FitPortDropDown();
  return static_cast<int>(present.size());
}

// Selecting by index raises no change event, and a list already at the index
// keeps the text it shows; the texts are then copied as the change handlers
// would. With no port listed, item 1 does not exist and the port text empties.
void FormCore::PreselectFirstPort() {
  SelectIndex(view_, List::kPorts, kFirstPortItem);
  SelectIndex(view_, List::kBauds, kPreselectedBaud);
  sComboBox1Change(view_.Text(List::kPorts));
  sComboBox2Change(view_.Text(List::kBauds));
}

// The device name behind the list's text: a listed port's exact bytes when
// the text is its item's, else the text as typed.
std::string FormCore::PortNameFor(const std::string& text) const {
  const int index = view_.CurrentIndex(List::kPorts);
  if (index >= 0 && view_.ItemText(List::kPorts, index) == text)
    if (std::optional<std::string> device = view_.ItemDevice(index)) return *device;
  return text;
}

void FormCore::sButton4Click() {
  // A click on "Fechar Porta" from code: its handler runs even while the
  // button is disabled, and its failure is this handler's.
  if (connection_.PortOpen()) sButton5Click();
  if (!connection_.Connect()) {
    // No box and no console text: the terminal is told why, and the port
    // list's hint says it until an open succeeds.
    const std::error_code why = connection_.LastOpenError();
    std::cerr << "relay-panel: " << OpenFailureLine(selection_.PortName, why) << std::endl;
    view_.SetPortListHint(OpenFailureHint(selection_.PortName, why));
    return;
  }
  view_.SetPortListHint({});
  const KeepFocus keep(view_, Control::kOpen, Control::kClose);
  view_.SetEnabled(Control::kOpen, false);
  view_.SetEnabled(Control::kClose, true);
  share_.Open(connection_.OpenedDevice());
  sButton1Click();
}

// Bytes that came before the close are recorded by the time Disconnect
// returns, so the recording ends complete.
void FormCore::sButton5Click() {
  share_.Close();  // relayctl's callers waiting now open the port themselves
  if (!connection_.Disconnect()) return;
  const KeepFocus keep(view_, Control::kClose, Control::kOpen);
  log_.StopRecording();
  view_.SetEnabled(Control::kOpen, true);
  view_.SetEnabled(Control::kClose, false);
}

void FormCore::sComboBox1Change(const std::string& text) {
  selection_.PortName = PortNameFor(text);
}
void FormCore::sComboBox2Change(const std::string& text) { selection_.BaudText = text; }

void FormCore::FormCreate() {}

// A recording that cannot be finished is told to the terminal, not in a box:
// the window is going.
void FormCore::FormClose() {
  share_.Close();
  connection_.ReleaseOnExit();
  if (const std::string failure = recording_.Stop(); !failure.empty())
    std::cerr << "relay-panel: " << failure << std::endl;
}

// A command relayctl asked for takes the road of a click, on this thread.
relay::share::IssueResult FormCore::IssueShared(std::string_view command) {
  if (!connection_.PortOpen()) return relay::share::IssueResult::kClosed;
  if (connection_.Lost()) return relay::share::IssueResult::kUnplugged;
  Run([&] { commands_.Issue(command); });
  return relay::share::IssueResult::kSent;
}

}  // namespace relay::panel
