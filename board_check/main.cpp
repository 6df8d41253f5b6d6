// relay-board-check: checks a relay board's firmware against the protocol the
// window speaks. Reads its arguments, runs the checks of the
// relay_board_check library on the port and prints the report; see --help
// and relay-board-check.1.

#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "board_check/board_session.h"
#include "board_check/check_run.h"
#include "board_check/command_line.h"
#include "board_check/fill_in.h"
#include "board_check/report.h"
#include "board_check/translation.h"
#include "os/error.h"
#include "os/output_file.h"
#include "os/stop_requests.h"
#include "os/utf8_console.h"
#include "relayctl/board_line.h"
#include "relayctl/outcome.h"
#include "serial/last_resort_release.h"
#include "serial/port_diagnosis.h"
#include "share/panel_client.h"

namespace relay::board_check {
namespace {

constexpr std::string_view kProgram = "relay-board-check: ";

std::variant<BoardSession::Link, std::error_code> OpenLine(const std::string& port,
                                                           const std::string& baud) {
  auto opened = relayctl::BoardLine::Open(port, baud);
  if (auto* why = std::get_if<std::error_code>(&opened)) return *why;
  return BoardSession::Link(std::move(std::get<0>(opened)));
}

// A panel that holds the port would take the board's replies for its own
// lamps and send the operator's clicks in between the checks' commands.
bool HeldByPanel(const std::string& port) {
  if (!relay::share::ConnectToPanel(port)) return false;
  std::cerr << kProgram
            << FillIn(Tr("{0} is held by an open relay-panel window; close the port there and "
                         "run the check again: a check needs the line to itself"),
                      {port})
            << '\n';
  return true;
}

// Text, or JSON, on standard output; JUnit XML into its file. False when
// any of them could not be written.
bool WriteReports(const CheckRequest& request, const RunOutcome& outcome, int stop_signal) {
  const ReportHeading heading{request.port, request.baud, stop_signal};
  std::cout << (request.json ? ReportJson(heading, outcome) : ReportText(heading, outcome))
            << std::flush;
  bool written = static_cast<bool>(std::cout);
  if (request.junit) {
    if (const std::error_code why =
            os::ReplaceFile(*request.junit, ReportJunit(heading, outcome))) {
      std::cerr << kProgram << *request.junit << ": " << os::Describe(why) << '\n';
      written = false;
    }
  }
  return written;
}

using relayctl::Outcome;

// A stop request (SIGPIPE too, when the report's reader has gone) is only
// noted: the checks put the relays back and let the port go first.
// `stop_requests` outlives the check, so that one coming at its end still
// sets the exit status.
Outcome Check(const CheckRequest& request, std::optional<os::StopRequests>& stop_requests) {
  const os::StopRequests& taken = stop_requests.emplace(os::BrokenPipe::kStopRequest);
  serial::ReleaseRememberedPortAsLastResort();
  const relayctl::StopRequested stopped = [&taken] { return taken.Requested(); };
  if (HeldByPanel(request.port)) return Outcome::kBusy;
  auto opened = OpenLine(request.port, request.baud);
  if (const auto* why = std::get_if<std::error_code>(&opened)) {
    std::cerr << kProgram << serial::DiagnoseOpenFailure(request.port, *why) << '\n';
    return relayctl::OutcomeOfOpening(*why);
  }
  BoardSession session(
      std::move(std::get<BoardSession::Link>(opened)),
      [&](const std::string& baud) { return OpenLine(request.port, baud); }, stopped);
  const RunOutcome outcome = RunChecks(
      session,
      {.baud = request.baud, .keep_going = request.keep_going, .all_bauds = request.all_bauds});
  if (!WriteReports(request, outcome, taken.Signal())) return Outcome::kOutputFailed;
  if (stopped()) return Outcome::kStopped;
  // A check that failed: the board does not do what the protocol says.
  return outcome.Count(Verdict::kFail) > 0 ? Outcome::kContradicted : Outcome::kDone;
}

int Main(int argc, char** argv) {
  // The report's words are UTF-8 in every language but English.
  const os::Utf8Console console;
  SetUpTranslation();
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const auto parsed = ParseCheckArguments(args);
  if (const auto* error = std::get_if<CheckUsageError>(&parsed)) {
    std::cerr << kProgram << error->message << '\n'
              << Tr("Try 'relay-board-check --help'.") << '\n';
    return relayctl::ExitStatusOf(Outcome::kBadArguments, 0);
  }
  const CheckRequest& request = std::get<CheckRequest>(parsed);
  if (request.help || request.version) {
    std::cout << (request.help ? CheckHelpText()
                               : "relay-board-check " RELAY_BOARD_CHECK_VERSION "\n");
    return relayctl::ExitStatusOf(std::cout ? Outcome::kDone : Outcome::kOutputFailed, 0);
  }
  std::optional<os::StopRequests> stop_requests;
  Outcome outcome = Outcome::kUnexpected;
  try {
    outcome = Check(request, stop_requests);
  } catch (const std::exception& error) {
    std::cerr << kProgram << error.what() << '\n';
  }
  // The relays have been put back and the port let go by now.
  return relayctl::ExitStatusOf(outcome, stop_requests ? stop_requests->Signal() : 0);
}

}  // namespace
}  // namespace relay::board_check

int main(int argc, char** argv) { return relay::board_check::Main(argc, argv); }
