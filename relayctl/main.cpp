// relayctl: the relay board from the command line, for scripts, test rigs and
// diagnosis. Reads its arguments, runs one command of the relay_ctl layer and
// prints the result; see --help and relayctl.1.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "os/stop_requests.h"
#include "relayctl/board_line.h"
#include "relayctl/busy_wait.h"
#include "relayctl/command_line.h"
#include "relayctl/exchange.h"
#include "relayctl/outcome.h"
#include "relayctl/output.h"
#include "relayctl/panel_link.h"
#include "relayctl/port_listing.h"
#include "relayctl/timed_switch.h"
#include "serial/last_resort_release.h"
#include "serial/port_diagnosis.h"
#include "serial/port_discovery.h"
#include "share/panel_client.h"

namespace {

using namespace relay::relayctl;
using relay::Frame;
using relay::RelayReport;

// Output goes out at once: a script reading `watch` sees each frame as it comes.
bool Print(const std::string& text) {
  std::cout << text << std::flush;
  return static_cast<bool>(std::cout);
}

Outcome PrintOutcome(const std::string& text) {
  return Print(text) ? Outcome::kDone : Outcome::kOutputFailed;
}

// Why the search lists no port, after "relayctl: ": where it looked, when it
// found none at all (on Windows, where every COM name is probed, when no
// port answers to any); else that none of those it found opens.
std::string NoPortListed(const relay::serial::DiscoveryPlaces& places) {
  const auto there = [](const PortEntry& entry) { return !entry.absent; };
  const auto found =
      static_cast<std::size_t>(std::ranges::count_if(ListPorts(places, true), there));
  if (found == 0) return "no serial ports: " + relay::serial::WhyNoCandidates(places);
  const std::string none = found == 1
                               ? "the one serial port found cannot"
                               : "none of the " + std::to_string(found) + " serial ports found can";
  return none + " be opened now; 'relayctl ports --all' says why";
}

// An empty list is no failure; standard error says why it is empty.
Outcome ListPortsCommand(const Request& request) {
  const relay::serial::DiscoveryPlaces places = PlacesFromEnvironment();
  const std::vector<PortEntry> ports = ListPorts(places, request.all_ports);
  if (ports.empty()) std::cerr << "relayctl: " << NoPortListed(places) << '\n';
  return PrintOutcome(request.json ? PortsJson(ports) : PortsText(ports));
}

// When the search lists nothing, the board a panel of this user's holds and
// shares, when there is one (even unplugged); else the first port probed
// that another program holds: it may be waited for, and is at least
// reported as busy.
std::optional<std::string> FirstBusyPort() {
  if (const std::vector<std::string> shared = relay::share::SharedBoards(); shared.size() == 1)
    return shared[0];
  for (const PortEntry& entry : ListPorts(PlacesFromEnvironment(), true)) {
    if (!entry.busy) continue;
    std::cerr << "relayctl: using " << entry.path
              << ", the first port found, which another "
                 "program holds (choose another with --port)\n";
    return entry.path;
  }
  std::cerr << "relayctl: " << WordsOf(Outcome::kNoPortFound);
  if (const auto places = PlacesFromEnvironment(); relay::serial::CandidatePorts(places).empty())
    std::cerr << ": " << relay::serial::WhyNoCandidates(places) << "; name one with --port\n";
  else
    std::cerr << "; 'relayctl ports --all' says why each one cannot, or name one with --port\n";
  return std::nullopt;
}

// The port named, or the first one the window's search would list.
std::optional<std::string> ChoosePort(const Request& request) {
  if (request.port) return request.port;
  std::vector<PortEntry> ports = ListPorts(PlacesFromEnvironment(), false);
  std::erase_if(ports, [](const PortEntry& port) { return !port.usable; });
  if (ports.empty()) return FirstBusyPort();
  if (ports.size() > 1)
    std::cerr << "relayctl: using " << ports[0].path << ", the first of " << ports.size()
              << " ports found (choose another with --port)\n";
  return ports[0].path;
}

// Why a command was not confirmed, in words after "relayctl: " and `step`.
// A stop's own status takes over; it needs no words.
Outcome NotConfirmed(const Request& request, const std::string& port, const Confirmation& outcome,
                     const std::string& step = {}) {
  if (outcome.result == Outcome::kStopped) return Outcome::kStopped;
  std::cerr << "relayctl: " << step;
  if (outcome.result == Outcome::kNoReply) {
    std::cerr << WordsOf(Outcome::kNoReply) << " on " << port << " within "
              << request.timeout.count() << " ms";
    if (const std::string heard = RelaysInline(outcome.relays); !heard.empty())
      std::cerr << " about every relay asked; it said only " << heard;
  } else if (outcome.result == Outcome::kContradicted) {
    std::cerr << "the board on " << port << " did not do it; its reply says "
              << RelaysInline(outcome.relays);
  } else {
    std::cerr << port << " did not take the command";
  }
  std::cerr << '\n';
  return outcome.result;
}

Outcome ReportConfirmation(const Request& request, const std::string& port,
                           const Confirmation& outcome) {
  if (outcome.result != Outcome::kDone) return NotConfirmed(request, port, outcome);
  const RelayReport& relays = outcome.relays;
  return PrintOutcome(request.json ? RelaysJson(port, relays) : RelaysText(relays));
}

Outcome WatchCommand(const Request& request, BoardLink& line, const std::string& port,
                     const StopRequested& stopped) {
  const WatchLimits limits{request.count, request.seconds};
  const FrameSink print = [&](const Frame& frame, std::chrono::system_clock::time_point arrived) {
    return Print(request.json ? FrameJson(port, frame, arrived) : FrameText(frame, arrived));
  };
  const Outcome end = Watch(line, limits, print, stopped);
  if (end == Outcome::kTooFewFrames)
    std::cerr << "relayctl: fewer than " << *request.count << " frames came from " << port
              << " within " << request.seconds->count() << " s\n";
  if (end == Outcome::kOutputFailed && !stopped())
    std::cerr << "relayctl: " << WordsOf(Outcome::kOutputFailed) << '\n';
  return end;
}

// "on" or "off" alone, for a rig that compares text; JSON as status prints it.
Outcome GetCommand(const Request& request, BoardLink& line, const std::string& port,
                   const StopRequested& stopped) {
  const Confirmation outcome = Confirm(line, GoalOf(request), request.timeout, stopped);
  if (outcome.result != Outcome::kDone || request.json)
    return ReportConfirmation(request, port, outcome);
  const auto state = *outcome.relays[static_cast<std::size_t>(request.relay)];
  return PrintOutcome(state == relay::RelayState::kOn ? "on\n" : "off\n");
}

Outcome TimedCommand(const Request& request, BoardLink& line, const std::string& port,
                     const StopRequested& stopped) {
  const TimedSwitch run = request.command == Command::kPulse ? PulseOf(request) : CycleOf(request);
  const TimedOutcome outcome = RunTimedSwitch(line, run, request.timeout, stopped);
  if (outcome.result == Outcome::kDone) return ReportConfirmation(request, port, outcome.last);
  if (outcome.result != Outcome::kStopped)
    return NotConfirmed(request, port, outcome.last, outcome.step + ": ");
  std::cerr << "relayctl: interrupted at " << outcome.step;
  if (!outcome.restore_note.empty()) std::cerr << "; put back: " << outcome.restore_note;
  std::cerr << '\n';
  return Outcome::kStopped;
}

// The port, opened once no other program holds it or the wait is over.
std::variant<std::unique_ptr<BoardLine>, std::error_code> OpenBoard(const Request& request,
                                                                    const std::string& port,
                                                                    const StopRequested& stopped) {
  std::unique_ptr<BoardLine> line;
  const std::error_code why = RetryWhileBusy(
      [&] {
        auto opened = BoardLine::Open(port, request.baud);
        if (auto* error = std::get_if<std::error_code>(&opened)) return *error;
        line = std::move(std::get<0>(opened));
        return std::error_code();
      },
      request.wait, stopped);
  if (line) return line;
  return why;
}

Outcome CannotOpen(const Request& request, const std::string& port, std::error_code why) {
  std::cerr << "relayctl: " << relay::serial::DiagnoseOpenFailure(port, why);
  if (why == std::errc::device_or_resource_busy) {
    if (request.wait.count() > 0)
      std::cerr << "; still held after " << request.wait.count() << " s";
    std::cerr << " (--wait SECONDS waits for it)";
  }
  std::cerr << '\n';
  return OutcomeOfOpening(why);
}

Outcome RunCommand(const Request& request, BoardLink& line, const std::string& port,
                   const StopRequested& stopped) {
  switch (request.command) {
    case Command::kWatch:
      return WatchCommand(request, line, port, stopped);
    case Command::kGet:
      return GetCommand(request, line, port, stopped);
    case Command::kPulse:
    case Command::kCycle:
      return TimedCommand(request, line, port, stopped);
    default:
      break;
  }
  const Confirmation outcome = Confirm(line, GoalOf(request), request.timeout, stopped);
  return ReportConfirmation(request, port, outcome);
}

// How long a command waits for its turn at a panel that serves others too.
constexpr std::chrono::seconds kLongestTurn{30};
// How long a panel that let its port go may take to release it.
constexpr std::chrono::seconds kPanelRelease{5};

// Through the panel of this user's that holds the port, when one does.
// Nothing when none does, or when it let the port go before the command was
// done (`let_go`): the port is then relayctl's to open. A watch would hold the panel's
// turn for ever, so it never goes through a panel.
std::optional<Outcome> ThroughPanel(const Request& request, const std::string& port,
                                    const StopRequested& stopped, bool& let_go) {
  if (request.command == Command::kWatch) return std::nullopt;
  const auto turn = std::max<std::chrono::milliseconds>(request.wait, kLongestTurn);
  const auto link = PanelLink::Find(port, request.timeout, turn, stopped);
  if (!link) return std::nullopt;
  try {
    return RunCommand(request, *link, port, stopped);
  } catch (const PanelLetGo&) {
    let_go = true;
    return std::nullopt;
  } catch (const PanelBusy&) {
    std::cerr << "relayctl: " << port << ": " << WordsOf(Outcome::kBusy)
              << ": the panel holding it has too many callers waiting\n";
    return Outcome::kBusy;
  } catch (const BoardUnplugged&) {
    std::cerr << "relayctl: " << port
              << ": board unplugged; the panel holding the port waits for it to come back\n";
    return Outcome::kNotSent;
  }
}

Outcome BoardCommand(Request request, const StopRequested& stopped) {
  const std::optional<std::string> port = ChoosePort(request);
  if (!port) return Outcome::kNoPortFound;
  if (stopped()) return Outcome::kStopped;  // before the port is opened
  bool let_go = false;
  if (const auto outcome = ThroughPanel(request, *port, stopped, let_go)) return *outcome;
  if (let_go) request.wait = std::max<std::chrono::seconds>(request.wait, kPanelRelease);
  auto opened = OpenBoard(request, *port, stopped);
  if (const auto* why = std::get_if<std::error_code>(&opened))
    return stopped() ? Outcome::kStopped : CannotOpen(request, *port, *why);
  return RunCommand(request, *std::get<0>(opened), *port, stopped);
}

// Help and the version are only printed: a closed pipe ends them as it ends
// any program. From the port search on, a stop request (SIGPIPE too, when the
// output's reader has gone) is only noted; the command sees it between two
// reads and lets the port go as it always does. `stop_requests` outlives the
// command, so that one coming at its end still sets the exit status.
Outcome Run(const Request& request, std::optional<relay::os::StopRequests>& stop_requests) {
  if (request.command == Command::kHelp) return PrintOutcome(HelpText());
  if (request.command == Command::kVersion) return PrintOutcome("relayctl " RELAYCTL_VERSION "\n");
  const auto& taken = stop_requests.emplace(relay::os::BrokenPipe::kStopRequest);
  relay::serial::ReleaseRememberedPortAsLastResort();
  const StopRequested stopped = [&taken] { return taken.Requested(); };
  if (request.command == Command::kPorts) return ListPortsCommand(request);
  return BoardCommand(request, stopped);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const char* wait = std::getenv("RELAYCTL_WAIT");
  const auto parsed = ParseCommandLine(
      args, wait != nullptr ? std::optional<std::string_view>(wait) : std::nullopt);
  if (const auto* error = std::get_if<UsageError>(&parsed)) {
    std::cerr << "relayctl: " << error->message << "\nTry 'relayctl --help'.\n";
    return ExitStatusOf(Outcome::kBadArguments, 0);
  }
  std::optional<relay::os::StopRequests> stop_requests;
  Outcome outcome = Outcome::kUnexpected;
  try {
    outcome = Run(std::get<Request>(parsed), stop_requests);
  } catch (const std::exception& error) {
    std::cerr << "relayctl: " << error.what() << '\n';
  }
  // The port has been let go by now, however the command ended.
  return ExitStatusOf(outcome, stop_requests ? stop_requests->Signal() : 0);
}
