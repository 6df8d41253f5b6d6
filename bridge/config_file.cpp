/*
 * Reads a configuration file into a BridgeConfig, or into a ConfigError that names the line at
 * fault. LoadConfig fetches the text, ParseIni splits it into sections, and Reader takes these in
 * file order, sending each entry to the handler for its key. The first problem ends the reading:
 * Refuse throws from however deep, and ParseConfig catches it and adds the file's name. Reader
 * gathers the result in config_ and remembers the boards seen so far, so that a name or device
 * used twice is found.
 */
#include "bridge/config_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

#include "bridge/ini_text.h"
#include "bridge/topics.h"
#include "serial/mode_text.h"
#include "text/utf8.h"

namespace relay::bridge {
namespace {

constexpr std::string_view kBoardSection = "board";
constexpr int kTlsPort = 8883;

struct Refused {
  int line = 0;
  std::string reason;
};

[[noreturn]] void Refuse(int line, std::string reason) { throw Refused{line, std::move(reason)}; }

std::string Quoted(std::string_view key) { return "'" + std::string(key) + "'"; }

// A value the bridge takes as text: present, and UTF-8.
const std::string& TextOf(const IniEntry& entry) {
  if (entry.value.empty()) Refuse(entry.line, Quoted(entry.key) + " has no value");
  if (!text::IsValidUtf8(entry.value)) Refuse(entry.line, Quoted(entry.key) + " is not UTF-8 text");
  return entry.value;
}

int NumberOf(const IniEntry& entry, int least, int most) {
  const std::string& value = TextOf(entry);
  // Nine digits at most keep std::stoi within an int, so it cannot throw. Anything else becomes
  // -1, which is refused as long as the least allowed is 0 or more.
  const bool digits = value.size() <= 9 && value.find_first_not_of("0123456789") == value.npos;
  const int number = digits ? std::stoi(value) : -1;
  if (number < least || number > most)
    Refuse(entry.line, Quoted(entry.key) + " must be a number from " + std::to_string(least) +
                           " to " + std::to_string(most));
  return number;
}

std::string BaudOf(const IniEntry& entry) {
  const std::string& value = TextOf(entry);
  // The digits are checked first because the value is put into a longer mode text: a comma in it
  // would otherwise add fields of its own. Whether the speed itself is acceptable is left to
  // ParseModeText.
  if (value.find_first_not_of("0123456789") != value.npos ||
      !serial::ParseModeText(value + ",N,8,1"))
    Refuse(entry.line, "'baud' must be a speed in bits per second, such as 115200");
  return value;
}

PowerOn PowerOnOf(const IniEntry& entry) {
  const std::string& value = TextOf(entry);
  if (value == "keep") return {};
  if (value == "off") return {PowerOn::Kind::kAllOff, {}};
  if (value == "on") return {PowerOn::Kind::kAllOn, {}};
  PowerOn each{PowerOn::Kind::kEach, {}};
  // One digit for each relay, relay 0 leftmost: 1010 switches relays 0 and 2 on, 1 and 3 off. The
  // length check also keeps value[relay] below in range.
  if (value.size() != each.each.size() || value.find_first_not_of("01") != value.npos)
    Refuse(entry.line,
           "'power_on' is keep, off, on, or four digits 0 or 1 for relays 0 to 3 (such as 1010)");
  for (std::size_t relay = 0; relay < each.each.size(); ++relay)
    each.each[relay] = value[relay] == '1';
  return each;
}

using KeyHandler = std::function<void(const IniEntry&)>;

// Every entry through its key's handler; a key the section does not know,
// or one given twice, is refused.
void ApplyEntries(const IniSection& section, const std::map<std::string, KeyHandler>& keys) {
  // Key to the line it first stood on, for the message about a repeat. The check comes before the
  // handler runs, so a second value never overwrites the first.
  std::map<std::string, int> seen;
  for (const IniEntry& entry : section.entries) {
    const auto handler = keys.find(entry.key);
    if (handler == keys.end())
      Refuse(entry.line, "unknown key " + Quoted(entry.key) + " in [" + section.header + "]");
    if (const auto [first, fresh] = seen.emplace(entry.key, entry.line); !fresh)
      Refuse(entry.line, Quoted(entry.key) + " is given twice in [" + section.header +
                             "] (first on line " + std::to_string(first->second) + ")");
    handler->second(entry);
  }
}

// Two names for one device (a by-id link and the node it points to) are
// the same device; a device that is not there now is known by its name.
std::string DeviceKey(const std::string& port) {
  std::error_code error;
  const std::filesystem::path real = std::filesystem::canonical(port, error);
  // With no device to resolve, the name as written is compared instead, so a board that is
  // unplugged does not make the configuration invalid.
  return error ? port : real.string();
}

class Reader {
 public:
  // Keeps a reference to files, which must outlive the Reader. The client id set here is a default
  // that a client_id entry replaces.
  Reader(const std::string& hostname, const NamedFiles& files) : files_(files) {
    config_.mqtt.client_id = "relay-bridge-" + hostname;
  }

  // Good for one call, since config_ is moved out at the end. The sections may come in any order,
  // and [mqtt] may be missing, which leaves the defaults.
  BridgeConfig Read(const std::vector<IniSection>& sections) {
    for (const IniSection& section : sections) Section(section);
    if (config_.boards.empty()) Refuse(0, "no [board NAME] section: there is nothing to bridge");
    return std::move(config_);
  }

 private:
  void Section(const IniSection& section) {
    if (section.header == "mqtt") return Mqtt(section);
    if (section.header == kBoardSection)
      Refuse(section.line, "a board's section needs its name: [board NAME]");
    // The space belongs to the test: [boards] does not match and is refused below as an unknown
    // section.
    if (section.header.starts_with(std::string(kBoardSection) + " ")) {
      const std::string name = section.header.substr(kBoardSection.size() + 1);
      return Board(section, name.substr(name.find_first_not_of(' ')));
    }
    Refuse(section.line, "unknown section [" + section.header + "] ([mqtt] or [board NAME])");
  }

  void Mqtt(const IniSection& section) {
    if (mqtt_line_ != 0)
      Refuse(section.line,
             "[mqtt] is given twice (first on line " + std::to_string(mqtt_line_) + ")");
    mqtt_line_ = section.line;
    MqttSettings& mqtt = config_.mqtt;
    // Handlers run in the order of the file's entries, so whatever depends on two keys is noted
    // here and settled after ApplyEntries. A username may thus stand below its password_file.
    bool port_given = false;
    int password_line = 0;
    ApplyEntries(section, {
                              {"host", [&](const IniEntry& e) { mqtt.host = TextOf(e); }},
                              {"port",
                               [&](const IniEntry& e) {
                                 mqtt.port = NumberOf(e, 1, 65535);
                                 port_given = true;
                               }},
                              {"username", [&](const IniEntry& e) { mqtt.username = TextOf(e); }},
                              {"password_file",
                               [&](const IniEntry& e) {
                                 Password(e);
                                 password_line = e.line;
                               }},
                              {"ca_file", [&](const IniEntry& e) { CaFile(e); }},
                              {"client_id", [&](const IniEntry& e) { mqtt.client_id = TextOf(e); }},
                              {"discovery_prefix", [&](const IniEntry& e) { DiscoveryPrefix(e); }},
                          });
    if (password_line != 0 && mqtt.username.empty())
      Refuse(password_line, "'password_file' needs a 'username' beside it");
    // A port from the file wins even with TLS on: ca_file alone gives 8883, while ca_file with
    // port = 1883 stays at 1883.
    if (!port_given && !mqtt.ca_file.empty()) mqtt.port = kTlsPort;
  }

  void Password(const IniEntry& entry) {
    config_.mqtt.password_file = TextOf(entry);
    auto password = files_.read_password(config_.mqtt.password_file);
    // The file is read while the configuration is parsed, so an unusable one is reported at the
    // line that names it.
    if (const auto* refusal = std::get_if<FileRefusal>(&password)) Refuse(entry.line, refusal->why);
    config_.mqtt.password = std::move(std::get<std::string>(password));
  }

  void CaFile(const IniEntry& entry) {
    config_.mqtt.ca_file = TextOf(entry);
    if (const auto refusal = files_.check_readable(config_.mqtt.ca_file))
      Refuse(entry.line, refusal->why);
  }

  void DiscoveryPrefix(const IniEntry& entry) {
    // TextOf is not used here because it refuses an empty value, and an empty prefix is how
    // discovery is turned off.
    if (!text::IsValidUtf8(entry.value)) Refuse(entry.line, "'discovery_prefix' is not UTF-8 text");
    if (std::string problem = DiscoveryPrefixProblem(entry.value); !problem.empty())
      Refuse(entry.line, problem);
    config_.mqtt.discovery_prefix = entry.value;
  }

  void Board(const IniSection& section, const std::string& name) {
    if (std::string problem = BoardNameProblem(name); !problem.empty())
      Refuse(section.line, "[board " + name + "]: " + problem);
    BoardSettings board = Defaults(name);
    int port_line = 0;
    std::map<std::string, KeyHandler> keys = {
        {"port",
         [&](const IniEntry& e) {
           board.port = TextOf(e);
           port_line = e.line;
         }},
        {"baud", [&](const IniEntry& e) { board.baud = BaudOf(e); }},
        {"label", [&](const IniEntry& e) { board.label = TextOf(e); }},
        {"power_on", [&](const IniEntry& e) { board.power_on = PowerOnOf(e); }},
    };
    // Adds the keys relay0, relay1 and so on. The handlers run after this loop has ended, so relay
    // is captured by value; board outlives them and is captured by reference.
    for (std::size_t relay = 0; relay < board.relay_names.size(); ++relay)
      keys.emplace("relay" + std::to_string(relay),
                   [&board, relay](const IniEntry& e) { board.relay_names[relay] = TextOf(e); });
    ApplyEntries(section, keys);
    if (port_line == 0) Refuse(section.line, "[board " + name + "] has no 'port'");
    // Must come after the entries are applied, as it compares the port, and before board is moved
    // away.
    Unique(board, section.line, port_line);
    config_.boards.push_back(std::move(board));
  }

  static BoardSettings Defaults(const std::string& name) {
    BoardSettings board;
    board.name = name;
    board.label = name;
    // The escapes are the UTF-8 bytes of é, so relay 0 is called "Relé 0" unless the file names
    // it.
    for (std::size_t relay = 0; relay < board.relay_names.size(); ++relay)
      board.relay_names[relay] = "Rel\xC3\xA9 " + std::to_string(relay);
    return board;
  }

  // Compares the board with those before it and then records it. A repeated name is reported at
  // the section's line, a shared device at the port's; both messages point back to the earlier
  // board's section.
  void Unique(const BoardSettings& board, int section_line, int port_line) {
    const std::string device = DeviceKey(board.port);
    for (const Seen& other : seen_) {
      if (other.name == board.name)
        Refuse(section_line, "board " + Quoted(board.name) + " is given twice (first on line " +
                                 std::to_string(other.line) + ")");
      if (other.device == device)
        Refuse(port_line, "port " + board.port + " is board " + Quoted(other.name) +
                              "'s already (line " + std::to_string(other.line) + ")");
    }
    seen_.push_back({board.name, device, section_line});
  }

  struct Seen {
    std::string name;
    std::string device;
    int line = 0;
  };
  const NamedFiles& files_;
  BridgeConfig config_;
  int mqtt_line_ = 0;
  std::vector<Seen> seen_;
};

std::string HostName() {
  // One byte less than the array is offered to gethostname, so the last stays zero and the name is
  // terminated even if it is cut short.
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  return name;
}

}  // namespace

std::string ErrorText(const ConfigError& error) {
  if (error.line == 0) return error.file + ": " + error.reason;
  return error.file + ":" + std::to_string(error.line) + ": " + error.reason;
}

std::variant<BridgeConfig, ConfigError> ParseConfig(std::string_view text, const std::string& file,
                                                    const std::string& hostname,
                                                    const NamedFiles& files) {
  auto sections = ParseIni(text);
  if (const auto* error = std::get_if<IniError>(&sections))
    return ConfigError{file, error->line, error->reason};
  // Only refusals become a ConfigError here; other exceptions pass through to the caller.
  try {
    return Reader(hostname, files).Read(std::get<std::vector<IniSection>>(sections));
  } catch (const Refused& refused) {
    return ConfigError{file, refused.line, refused.reason};
  }
}

std::variant<BridgeConfig, ConfigError> LoadConfig(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open())
    return ConfigError{path, 0, std::string("cannot be read: ") + std::strerror(errno)};
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return ConfigError{path, 0, "cannot be read"};
  return ParseConfig(text.str(), path, HostName());
}

}  // namespace relay::bridge
