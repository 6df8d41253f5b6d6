#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace relay::board_check {

// The three words stay English in every language: scripts look for them.
enum class Verdict { kPass, kWarn, kFail };
std::string_view VerdictWord(Verdict verdict);  // "PASS", "WARN", "FAIL"

// What one check found, in plain words for the person who wrote the
// firmware. `sent` and `received` show one exchange that tells the story
// (bytes readable, see readable_bytes.h); `meaning` says what was found and
// what the window, or relayctl, will do because of it.
struct CheckResult {
  int number = 0;
  std::string name;  // such as "status"; English, for scripts
  Verdict verdict = Verdict::kPass;
  std::string sent;
  std::string received;
  std::string meaning;
  std::chrono::steady_clock::duration took{};
};

}  // namespace relay::board_check
