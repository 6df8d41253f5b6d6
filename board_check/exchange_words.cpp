/*
 * Turns a recorded turn into the wording and the CheckResult that a check reports. Showing builds
 * the result from SentWords and ReceivedWords, which both pass the raw bytes through
 * ReadableBytes.
 */
#include "board_check/exchange_words.h"

#include "board_check/board_session.h"
#include "board_check/fill_in.h"
#include "board_check/readable_bytes.h"
#include "board_check/translation.h"

namespace relay::board_check {

std::string SentWords(const ExchangeRecord& record) { return ReadableBytes(record.Sent()); }

std::string ReceivedWords(const ExchangeRecord& record) {
  if (record.received.empty()) return Tr("nothing");
  return ReadableBytes(record.received);
}

// The number comes from Patience, so the message follows the wait when that is changed.
std::string NoReplyWords() {
  return FillIn(Tr("no reply within {0} ms"), {std::to_string(Patience().count())});
}

bool HasFrame(const ExchangeRecord& record, std::string_view text) {
  for (const HeardFrame& heard : record.frames)
    if (heard.frame.text == text) return true;
  return false;
}

// `command` must not be empty: substr(1) throws std::out_of_range on an empty one.
std::string ReplyTo(std::string_view command) { return "@" + std::string(command.substr(1)); }

CheckResult Showing(const ExchangeRecord& record, Verdict verdict, std::string meaning) {
  CheckResult result;
  result.verdict = verdict;
  result.sent = SentWords(record);
  result.received = ReceivedWords(record);
  result.meaning = std::move(meaning);
  return result;
}

void AddFinding(std::string& findings, const std::string& finding) {
  if (!findings.empty()) findings += "; ";
  findings += finding;
}

}  // namespace relay::board_check
