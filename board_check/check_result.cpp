/*
 * Maps each verdict to its fixed word, with "FAIL" for a value outside the enum.
 */
#include "board_check/check_result.h"

namespace relay::board_check {

std::string_view VerdictWord(Verdict verdict) {
  switch (verdict) {
    case Verdict::kPass:
      return "PASS";
    case Verdict::kWarn:
      return "WARN";
    case Verdict::kFail:
      return "FAIL";
  }
  return "FAIL";
}

}  // namespace relay::board_check
