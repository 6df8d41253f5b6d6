/*
 * Pins the exact text and JSON that relayctl prints for relays, ports and watched frames, together
 * with the timestamps. Each test passes fixed values to a formatting function and compares the
 * whole string, separators and final newline included, so a change in format fails here before it
 * reaches a script that parses the output. SomePorts gives the text and JSON port tests the same
 * entries, which shows what each format keeps or leaves out.
 */
#include "relayctl/output.h"

#include <gtest/gtest.h>

namespace relay::relayctl {
namespace {

using namespace std::chrono;
using relay::RelayState;

constexpr auto kOn = RelayState::kOn;
constexpr auto kOff = RelayState::kOff;
constexpr std::optional<RelayState> kUnknown;

// 2025-03-01 09:30:00.125 UTC
const system_clock::time_point kMorning = sys_days{year{2025} / March / 1} + 9h + 30min + 125ms;

// Relays the board did not mention are left out, and the others keep their own number: a report on
// relay 2 alone prints "2 on". The inline form joins with commas and has no newline, to fit inside
// a sentence.
TEST(RelayOutput, TextHasOneLinePerRelayTheBoardMentioned) {
  EXPECT_EQ(RelaysText({kOff, kOn, kOff, kOn}), "0 off\n1 on\n2 off\n3 on\n");
  EXPECT_EQ(RelaysText({kUnknown, kUnknown, kOn, kUnknown}), "2 on\n");
  EXPECT_EQ(RelaysInline({kOn, kUnknown, kUnknown, kOff}), "0 on, 3 off");
}

TEST(RelayOutput, JsonIsOneObjectWithNullForRelaysNotMentioned) {
  EXPECT_EQ(RelaysJson("/tmp/test-devices/ttyUSB0", {kOff, kOn, kOff, kOn}),
            "{\"port\": \"/tmp/test-devices/ttyUSB0\", \"relays\": [false, true, false, true]}\n");
  // Quotes in the port's name must come out with a backslash, or the JSON string would end early.
  EXPECT_EQ(RelaysJson("/tmp/a \"b\"", {kUnknown, kUnknown, kUnknown, kOn}),
            "{\"port\": \"/tmp/a \\\"b\\\"\", \"relays\": [null, null, null, true]}\n");
}

// One entry for each form of output: a usable port with every detail, a busy one, a busy one
// reachable through the panel, and one with nothing but a path.
std::vector<PortEntry> SomePorts() {
  return {{"/tmp/test-devices/ttyUSB0", "FTDI FT232R",
           "/tmp/test-devices/serial/by-id/usb-FTDI_FT232R_A10K-if00-port0", true, ""},
          {"/tmp/test-devices/ttyACM0", std::nullopt, std::nullopt, false,
           "busy: held by another program (pid 42, minicom)", true},
          {"/tmp/test-devices/ttyACM1", "Arduino Uno", std::nullopt, false,
           "busy: held by another program (pid 43, relay-panel)", true, true},
          {"/run/user/1000/relay-panel/ports/sim", std::nullopt, std::nullopt, true, ""}};
}

// Missing details are skipped along with their tab. For the port held by the panel, "through the
// panel" takes the place of the "not usable" reason.
TEST(PortsOutput, TextIsThePathThenWhatIsKnown) {
  EXPECT_EQ(
      PortsText(SomePorts()),
      "/tmp/test-devices/ttyUSB0\tFTDI FT232R"
      "\tstable name: /tmp/test-devices/serial/by-id/usb-FTDI_FT232R_A10K-if00-port0\n"
      "/tmp/test-devices/ttyACM0\tnot usable: busy: held by another program (pid 42, minicom)\n"
      "/tmp/test-devices/ttyACM1\tArduino Uno\tthrough the panel\n"
      "/run/user/1000/relay-panel/ports/sim\n");
  EXPECT_EQ(PortsText({}), "");
}

// Fields are never left out: a missing detail or an empty reason becomes null. The port held by
// the panel keeps usable false and its reason here, with through_panel true beside them.
TEST(PortsOutput, JsonIsAnArrayOfObjectsWithEveryField) {
  EXPECT_EQ(PortsJson(SomePorts()),
            "[{\"path\": \"/tmp/test-devices/ttyUSB0\", \"description\": \"FTDI FT232R\", "
            "\"stable_name\": "
            "\"/tmp/test-devices/serial/by-id/usb-FTDI_FT232R_A10K-if00-port0\", "
            "\"usable\": true, \"through_panel\": false, "
            "\"reason\": null}, "
            "{\"path\": \"/tmp/test-devices/ttyACM0\", \"description\": null, "
            "\"stable_name\": null, \"usable\": false, \"through_panel\": false, "
            "\"reason\": \"busy: held by another program (pid 42, minicom)\"}, "
            "{\"path\": \"/tmp/test-devices/ttyACM1\", \"description\": \"Arduino Uno\", "
            "\"stable_name\": null, \"usable\": false, \"through_panel\": true, "
            "\"reason\": \"busy: held by another program (pid 43, relay-panel)\"}, "
            "{\"path\": \"/run/user/1000/relay-panel/ports/sim\", \"description\": null, "
            "\"stable_name\": null, \"usable\": true, \"through_panel\": false, "
            "\"reason\": null}]\n");
  // No ports still gives a valid JSON document, where the text form prints nothing.
  EXPECT_EQ(PortsJson({}), "[]\n");
}

// Relay states are separated by spaces alone here, unlike the commas of RelaysInline.
TEST(FrameOutput, TextIsTimeFrameAndTheRelaysItSets) {
  EXPECT_EQ(FrameText({"@R21", {kUnknown, kUnknown, kOn, kUnknown}}, kMorning),
            "2025-03-01T09:30:00.125Z @R21 2 on\n");
  EXPECT_EQ(FrameText({"@TSI", {kOn, kOff, kOff, kOn}}, kMorning),
            "2025-03-01T09:30:00.125Z @TSI 0 on 1 off 2 off 3 on\n");
}

// Each object ends its own line, so a reader can parse a running watch line by line.
TEST(FrameOutput, JsonIsOneObjectPerLine) {
  EXPECT_EQ(FrameJson("/tmp/test-devices/ttyUSB0", {"@TX0", {kOff, kOff, kOff, kOff}}, kMorning),
            "{\"time\": \"2025-03-01T09:30:00.125Z\", \"port\": \"/tmp/test-devices/ttyUSB0\", "
            "\"frame\": \"@TX0\", \"relays\": [false, false, false, false]}\n");
}

// 125 ms plus 874999 us is 999.999 ms, which must print as .999. One millisecond before the epoch
// needs rounding down to the second 23:59:59 with 999 ms left over; rounding towards zero would
// leave -1 ms.
TEST(Timestamps, Iso8601InUtcWithMilliseconds) {
  EXPECT_EQ(Iso8601(system_clock::time_point{}), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(Iso8601(kMorning), "2025-03-01T09:30:00.125Z");
  // Milliseconds are cut, never rounded up into the next second.
  EXPECT_EQ(Iso8601(kMorning + 874999us), "2025-03-01T09:30:00.999Z");
  // Before 1970 the second is still the one the instant falls in.
  EXPECT_EQ(Iso8601(system_clock::time_point{} - 1ms), "1969-12-31T23:59:59.999Z");
}

}  // namespace
}  // namespace relay::relayctl
