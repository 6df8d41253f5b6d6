/*
 * Builds the text of --help from one translated pattern and the platform's own words.
 * CheckHelpText has the pattern translated as a whole, then FillIn puts the words at its numbered
 * places. The usage line's port value and the stop requests go in as they are, while the four
 * longer texts pass through WordsOf, which translates each by itself. A translation may move the
 * numbered places about, but the order of the values in the call has to match the numbers.
 */
#include <string>

#include "board_check/command_line.h"
#include "board_check/fill_in.h"
#include "board_check/help_words.h"
#include "board_check/translation.h"

namespace relay::board_check {
namespace {

// The text of the platform's words in the user's language; "" stays "", the
// catalogue's own description being filed under it.
std::string WordsOf(const char* english) { return *english == '\0' ? "" : Tr(english); }

}  // namespace

// The text's platform words, each in its place: {0} the usage line's port,
// {1} what interrupts a check, {2} the --port option, {3} the interrupted
// exit status, {4} the paragraph on trying it without a board, {5} where to
// read more.
std::string CheckHelpText() {
  // The layout relies on the line ends that the words bring along. The --baud row follows {2}
  // directly, so the --port rows must end their own line. The line end after {3} comes on top of
  // the one in the words and so leaves a blank line, and {4} and {5} stand side by side so that an
  // empty {4} leaves no gap. Any new "{0}" to "{5}" written into the text would be replaced by a
  // value too.
  const CheckHelpWords& words = ThisPlatformsCheckHelpWords();
  return FillIn(Tr(R"(Usage: relay-board-check --port {0} [--baud N] [--json] [--junit FILE]
                         [--all-bauds] [--keep-going]

Checks the firmware of a four-relay board against the protocol the relay-panel
window speaks, for the people who write it and the labs that grade it. Each
check says what it sent, what came back, and what the window (or relayctl)
will show because of it. The relays are put back as they were found at the
end, also when the check is interrupted {1}.

Checks:
  status          "#TST" gets a status frame, also with every relay off
  relay-commands  each relay command gets its frame, and a status agrees,
                  bit by bit
  all-relays      "#TX1" and "#TX0" get "@TX1" and "@TX0", and a status agrees
  repeat          the same command twice: two replies, the state unchanged
  only-frames     nothing but frames comes back (no echo, no line ending)
  reply-time      median, 99th percentile and slowest reply
  back-to-back    three commands in one write get three replies in order
  split           a command written in two parts 50 ms apart gets its reply
  noise           stray bytes, unknown commands and the window's test bytes
                  change nothing and get no frame
  burst           100 commands in one write get 100 replies in order
  reopen          the relays keep their state when the port is reopened
  bauds           (--all-bauds) the speeds of the window's list that answer

Options:
{2}  --baud N        the line's speed (default 115200); 8 data bits, no parity,
                  1 stop bit, as the window sets it
  --json          print the report as one JSON document
  --junit FILE    also write the report to FILE as JUnit XML
  --all-bauds     also try every speed of the window's list
  --keep-going    run every check, also after one has failed (by default the
                  check stops at the first failure)
  --help, --version
                  print this text, or the version, and exit

Each line of the report starts with PASS, FAIL or WARN (in every language),
then the check's name; the last lines say "N passed, N failed, N warnings"
and how the relays were put back.

Exit status:
  0    every check passed (warnings allowed)
  1    a check failed
  2    bad usage; nothing was opened
  3    the port cannot be opened; standard error says why
  4    the port is busy: another program, or an open relay-panel window,
       holds it (a check needs the line to itself)
{3}
{4}{5})"),
                {words.port_value, words.stop_requests, WordsOf(words.port_option),
                 WordsOf(words.interrupted_status), WordsOf(words.without_board),
                 WordsOf(words.more_reading)});
}

}  // namespace relay::board_check
