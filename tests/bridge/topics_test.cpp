/*
 * Checks the MQTT names built for a board and the rules for the parts users choose. CommandTopic
 * and CommandedRelay are opposites: one writes a relay's number into a topic, the other reads it
 * back. The two problem functions return the reason for a refusal, or empty text.
 */
#include "bridge/topics.h"

#include <gtest/gtest.h>

namespace relay::bridge {
namespace {

// Relays count from 0 in the code and in the ids, but from 1 in the POWER topics: relay 2 has the
// state topic POWER3.
TEST(Topics, EveryTopicOfABoard) {
  EXPECT_EQ(CommandTopic("bench1", 0), "cmnd/bench1/POWER1");
  EXPECT_EQ(CommandTopic("bench1", 3), "cmnd/bench1/POWER4");
  EXPECT_EQ(CommandFilter("bench1"), "cmnd/bench1/+");
  EXPECT_EQ(StateTopic("bench1", 2), "stat/bench1/POWER3");
  EXPECT_EQ(AvailabilityTopic("bench1"), "tele/bench1/LWT");
  EXPECT_EQ(DiscoveryTopic("homeassistant", "bench1", 0),
            "homeassistant/switch/relay_bridge_bench1_0/config");
  // The prefix may itself have several levels.
  EXPECT_EQ(DiscoveryTopic("lab/ha", "b-2", 3), "lab/ha/switch/relay_bridge_b-2_3/config");
  EXPECT_EQ(DiscoveryStatusTopic("homeassistant"), "homeassistant/status");
  EXPECT_EQ(UniqueId("bench1", 1), "relay_bridge_bench1_1");
  EXPECT_EQ(DeviceId("bench1"), "relay_bridge_bench1");
}

struct TopicCase {
  std::string_view topic;
  // Nothing when the topic names no relay of this board.
  std::optional<int> relay;
};

// The filter "cmnd/bench1/+" also lets through topics such as POWER5, so these have to be sorted
// out on arrival. POWER10 must not be taken for POWER1 with something after it.
const TopicCase kCommandTopics[] = {
    {"cmnd/bench1/POWER1", 0},   {"cmnd/bench1/POWER2", 1},
    {"cmnd/bench1/POWER3", 2},   {"cmnd/bench1/POWER4", 3},
    {"cmnd/bench1/POWER0", {}},  {"cmnd/bench1/POWER5", {}},
    {"cmnd/bench1/POWER", {}},   {"cmnd/bench1/power1", {}},
    {"cmnd/bench1/POWER10", {}}, {"cmnd/bench2/POWER1", {}},
    {"stat/bench1/POWER1", {}},  {"cmnd/bench1/POWER1/x", {}},
    {"cmnd/bench1", {}},         {"", {}},
};

TEST(Topics, OnlyTheBoardsOwnFourCommandTopicsNameARelay) {
  for (const TopicCase& row : kCommandTopics)
    EXPECT_EQ(CommandedRelay(row.topic, "bench1"), row.relay) << row.topic;
}

struct NameCase {
  std::string_view name;
  std::string_view problem;  // empty: fine
};

// A character reserved in MQTT gets its own message; other unsuitable ones, such as a dot, share
// the general one.
const NameCase kNames[] = {
    {"bench1", ""},
    {"A-z_0-9", ""},
    {"x", ""},
    {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", ""},  // 32
    {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "a board's name has at most 32 characters"},
    {"", "a board needs a name"},
    {"a+b", "'+' is reserved in MQTT topics"},
    {"a#", "'#' is reserved in MQTT topics"},
    {"lab/a", "'/' is reserved in MQTT topics"},
    {"a.b", "a board's name has only A-Z, a-z, 0-9, '_' and '-'"},
    {"a b", "a board's name has only A-Z, a-z, 0-9, '_' and '-'"},
    {"bancada\xC3\xA9", "a board's name has only A-Z, a-z, 0-9, '_' and '-'"},
};

TEST(Topics, BoardNames) {
  for (const NameCase& row : kNames) EXPECT_EQ(BoardNameProblem(row.name), row.problem) << row.name;
}

TEST(Topics, DiscoveryPrefixes) {
  for (const std::string_view fine : {"homeassistant", "", "lab/ha", "ha-2"})
    EXPECT_EQ(DiscoveryPrefixProblem(fine), "") << fine;
  // An empty prefix is fine, but an empty level is not, whether at the start, at the end or in the
  // middle.
  for (const std::string_view bad : {"ha+", "#", "/ha", "ha/", "lab//ha"})
    EXPECT_NE(DiscoveryPrefixProblem(bad), "") << bad;
}

}  // namespace
}  // namespace relay::bridge
