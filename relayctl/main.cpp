// relayctl: the relay board from the command line, for scripts, test rigs and
// diagnosis. Reads its arguments, runs one command of the relay_ctl layer and
// prints the result; see --help and relayctl.1.

#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "relayctl/board_line.h"
#include "relayctl/command_line.h"
#include "relayctl/exchange.h"
#include "relayctl/exit_status.h"
#include "relayctl/output.h"
#include "relayctl/port_listing.h"
#include "relayctl/process_endings.h"
#include "serial/port_diagnosis.h"

namespace {

using namespace relayctl;

bool Stopped() { return StopSignal() != 0; }

// Output goes out at once: a script reading `watch` sees each frame as it comes.
bool Print(const std::string& text) {
  std::cout << text << std::flush;
  return static_cast<bool>(std::cout);
}

int ListPortsCommand(const Request& request) {
  const std::vector<PortEntry> ports = ListPorts(PlacesFromEnvironment(), request.all_ports);
  return Print(request.json ? PortsJson(ports) : PortsText(ports)) ? kExitDone : kExitFailed;
}

// The port named, or the first one the window's search would list.
std::optional<std::string> ChoosePort(const Request& request) {
  if (request.port) return request.port;
  const std::vector<PortEntry> ports = ListPorts(PlacesFromEnvironment(), false);
  if (ports.empty()) {
    std::cerr << "relayctl: no serial port found that can be opened; 'relayctl ports --all' "
                 "says why each one cannot, or name one with --port\n";
    return std::nullopt;
  }
  if (ports.size() > 1)
    std::cerr << "relayctl: using " << ports[0].path << ", the first of " << ports.size()
              << " ports found (choose another with --port)\n";
  return ports[0].path;
}

int ReportConfirmation(const Request& request, const std::string& port,
                       const Confirmation& outcome) {
  using Result = Confirmation::Result;
  switch (outcome.result) {
    case Result::kConfirmed: {
      const RelayReport& relays = outcome.relays;
      return Print(request.json ? RelaysJson(port, relays) : RelaysText(relays)) ? kExitDone
                                                                                 : kExitFailed;
    }
    case Result::kNoReply:
      std::cerr << "relayctl: no reply from the board on " << port << " within "
                << request.timeout.count() << " ms";
      if (const std::string heard = RelaysInline(outcome.relays); !heard.empty())
        std::cerr << " about every relay asked; it said only " << heard;
      std::cerr << '\n';
      return kExitFailed;
    case Result::kContradicted:
      std::cerr << "relayctl: the board on " << port << " did not do it; its reply says "
                << RelaysInline(outcome.relays) << '\n';
      return kExitFailed;
    case Result::kNotSent:
      std::cerr << "relayctl: " << port << " did not take the command\n";
      return kExitFailed;
    case Result::kStopped:
      break;
  }
  return kExitFailed;  // the stop signal's status takes over
}

int WatchCommand(const Request& request, BoardLink& line, const std::string& port) {
  const WatchLimits limits{request.count, request.seconds};
  const FrameSink print = [&](const Frame& frame, std::chrono::system_clock::time_point arrived) {
    return Print(request.json ? FrameJson(port, frame, arrived) : FrameText(frame, arrived));
  };
  switch (Watch(line, limits, print, Stopped)) {
    case WatchEnd::kDone:
      return kExitDone;
    case WatchEnd::kTooFewFrames:
      std::cerr << "relayctl: fewer than " << *request.count << " frames came from " << port
                << " within " << request.seconds->count() << " s\n";
      return kExitFailed;
    case WatchEnd::kOutputFailed:
      if (!Stopped()) std::cerr << "relayctl: cannot write the output\n";
      return kExitFailed;
    case WatchEnd::kStopped:
      break;
  }
  return kExitFailed;  // the stop signal's status takes over
}

int BoardCommand(const Request& request) {
  const std::optional<std::string> port = ChoosePort(request);
  if (!port) return kExitCannotOpen;
  if (Stopped()) return kExitFailed;  // before the port is opened; the signal's status follows
  auto opened = BoardLine::Open(*port, request.baud);
  if (const auto* why = std::get_if<std::error_code>(&opened)) {
    std::cerr << "relayctl: " << serial::DiagnoseOpenFailure(*port, *why) << '\n';
    return kExitCannotOpen;
  }
  BoardLine& line = *std::get<0>(opened);
  if (request.command == Command::kWatch) return WatchCommand(request, line, *port);
  const Confirmation outcome = Confirm(line, GoalOf(request), request.timeout, Stopped);
  return ReportConfirmation(request, *port, outcome);
}

int Run(const Request& request) {
  if (request.command == Command::kHelp) return Print(HelpText()) ? kExitDone : kExitFailed;
  if (request.command == Command::kVersion)
    return Print("relayctl " RELAYCTL_VERSION "\n") ? kExitDone : kExitFailed;
  InstallProcessEndings();
  if (request.command == Command::kPorts) return ListPortsCommand(request);
  return BoardCommand(request);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const auto parsed = ParseCommandLine(args);
  if (const auto* error = std::get_if<UsageError>(&parsed)) {
    std::cerr << "relayctl: " << error->message << "\nTry 'relayctl --help'.\n";
    return kExitUsage;
  }
  int status = kExitFailed;
  try {
    status = Run(std::get<Request>(parsed));
  } catch (const std::exception& error) {
    std::cerr << "relayctl: " << error.what() << '\n';
  }
  // The port has been let go by now, however the command ended.
  return Stopped() ? kExitSignalBase + StopSignal() : status;
}
