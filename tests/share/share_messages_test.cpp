/*
 * Checks the text protocol between a panel and its callers in both directions: request lines,
 * panel messages, and the buffer a client receives into. ParseRequest and ParseMessage are given a
 * line without its newline, while RequestLine and MessageLine write one, so the round trips strip
 * the last byte in between. TakeMessage works on the raw buffer instead, which may end in half a
 * line.
 */
#include "share/share_messages.h"

#include <gtest/gtest.h>

namespace {

using namespace relay::share;
using namespace std::chrono_literals;

struct RequestCase {
  std::string_view line;
  std::optional<std::string_view> command;  // none: refused
};

// The rows pin both edges of the reply wait: 1 and 60000 are taken, 0 and 60001 refused. Spacing
// and case are exact too, so a second space or a lower-case verb refuses the line.
const RequestCase kRequests[] = {
    {"RUN #R21 1000", "#R21"},         {"RUN #R00 1", "#R00"},
    {"RUN #TX1 60000", "#TX1"},        {"RUN #TX0 500", "#TX0"},
    {"RUN #TST 500", "#TST"},          {"RUN #R41 1000", std::nullopt},  // no relay 4
    {"RUN #R2 1000", std::nullopt},                                      // half a command
    {"RUN # 1000", std::nullopt},       // the hidden test byte is no fixed command
    {"RUN AT\r\n 1000", std::nullopt},  // nor the test line
    {"RUN #R21", std::nullopt},        {"RUN #R21 0", std::nullopt},
    {"RUN #R21 60001", std::nullopt},  {"RUN #R21 -5", std::nullopt},
    {"RUN #R21 10x", std::nullopt},    {"RUN  #R21 1000", std::nullopt},
    {"run #R21 1000", std::nullopt},   {"", std::nullopt},
};

TEST(ShareMessages, OnlyTheFixedCommandsAreTaken) {
  for (const RequestCase& row : kRequests) {
    const std::optional<RunRequest> request = ParseRequest(row.line);
    // Ends the test at the first row that disagrees, so past the `continue` both optionals hold a
    // value and may be dereferenced.
    ASSERT_EQ(request.has_value(), row.command.has_value()) << row.line;
    if (!request) continue;
    EXPECT_EQ(request->command, *row.command) << row.line;
    // The panel writes the command set's own copy, not the caller's bytes.
    EXPECT_NE(static_cast<const void*>(request->command.data()),
              static_cast<const void*>(row.line.data() + 4));
  }
}

TEST(ShareMessages, ARequestLineReadsBackAsItWasWritten) {
  const std::string line = RequestLine("#R31", 1234ms);
  EXPECT_EQ(line, "RUN #R31 1234\n");
  const auto request = ParseRequest(std::string_view(line).substr(0, line.size() - 1));
  ASSERT_TRUE(request);
  EXPECT_EQ(request->command, "#R31");
  EXPECT_EQ(request->reply_wait, 1234ms);
  EXPECT_LE(line.size(), kLongestRequest);
}

TEST(ShareMessages, EveryMessageReadsBackAsItWasWritten) {
  // The seven-byte payload needs its explicit length because it starts with a zero byte. Its
  // newline must be written in hex, or it would cut the line in two.
  const PanelMessage messages[] = {
      Sent{},
      Bytes{"@R21"},
      Bytes{std::string("\0\xff\n@TS@", 7)},
      Bytes{""},
      End{EndReason::kTimeOut},
      End{EndReason::kUnplugged},
      End{EndReason::kClosed},
      End{EndReason::kRefused},
      End{EndReason::kBusy},
  };
  for (const PanelMessage& message : messages) {
    const std::string line = MessageLine(message);
    ASSERT_TRUE(line.ends_with('\n'));
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    const auto back = ParseMessage(std::string_view(line).substr(0, line.size() - 1));
    ASSERT_TRUE(back) << line;
    EXPECT_EQ(MessageLine(*back), line);
  }
  for (const std::string_view bad : {"BYTES 4", "BYTES zz", "END later", "SENT ", "HELLO"})
    EXPECT_FALSE(ParseMessage(bad)) << bad;
}

// What a client has received so far, taken a whole line at a time.
TEST(ShareMessages, MessagesAreTakenALineAtATime) {
  // "BYTES 40" would parse as it stands, but without its newline it must wait: taken early, it
  // would give "@" where the full line gives "@R".
  std::string received = "SENT\nHELLO\nBYTES 40";
  EXPECT_EQ(MessageLine(*TakeMessage(received)), "SENT\n");
  EXPECT_EQ(MessageLine(*TakeMessage(received)), "END closed\n");  // not a message
  EXPECT_FALSE(TakeMessage(received));
  EXPECT_EQ(received, "BYTES 40");
  received += "52\n";
  EXPECT_EQ(MessageLine(*TakeMessage(received)), "BYTES 4052\n");
  EXPECT_EQ(received, "");
}

}  // namespace
