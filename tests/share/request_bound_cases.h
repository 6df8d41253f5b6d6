#pragma once

// The request's bound on both sides, as every server of the shared board
// keeps it, whatever carries the bytes: a line of kLongestRequest bytes is
// taken with its end, even when the end comes on its own; one byte more is
// refused as soon as it is read, whether its end follows or not.

#include <string>
#include <vector>

#include "share/share_messages.h"

namespace relay::testing {

struct RequestBoundCase {
  const char* what;
  std::vector<std::string> parts;  // sent one after the other
  bool taken;                      // else refused
};

// Every request taken asks for a reply wait of 100 ms.
inline std::vector<RequestBoundCase> RequestBoundCases() {
  const std::string longest =
      "RUN #TST " + std::string(share::kLongestRequest - 9 - 3, '0') + "100";
  const std::string shorter = "RUN #TST " + longest.substr(10);
  const std::string longer = "RUN #TST 0" + longest.substr(9);
  return {
      {"one byte shorter than the longest", {shorter + "\n"}, true},
      {"the longest request", {longest + "\n"}, true},
      {"the longest request, its end on its own", {longest, "\n"}, true},
      {"one byte longer", {longer + "\n"}, false},
      {"one byte longer, without its end", {longer}, false},
      {"one byte longer, in two parts", {longer.substr(0, 40), longer.substr(40) + "\n"}, false},
  };
}

// All a caller hears of `row`'s request, but the board's bytes, until the
// panel closes its end.
inline std::string HeardFor(const RequestBoundCase& row) {
  return row.taken ? "SENT\nEND timeout\n" : "END refused\n";
}

}  // namespace relay::testing
