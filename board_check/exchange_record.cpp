/*
 * Joins a turn's writes into one string without separators, and lists its frames' texts in the
 * order they were recorded.
 */
#include "board_check/exchange_record.h"

namespace relay::board_check {

std::string ExchangeRecord::Sent() const {
  std::string sent;
  for (const std::string& write : writes) sent += write;
  return sent;
}

std::vector<std::string> ExchangeRecord::FrameTexts() const {
  std::vector<std::string> texts;
  for (const HeardFrame& heard : frames) texts.push_back(heard.frame.text);
  return texts;
}

}  // namespace relay::board_check
