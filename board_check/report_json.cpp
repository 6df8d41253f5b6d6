/*
 * Builds the run's JSON document by joining strings: ReportJson lays out the keys in a fixed
 * order, and each helper returns one finished value, so the commas and line ends between keys
 * belong to ReportJson. Text goes through JsonString for its quotes; numbers, true, false and null
 * are written bare. Keys, end names and verdict words are fixed for scripts, while the meanings
 * and the two notes follow the user's language.
 */
#include "board_check/report.h"
#include "text/json_text.h"

namespace relay::board_check {
namespace {

using text::JsonString;

// A script can branch on these words, as they do not pass through Tr; end_note carries the
// readable reason. The return after the switch serves a value outside the enumerators.
std::string_view EndName(RunEnd end) {
  switch (end) {
    case RunEnd::kFinished:
      return "finished";
    case RunEnd::kStoppedAtFailure:
      return "stopped-at-failure";
    case RunEnd::kNoStatus:
      return "no-status";
    case RunEnd::kInterrupted:
      return "interrupted";
    case RunEnd::kLineLost:
      return "port-lost";
  }
  return "finished";
}

std::string CheckJson(const CheckResult& result) {
  return "{\"number\": " + std::to_string(result.number) +
         ", \"name\": " + JsonString(result.name) +
         ", \"result\": " + JsonString(VerdictWord(result.verdict)) +
         ", \"sent\": " + JsonString(result.sent) +
         ", \"received\": " + JsonString(result.received) +
         ", \"meaning\": " + JsonString(result.meaning) +
         ", \"seconds\": " + SecondsText(result.took) + "}";
}

// null tells a script that no putting back took place, which differs from one the board did not
// confirm. The array runs from relay 0 up: a mask with the bits of relays 0 and 2 begins true,
// false, true.
std::string PutBackJson(const RunOutcome& outcome) {
  if (!outcome.put_back) return "null";
  std::string relays = "[";
  for (int relay = 0; relay < kRelayCount; ++relay) {
    const bool on = (outcome.put_back->relays & WindowBit(relay)) != 0;
    relays += std::string(relay > 0 ? ", " : "") + (on ? "true" : "false");
  }
  return "{\"relays\": " + relays +
         "], \"confirmed\": " + (outcome.put_back->confirmed ? "true" : "false") + "}";
}

// `indent` is that of the line the array's key stands on; items go two spaces deeper and the
// closing bracket returns to it. The comma comes before every item but the first, so none trails.
template <typename Item, typename Show>
std::string JsonArray(const std::vector<Item>& items, Show show, std::string_view indent) {
  if (items.empty()) return "[]";
  std::string text = "[";
  for (std::size_t i = 0; i < items.size(); ++i)
    text += (i > 0 ? "," : "") + std::string("\n") + std::string(indent) + "  " + show(items[i]);
  return text + "\n" + std::string(indent) + "]";
}

}  // namespace

std::string ReportJson(const ReportHeading& heading, const RunOutcome& outcome) {
  std::string text = "{\n";
  text += "  \"port\": " + JsonString(heading.port) + ",\n";
  text += "  \"baud\": " + JsonString(heading.baud) + ",\n";
  text += "  \"checks\": " + JsonArray(outcome.results, CheckJson, "  ") + ",\n";
  text += "  \"not_run\": " +
          JsonArray(
              outcome.not_run, [](const std::string& name) { return JsonString(name); }, "  ") +
          ",\n";
  text += "  \"end\": " + JsonString(EndName(outcome.end)) + ",\n";
  text += "  \"passed\": " + std::to_string(outcome.Count(Verdict::kPass)) + ",\n";
  text += "  \"failed\": " + std::to_string(outcome.Count(Verdict::kFail)) + ",\n";
  text += "  \"warnings\": " + std::to_string(outcome.Count(Verdict::kWarn)) + ",\n";
  text += "  \"put_back\": " + PutBackJson(outcome) + ",\n";
  text += "  \"end_note\": " + JsonString(EndWords(outcome, heading.stop_signal)) + ",\n";
  text += "  \"put_back_note\": " + JsonString(PutBackWords(outcome)) + ",\n";
  // Written bare as a JSON number, so it depends on SecondsText giving a point: "1,234" would
  // break the document.
  text += "  \"seconds\": " + SecondsText(outcome.took) + "\n";
  return text + "}\n";
}

}  // namespace relay::board_check
