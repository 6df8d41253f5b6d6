#include <string>
#include <vector>

#include "board_check/checks.h"
#include "board_check/exchange_words.h"
#include "board_check/fill_in.h"
#include "board_check/readable_bytes.h"
#include "board_check/translation.h"
#include "protocol/command_set.h"

namespace relay::board_check {
namespace {

constexpr std::size_t kBurst = 100;
// How much of the burst, and of what came back, the report shows.
constexpr std::size_t kShown = 16;
// Bits a byte takes on the line: start, eight data bits, stop.
constexpr int kBitsPerByte = 10;

// The answered relay commands over and over, in the order the relay check
// sent them (each relay on, then off), so the burst leaves every relay off.
std::vector<std::string> BurstOf(const std::vector<std::string>& answered) {
  std::vector<std::string> burst;
  for (std::size_t i = 0; burst.size() < kBurst; ++i)
    burst.push_back(answered[i % answered.size()]);
  return burst;
}

// The patience of a turn, and the time the burst's commands and replies take
// on the line besides.
std::chrono::milliseconds BurstPatience(const std::string& baud) {
  const long long bits = 2LL * kBurst * 4 * kBitsPerByte;
  return Patience() + std::chrono::milliseconds(bits * 1000 / std::stoll(baud) + 1);
}

std::string FirstMismatch(const std::vector<std::string>& burst,
                          const std::vector<std::string>& replies) {
  for (std::size_t i = 0; i < burst.size(); ++i) {
    const std::string due = ReplyTo(burst[i]);
    if (i >= replies.size())
      return FillIn(Tr("{0} of {1} replies came; the first missing is the reply to command {2} "
                       "({3})"),
                    {std::to_string(replies.size()), std::to_string(burst.size()),
                     std::to_string(i + 1), "\"" + burst[i] + "\""});
    if (replies[i] != due)
      return FillIn(Tr("reply {0} is {1}, where {2} was due ({3} replies in all)"),
                    {std::to_string(i + 1), "\"" + replies[i] + "\"", "\"" + due + "\"",
                     std::to_string(replies.size())});
  }
  return FillIn(Tr("{0} replies came for {1} commands"),
                {std::to_string(replies.size()), std::to_string(burst.size())});
}

}  // namespace

CheckResult CheckBurst(BoardSession& session, Findings& findings) {
  if (findings.answered.empty()) {
    CheckResult result;
    result.verdict = Verdict::kFail;
    result.meaning = Tr("not sent: the board answered none of the relay commands");
    return result;
  }
  const std::vector<std::string> burst = BurstOf(findings.answered);
  std::string together;
  for (const std::string& command : burst) together += command;
  const ExchangeRecord& record = session.Take({.writes = {together},
                                               .done = FrameCount(burst.size()),
                                               .patience = BurstPatience(findings.baud)});
  const std::vector<std::string> replies = record.FrameTexts();
  std::vector<std::string> due;
  for (const std::string& command : burst) due.push_back(ReplyTo(command));
  CheckResult result;
  if (replies == due) {
    result = Showing(record, Verdict::kPass,
                     FillIn(Tr("{0} commands in one write got {0} replies, in order: no reply "
                               "lost, none out of order"),
                            {std::to_string(burst.size())}));
  } else {
    session.Ask(commands::kAllOff);
    result = Showing(record, Verdict::kFail,
                     FirstMismatch(burst, replies) +
                         Tr(": the board loses or reorders commands that come quickly; the "
                            "window's lamps and relayctl's answers go wrong when they do"));
  }
  result.sent = FillIn(Tr("{0} relay commands in one write ({1} ...)"),
                       {std::to_string(burst.size()), ReadableBytes(together.substr(0, kShown))});
  result.received =
      FillIn(Tr("{0} frames ({1} ...)"),
             {std::to_string(replies.size()), ReadableBytes(record.received.substr(0, kShown))});
  return result;
}

}  // namespace relay::board_check
