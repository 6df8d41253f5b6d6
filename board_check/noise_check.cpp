/*
 * Sends bytes that should have no effect and checks that the board ignores them without losing the
 * commands that follow. CheckNoise reads the status, puts stray bytes straight before a command,
 * sends each noise with a command after it, then reads the status again and compares. Findings
 * gather in one string, while a pointer keeps the first exchange that went wrong as the one to
 * show. That pointer is used after later turns, so the session must keep its records in place.
 * Relay 0 should be off on entry, because the commands sent here leave it off.
 */
#include <string>
#include <vector>

#include "board_check/checks.h"
#include "board_check/exchange_words.h"
#include "board_check/fill_in.h"
#include "board_check/readable_bytes.h"
#include "board_check/relay_mask.h"
#include "board_check/translation.h"
#include "protocol/command_set.h"

namespace relay::board_check {
namespace {

struct Noise {
  std::string bytes;
  const char* what;  // English; translated when shown
};

// What a line carries besides commands: a terminal's stray keys, commands
// the firmware does not know, and the test bytes the window's two hidden
// buttons send.
std::vector<Noise> NoiseToSend() {
  // "#R41" names relay 4 where relays run from 0 to 3, and "#R02" gives the value 2 where a relay
  // takes 0 or 1. CheckNoise calls this a second time to list what was sent, so an entry added
  // here shows up in the report too.
  return {{"#R41", ToTranslate("an unknown relay")},
          {"#R02", ToTranslate("an unknown switch value")},
          {"#TX2", ToTranslate("an unknown all-relays value")},
          {"#ABC", ToTranslate("an unknown command")},
          {"#r01", ToTranslate("a command in lower case")},
          {std::string(commands::kTestByte), ToTranslate("the window's test byte")},
          {std::string(commands::kTestLine), ToTranslate("the window's test line")}};
}

// Bytes before a command are skipped: the command still gets its reply.
void CommandAfterBytes(BoardSession& session, std::string& problems,
                       const ExchangeRecord*& example) {
  const std::string command(commands::RelayOn(0));
  const std::string due = ReplyTo(command);
  // The stray bytes and the command go out in one write, so the board meets them as one run:
  // "xx#R01".
  const ExchangeRecord& record = session.Take({.writes = {"xx" + command}, .done = FrameText(due)});
  // Relay 0 goes off again before the reply is judged, so the early return below cannot leave it
  // on and upset the status comparison at the end.
  session.Ask(commands::RelayOff(0));
  // The whole list of frames must be the one due: an extra frame before or after it fails as much
  // as a missing one.
  if (record.FrameTexts() == std::vector<std::string>{due}) return;
  example = &record;
  AddFinding(problems, FillIn(Tr("{0} (bytes before a command) got {1}, where {2} alone was due"),
                              {SentWords(record), ReceivedWords(record), "\"" + due + "\""}));
}

// What the noise brought: frames that answered it, and commands after it
// that went unanswered.
struct NoiseEffects {
  std::vector<std::string> answered;
  std::vector<std::string> next_lost;
  const ExchangeRecord* example = nullptr;
};

// The noise, then a command whose reply marks the end of what the noise
// brought: every frame before that reply answered the noise.
void NoiseThenCommand(BoardSession& session, const Noise& noise, NoiseEffects& effects) {
  const std::string command(commands::RelayOff(0));
  const std::string due = ReplyTo(command);
  const ExchangeRecord& record =
      session.Take({.writes = {noise.bytes, command}, .done = FrameText(due)});
  std::vector<std::string> answers;
  for (const HeardFrame& heard : record.frames) {
    // If the due reply never comes, the loop runs to the end and every frame heard counts as an
    // answer to the noise. The same noise can then appear in both lists of effects.
    if (heard.frame.text == due) break;
    answers.push_back(ReadableBytes(heard.frame.text));
  }
  const std::string sent = ReadableBytes(noise.bytes) + " (" + Tr(noise.what) + ")";
  if (!answers.empty())
    effects.answered.push_back(FillIn(Tr("{0} with {1}"), {sent, JoinWithAnd(answers)}));
  if (!HasFrame(record, due))
    effects.next_lost.push_back(FillIn(Tr("after {0}, {1}"), {sent, ReceivedWords(record)}));
  if (!effects.example && (!answers.empty() || !HasFrame(record, due))) effects.example = &record;
}

void Judge(const NoiseEffects& effects, std::string& problems, const ExchangeRecord*& example) {
  // An example from CommandAfterBytes came first and stays; otherwise the first noise that went
  // wrong is shown.
  if (!example) example = effects.example;
  if (!effects.answered.empty())
    AddFinding(problems, FillIn(Tr("noise was answered: {0}; the window acts on such a frame as "
                                   "on any reply, and a tool counting replies takes it for its "
                                   "next command's"),
                                {JoinWithAnd(effects.answered)}));
  if (!effects.next_lost.empty())
    AddFinding(problems, FillIn(Tr("the command after noise, \"#R00\", got no reply of its own "
                                   "({0}): the window's next click after such bytes is lost"),
                                {JoinWithAnd(effects.next_lost)}));
}

}  // namespace

CheckResult CheckNoise(BoardSession& session, Findings&) {
  std::string problems;
  const ExchangeRecord* example = nullptr;
  const std::optional<RelayMask> before = WholeStateOf(session.Ask(commands::kStatus));
  CommandAfterBytes(session, problems, example);
  NoiseEffects effects;
  for (const Noise& noise : NoiseToSend()) NoiseThenCommand(session, noise, effects);
  Judge(effects, problems, example);
  const ExchangeRecord& status = session.Ask(commands::kStatus);
  const std::optional<RelayMask> after = WholeStateOf(status);
  // Two missing statuses compare equal and add no finding here, while one present and one missing
  // counts as a change.
  if (after != before) {
    if (!example) example = &status;
    AddFinding(problems, FillIn(Tr("the status after the noise was {0}, where it was {1} before: "
                                   "noise switched relays"),
                                {after ? RelayWords(*after) : ReceivedWords(status),
                                 before ? RelayWords(*before) : Tr("nothing")}));
  }
  // Each finding above comes with an example, so a null pointer here means there were no problems.
  if (example) return Showing(*example, Verdict::kFail, problems);
  CheckResult result = Showing(status, Verdict::kPass,
                               Tr("bytes before a command, unknown relays, values and commands, "
                                  "and the window's test bytes changed nothing and got no frame, "
                                  "and the command after each still worked"));
  // Written out by hand to match what CommandAfterBytes sends; change the two together.
  std::string sent = "\"xx#R01\"";
  for (const Noise& noise : NoiseToSend()) sent += ", " + ReadableBytes(noise.bytes);
  result.sent = FillIn(Tr("{0}, each followed by \"#R00\""), {sent});
  result.received = Tr("the replies to the commands alone");
  return result;
}

}  // namespace relay::board_check
