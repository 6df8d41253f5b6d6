/*
 * Compares the JSON that DiscoveryConfig builds for a relay of the board from Bench: once as a
 * complete string, where key order and spacing count too, then by fragments for the other relays.
 */
#include "bridge/discovery_json.h"

#include <gtest/gtest.h>

namespace relay::bridge {
namespace {

// The label has quotes, a backslash and a UTF-8 letter, and relay 2 has a tab, so that escaping is
// exercised.
BoardSettings Bench() {
  BoardSettings board;
  board.name = "bench1";
  board.port = "/tmp/relay-test/board0";
  board.label = "Bancada \"1\" \\ sala \xC3\xA9";
  board.relay_names = {"Fonte do alvo", "Rel\xC3\xA9 1", "tab\there", "Rel\xC3\xA9 3"};
  return board;
}

TEST(DiscoveryJson, EveryFieldHomeAssistantReadsForASwitch) {
  // Relay 0 keeps its number in unique_id but is POWER1 in the topics.
  EXPECT_EQ(DiscoveryConfig(Bench(), 0, "0.1"),
            R"({"name": "Fonte do alvo", "unique_id": "relay_bridge_bench1_0", )"
            R"("command_topic": "cmnd/bench1/POWER1", "state_topic": "stat/bench1/POWER1", )"
            R"("payload_on": "ON", "payload_off": "OFF", "availability_topic": "tele/bench1/LWT", )"
            R"("payload_available": "Online", "payload_not_available": "Offline", )"
            R"("device": {"identifiers": ["relay_bridge_bench1"], )"
            "\"name\": \"Bancada \\\"1\\\" \\\\ sala \xC3\xA9\", "
            R"("model": "Four-relay board", "sw_version": "relay-bridge 0.1"}})");
}

TEST(DiscoveryJson, EachRelayHasItsOwnTopicsAndIdAndOneDevice) {
  const std::string last = DiscoveryConfig(Bench(), 3, "0.1");
  for (const std::string_view part :
       {R"("name": "Relé 3")", R"("unique_id": "relay_bridge_bench1_3")",
        R"("command_topic": "cmnd/bench1/POWER4")", R"("state_topic": "stat/bench1/POWER4")",
        R"("identifiers": ["relay_bridge_bench1"])"})
    EXPECT_NE(last.find(part), std::string::npos) << part;
  // In the raw string, \t is a backslash and a letter: the tab must arrive escaped.
  EXPECT_NE(DiscoveryConfig(Bench(), 2, "0.1").find(R"("name": "tab\there")"), std::string::npos);
}

}  // namespace
}  // namespace relay::bridge
