#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "protocol/sender.h"

namespace relay::testing {

// Keeps what the command set sends, one string a write.
struct RecordingSender : Sender {
  std::vector<std::string> sent;
  void Send(std::string_view bytes) override { sent.emplace_back(bytes); }
};

}  // namespace relay::testing
