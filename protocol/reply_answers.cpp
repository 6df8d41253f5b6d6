#include "protocol/reply_answers.h"

#include "protocol/command_set.h"

namespace relay {
namespace {

// The two bytes that name what a command is about: "R2" for relay 2, "TX"
// for all four, "TS" for the status; its reply carries the same two.
constexpr std::size_t kSubjectAt = 1;
constexpr std::size_t kSubjectLength = 2;

// Some boards' firmware answers a status with every relay off as "all off".
constexpr std::string_view kAllOffFrame = "@TX0";

std::string_view Subject(std::string_view text) {
  if (text.size() < kSubjectAt + kSubjectLength) return {};
  return text.substr(kSubjectAt, kSubjectLength);
}

}  // namespace

bool Answers(std::string_view reply, std::string_view command) {
  if (command == commands::kStatus && reply == kAllOffFrame) return true;
  const std::string_view subject = Subject(command);
  return reply.starts_with('@') && !subject.empty() && Subject(reply) == subject;
}

}  // namespace relay
