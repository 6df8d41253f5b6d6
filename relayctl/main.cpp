// relayctl: the relay board from the command line, for scripts, test rigs and
// diagnosis. Reads its arguments, runs one command of the relay_ctl layer and
// prints the result; see --help and relayctl.1.

#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "os/error.h"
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

std::error_code PrintOutcome(const std::string& text) {
  if (Print(text)) return {};
  return os::Error::kOutputFailed;
}

std::error_code ListPortsCommand(const Request& request) {
  const std::vector<PortEntry> ports = ListPorts(PlacesFromEnvironment(), request.all_ports);
  return PrintOutcome(request.json ? PortsJson(ports) : PortsText(ports));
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

std::error_code ReportConfirmation(const Request& request, const std::string& port,
                                   const Confirmation& outcome) {
  using Result = Confirmation::Result;
  switch (outcome.result) {
    case Result::kConfirmed: {
      const RelayReport& relays = outcome.relays;
      return PrintOutcome(request.json ? RelaysJson(port, relays) : RelaysText(relays));
    }
    case Result::kNoReply:
      std::cerr << "relayctl: no reply from the board on " << port << " within "
                << request.timeout.count() << " ms";
      if (const std::string heard = RelaysInline(outcome.relays); !heard.empty())
        std::cerr << " about every relay asked; it said only " << heard;
      std::cerr << '\n';
      return os::Error::kNoReply;
    case Result::kContradicted:
      std::cerr << "relayctl: the board on " << port << " did not do it; its reply says "
                << RelaysInline(outcome.relays) << '\n';
      return os::Error::kContradicted;
    case Result::kNotSent:
      std::cerr << "relayctl: " << port << " did not take the command\n";
      return os::Error::kNotSent;
    case Result::kStopped:
      break;
  }
  return os::Error::kStopped;
}

std::error_code WatchCommand(const Request& request, BoardLink& line, const std::string& port) {
  const WatchLimits limits{request.count, request.seconds};
  const FrameSink print = [&](const Frame& frame, std::chrono::system_clock::time_point arrived) {
    return Print(request.json ? FrameJson(port, frame, arrived) : FrameText(frame, arrived));
  };
  switch (Watch(line, limits, print, Stopped)) {
    case WatchEnd::kDone:
      return {};
    case WatchEnd::kTooFewFrames:
      std::cerr << "relayctl: fewer than " << *request.count << " frames came from " << port
                << " within " << request.seconds->count() << " s\n";
      return os::Error::kTooFewFrames;
    case WatchEnd::kOutputFailed:
      if (!Stopped()) std::cerr << "relayctl: cannot write the output\n";
      return os::Error::kOutputFailed;
    case WatchEnd::kStopped:
      break;
  }
  return os::Error::kStopped;
}

std::error_code BoardCommand(const Request& request) {
  const std::optional<std::string> port = ChoosePort(request);
  if (!port) return os::Error::kNoPortFound;
  if (Stopped()) return os::Error::kStopped;  // before the port is opened
  auto opened = BoardLine::Open(*port, request.baud);
  if (const auto* why = std::get_if<std::error_code>(&opened)) {
    std::cerr << "relayctl: " << serial::DiagnoseOpenFailure(*port, *why) << '\n';
    return *why;
  }
  BoardLine& line = *std::get<0>(opened);
  if (request.command == Command::kWatch) return WatchCommand(request, line, *port);
  const Confirmation outcome = Confirm(line, GoalOf(request), request.timeout, Stopped);
  return ReportConfirmation(request, *port, outcome);
}

std::error_code Run(const Request& request) {
  if (request.command == Command::kHelp) return PrintOutcome(HelpText());
  if (request.command == Command::kVersion) return PrintOutcome("relayctl " RELAYCTL_VERSION "\n");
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
    return ExitStatusOf(os::Error::kBadArguments, 0);
  }
  std::error_code outcome = os::Error::kUnexpected;
  try {
    outcome = Run(std::get<Request>(parsed));
  } catch (const std::exception& error) {
    std::cerr << "relayctl: " << error.what() << '\n';
  }
  // The port has been let go by now, however the command ended.
  return ExitStatusOf(outcome, StopSignal());
}
