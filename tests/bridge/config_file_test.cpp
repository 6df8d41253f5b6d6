#include "bridge/config_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temporary_folder.h"

namespace relay::bridge {
namespace {

namespace fs = std::filesystem;

// Password and CA files as the test says they are: no file is read.
NamedFiles FakeFiles() {
  NamedFiles files;
  // The return type is spelled out because the two returns have different types, which a lambda
  // could not deduce by itself.
  files.read_password = [](const fs::path& path) -> std::variant<std::string, FileRefusal> {
    if (path == "/etc/relay-bridge/password") return std::string("s3cret");
    // The refusal's text reappears unchanged after the file name and line in the expected error,
    // so the /etc/open-password row in kRefusals depends on this wording.
    return FileRefusal{"cannot use " + path.string() + ": group or others may read it"};
  };
  files.check_readable = [](const fs::path& path) -> std::optional<FileRefusal> {
    if (path == "/etc/relay-bridge/ca.crt") return std::nullopt;
    return FileRefusal{"cannot use " + path.string() + ": No such file or directory"};
  };
  return files;
}

// Both fixed arguments show up in expectations: "bridge.conf" starts each message in kRefusals,
// and "lab3" ends the default client id, "relay-bridge-lab3".
std::variant<BridgeConfig, ConfigError> Parse(std::string_view text) {
  return ParseConfig(text, "bridge.conf", "lab3", FakeFiles());
}

// For text that should be accepted. A refusal is recorded as a failure together with its message,
// and the caller goes on with a default BridgeConfig, because a fatal assertion cannot be used in
// a function that returns a value.
BridgeConfig Parsed(std::string_view text) {
  auto parsed = Parse(text);
  if (const auto* error = std::get_if<ConfigError>(&parsed)) {
    ADD_FAILURE() << ErrorText(*error);
    return {};
  }
  return std::get<BridgeConfig>(parsed);
}

// A port is the one key a board must have, so this is enough for a valid file. It ends in a
// newline and can follow other sections, as in the test of port 65535.
constexpr std::string_view kOneBoard = "[board bench1]\nport = /tmp/relay-test/board0\n";

TEST(ConfigFile, DefaultsForEverythingButThePort) {
  const BridgeConfig config = Parsed(kOneBoard);
  EXPECT_EQ(config.mqtt.host, "127.0.0.1");
  EXPECT_EQ(config.mqtt.port, 1883);
  EXPECT_EQ(config.mqtt.client_id, "relay-bridge-lab3");
  EXPECT_EQ(config.mqtt.discovery_prefix, "homeassistant");
  EXPECT_TRUE(config.mqtt.username.empty());
  EXPECT_TRUE(config.mqtt.ca_file.empty());
  // Asserted, not just expected: after a refusal Parsed hands back a default config, and boards[0]
  // must not be read unless it is there.
  ASSERT_EQ(config.boards.size(), 1u);
  const BoardSettings& board = config.boards[0];
  EXPECT_EQ(board.name, "bench1");
  EXPECT_EQ(board.port, "/tmp/relay-test/board0");
  EXPECT_EQ(board.baud, "115200");
  EXPECT_EQ(board.label, "bench1");
  // The two escaped bytes are "é" in UTF-8. Default relay names count from 0, like the keys relay0
  // and so on, although the topics count from 1.
  EXPECT_EQ(board.relay_names[0], "Rel\xC3\xA9 0");
  EXPECT_EQ(board.relay_names[3], "Rel\xC3\xA9 3");
  EXPECT_EQ(board.power_on, PowerOn{});
}

// Covers comments on their own line, after a value and after a section header. The second board
// also shows that one board's baud, relay names and power_on do not depend on the other's.
TEST(ConfigFile, TheIssuesExampleWithCommentsAndTwoBoards) {
  const BridgeConfig config = Parsed(
      "# the lab's bridge\n"
      "[mqtt]\n"
      "host = 127.0.0.1            ; default 127.0.0.1\n"
      "username = bench\n"
      "password_file = /etc/relay-bridge/password   ; refused when others may read it\n"
      "ca_file = /etc/relay-bridge/ca.crt\n"
      "client_id = relay-bridge-lab3\n"
      "discovery_prefix = homeassistant\n"
      "\n"
      "[board bench1]   ; the name is the topic\n"
      "port = /dev/serial/by-id/usb-FTDI_FT232R_A50285BI-if00-port0\n"
      "baud = 9600\n"
      "label = Bancada 1\n"
      "relay0 = Fonte do alvo\n"
      "power_on = 1010\n"
      "[board bench-2_b]\n"
      "port = /tmp/relay-test/board1\n"
      "label = Bancada#2\n"
      "power_on = off\n");
  EXPECT_EQ(config.mqtt.port, 8883);  // TLS on, no port given
  EXPECT_EQ(config.mqtt.username, "bench");
  EXPECT_EQ(config.mqtt.password, "s3cret");
  EXPECT_EQ(config.mqtt.ca_file, "/etc/relay-bridge/ca.crt");
  ASSERT_EQ(config.boards.size(), 2u);
  EXPECT_EQ(config.boards[0].baud, "9600");
  EXPECT_EQ(config.boards[0].label, "Bancada 1");
  EXPECT_EQ(config.boards[0].relay_names[0], "Fonte do alvo");
  // Naming relay0 leaves the other relays with their default names.
  EXPECT_EQ(config.boards[0].relay_names[1], "Rel\xC3\xA9 1");
  // The digits of 1010 stand for relays 0 to 3 from left to right, so relays 0 and 2 go on and
  // relays 1 and 3 go off.
  EXPECT_EQ(config.boards[0].power_on, (PowerOn{PowerOn::Kind::kEach, {true, false, true, false}}));
  EXPECT_EQ(config.boards[1].name, "bench-2_b");
  EXPECT_EQ(config.boards[1].label, "Bancada#2");  // '#' inside a word is no comment
  EXPECT_EQ(config.boards[1].power_on.kind, PowerOn::Kind::kAllOff);
}

TEST(ConfigFile, PortsAndPowerOnWordsAndAnEmptyDiscoveryPrefix) {
  const BridgeConfig config = Parsed(
      "[mqtt]\nport = 1\nca_file = /etc/relay-bridge/ca.crt\ndiscovery_prefix =\n"
      "[board a]\nport = /tmp/relay-test/board0\npower_on = on\n"
      "[board b]\nport = /tmp/relay-test/board1\npower_on = keep\n");
  EXPECT_EQ(config.mqtt.port, 1);  // given, so kept with TLS
  // An empty value is accepted for this key, whereas "host =" is refused in kRefusals.
  EXPECT_TRUE(config.mqtt.discovery_prefix.empty());
  EXPECT_EQ(config.boards[0].power_on.kind, PowerOn::Kind::kAllOn);
  EXPECT_EQ(config.boards[1].power_on.kind, PowerOn::Kind::kKeep);
  // The upper end of the port range; the 1 above is the lower end. Their neighbours 65536 and 0
  // are among the refusals.
  EXPECT_EQ(Parsed("[mqtt]\nport = 65535\n" + std::string(kOneBoard)).mqtt.port, 65535);
}

TEST(ConfigFile, BoardNamesAtTheLimitOfTheirLength) {
  // 32 characters are still accepted; the row of x's in kRefusals is longer and is refused.
  const std::string longest(32, 'x');
  EXPECT_EQ(Parsed("[board " + longest + "]\nport = /tmp/relay-test/board0\n").boards[0].name,
            longest);
}

struct Refusal {
  std::string_view text;
  std::string_view error;  // as ErrorText gives it
  // Needed only for rows whose subject is the missing board itself. Any other row without a board
  // would risk that complaint in place of the one it is about.
  bool alone = false;      // as it is; else with a board after it, where it has none
};

// Each text has one fault, and the line in the message is where that fault stands: a bad value at
// its key, a missing port at the board's header, a repeated thing at its second appearance with
// the first in brackets. A fault of the whole file, such as no board at all, has no line number. A
// text that gets a board appended must end in a newline, or the added header would run into its
// last line.
const Refusal kRefusals[] = {
    // The grammar.
    {"port = /tmp/relay-test/board0\n", "bridge.conf:1: 'port' is outside any section"},
    {"[mqtt\n", "bridge.conf:1: a section header must end with ']'"},
    {"[mqtt]\nhost\n", "bridge.conf:2: expected 'key = value' or a [section]"},
    {"[mqtt]\n = x\n", "bridge.conf:2: a key is missing before '='"},
    // Sections.
    {"", "bridge.conf: no [board NAME] section: there is nothing to bridge", true},
    {"[mqtt]\nhost = h\n", "bridge.conf: no [board NAME] section: there is nothing to bridge",
     true},
    {"[broker]\n", "bridge.conf:1: unknown section [broker] ([mqtt] or [board NAME])"},
    {"[board]\n", "bridge.conf:1: a board's section needs its name: [board NAME]"},
    {"[mqtt]\n[mqtt]\n", "bridge.conf:2: [mqtt] is given twice (first on line 1)"},
    // Unknown and repeated keys.
    {"[mqtt]\npassword = x\n", "bridge.conf:2: unknown key 'password' in [mqtt]"},
    {"[board a]\nport = /tmp/relay-test/board0\nrelay4 = x\n",
     "bridge.conf:3: unknown key 'relay4' in [board a]"},
    {"[mqtt]\nhost = a\n\nhost = b\n",
     "bridge.conf:4: 'host' is given twice in [mqtt] (first on line 2)"},
    // Values.
    {"[mqtt]\nhost =\n", "bridge.conf:2: 'host' has no value"},
    {"[mqtt]\nport = 0\n", "bridge.conf:2: 'port' must be a number from 1 to 65535"},
    {"[mqtt]\nport = 65536\n", "bridge.conf:2: 'port' must be a number from 1 to 65535"},
    {"[mqtt]\nport = 18x3\n", "bridge.conf:2: 'port' must be a number from 1 to 65535"},
    {"[mqtt]\nport = -1\n", "bridge.conf:2: 'port' must be a number from 1 to 65535"},
    {"[mqtt]\nusername = b\xFFnch\n", "bridge.conf:2: 'username' is not UTF-8 text"},
    {"[mqtt]\ndiscovery_prefix = home+assistant\n",
     "bridge.conf:2: '+' is reserved in MQTT topics"},
    {"[mqtt]\ndiscovery_prefix = homeassistant/\n",
     "bridge.conf:2: the discovery prefix has an empty topic level"},
    {"[board a]\nport = /tmp/relay-test/board0\nbaud = fast\n",
     "bridge.conf:3: 'baud' must be a speed in bits per second, such as 115200"},
    {"[board a]\nport = /tmp/relay-test/board0\nbaud = 0\n",
     "bridge.conf:3: 'baud' must be a speed in bits per second, such as 115200"},
    {"[board a]\nport = /tmp/relay-test/board0\npower_on = 101\n",
     "bridge.conf:3: 'power_on' is keep, off, on, or four digits 0 or 1 for relays 0 to 3 (such as "
     "1010)"},
    {"[board a]\nport = /tmp/relay-test/board0\npower_on = 1012\n",
     "bridge.conf:3: 'power_on' is keep, off, on, or four digits 0 or 1 for relays 0 to 3 (such as "
     "1010)"},
    {"[board a]\nport = /tmp/relay-test/board0\nlabel = Bancada \xE9\n",
     "bridge.conf:3: 'label' is not UTF-8 text"},
    // Board names: MQTT's reserved characters, and the rest.
    {"[board a+b]\nport = /tmp/relay-test/board0\n",
     "bridge.conf:1: [board a+b]: '+' is reserved in MQTT topics"},
    {"[board a#]\nport = /tmp/relay-test/board0\n",
     "bridge.conf:1: [board a#]: '#' is reserved in MQTT topics"},
    {"[board lab/a]\nport = /tmp/relay-test/board0\n",
     "bridge.conf:1: [board lab/a]: '/' is reserved in MQTT topics"},
    {"[board a b]\nport = /tmp/relay-test/board0\n",
     "bridge.conf:1: [board a b]: a board's name has only A-Z, a-z, 0-9, '_' and '-'"},
    {"[board Bancada\xC3\xA9]\nport = /tmp/relay-test/board0\n",
     "bridge.conf:1: [board Bancada\xC3\xA9]: a board's name has only A-Z, a-z, 0-9, '_' and '-'"},
    {"[board xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx]\nport = /tmp/relay-test/board0\n",
     "bridge.conf:1: [board xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx]: a board's name has at most 32 "
     "characters"},
    // Missing keys, and what comes twice.
    {"[board a]\nlabel = A\n", "bridge.conf:1: [board a] has no 'port'"},
    {"[board a]\nport = /tmp/relay-test/board0\n[board a]\nport = /tmp/relay-test/board1\n",
     "bridge.conf:3: board 'a' is given twice (first on line 1)"},
    {"[board a]\nport = /tmp/relay-test/board0\n[board b]\nport = /tmp/relay-test/board0\n",
     "bridge.conf:4: port /tmp/relay-test/board0 is board 'a''s already (line 1)"},
    // The files it names.
    {"[mqtt]\nusername = bench\npassword_file = /etc/open-password\n",
     "bridge.conf:3: cannot use /etc/open-password: group or others may read it"},
    {"[mqtt]\npassword_file = /etc/relay-bridge/password\n",
     "bridge.conf:2: 'password_file' needs a 'username' beside it"},
    {"[mqtt]\nca_file = /etc/missing.crt\n",
     "bridge.conf:2: cannot use /etc/missing.crt: No such file or directory"},
};

// Compares the complete message, so a change of wording, line or file name in the parser has to be
// made in the table too.
TEST(ConfigFile, EveryRefusalNamesTheFileTheLineAndTheReason) {
  for (const Refusal& row : kRefusals) {
    const std::string text(row.text);
    // The board comes after the row's lines, so that their numbers stand.
    const bool has_board = row.alone || text.find("[board") != std::string::npos;
    const auto parsed = Parse(has_board ? text : text + "[board zz]\nport = /dev/ttyS9\n");
    const auto* error = std::get_if<ConfigError>(&parsed);
    // An accepted row ends the whole loop, since the pointer is used on the next line; a wrong
    // message only marks its row and the loop goes on.
    ASSERT_NE(error, nullptr) << text;
    EXPECT_EQ(ErrorText(*error), row.error) << text;
  }
}

// Comparing the two port strings would find no clash here. The parser has to follow the link to
// see that both boards would use one device.
TEST(ConfigFile, TwoNamesOfOneDeviceAreOneDevice) {
  const relay::testing::TemporaryFolder temporary("bridge-config");
  const fs::path dir = temporary.Path();
  // The stream is a temporary, so the file exists and is closed before the link to it is made and
  // the text is parsed.
  std::ofstream(dir / "ttyUSB0").put('x');
  fs::create_symlink(dir / "ttyUSB0", dir / "by-id-link");
  const auto parsed = Parse("[board a]\nport = " + (dir / "by-id-link").string() +
                            "\n[board b]\nport = " + (dir / "ttyUSB0").string() + "\n");
  const auto* error = std::get_if<ConfigError>(&parsed);
  ASSERT_NE(error, nullptr);
  // Board b's port line: each board takes two lines, and the clash is reported at the second port.
  EXPECT_EQ(error->line, 4);
}

// LoadConfig opens the path itself, unlike ParseConfig, which is given the text. With nothing read
// there is no line to name, so the reason follows the path directly.
TEST(ConfigFile, AFileThatCannotBeReadIsSaidSo) {
  const auto loaded = LoadConfig("/nonexistent/relay-bridge.conf");
  const auto* error = std::get_if<ConfigError>(&loaded);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(ErrorText(*error),
            "/nonexistent/relay-bridge.conf: cannot be read: No such file or directory");
}

}  // namespace
}  // namespace relay::bridge
