#pragma once

// The words the checks share for what they sent and what came back.

#include <string>
#include <string_view>

#include "board_check/check_result.h"
#include "board_check/exchange_record.h"

namespace relay::board_check {

// The bytes written in the turn, readable.
std::string SentWords(const ExchangeRecord& record);
// The bytes that came back, readable, or "nothing".
std::string ReceivedWords(const ExchangeRecord& record);
// "no reply within 2000 ms"
std::string NoReplyWords();

bool HasFrame(const ExchangeRecord& record, std::string_view text);
// The frame a relay or all-relays command is answered with: "#R21" -> "@R21".
std::string ReplyTo(std::string_view command);

// A result that shows `record` as what was sent and what came back.
CheckResult Showing(const ExchangeRecord& record, Verdict verdict, std::string meaning);

// Parts of a finding joined into one sentence with "; ".
void AddFinding(std::string& findings, const std::string& finding);

}  // namespace relay::board_check
