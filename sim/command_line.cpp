/*
 * Turns the simulator's arguments into a SimSettings, or into one error message, and makes the
 * help and version texts. Parser walks the arguments once: Run hands each option to Option, which
 * fetches a value through Value or Number when the option takes one. A filled error_ is the sole
 * sign of failure and ends the walk, so the first mistake is the one reported. Nothing is carried
 * out here; even help and version are just flags for the caller.
 */
#include "sim/command_line.h"

#include <charconv>
#include <limits>
#include <span>
#include <string_view>

#include "serial/published_ports.h"

namespace relay::sim {
namespace {

// A whole decimal number in [low, high], or nothing.
std::optional<long long> ParseNumber(std::string_view text, long long low, long long high) {
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Digits must reach the end of the text: "12x" stops early, an empty text or "+5" does not
  // parse, and a number too large for long long is an error too.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

// One day, 86,400,000 ms.
constexpr long long kMaxMs = 24LL * 3600 * 1000;
constexpr long long kMaxFloodBytes = 1LL << 34;

class Parser {
 public:
  explicit Parser(std::span<const char* const> args) : args_(args) {}

  std::variant<SimSettings, std::string> Run() {
    while (error_.empty() && next_ < args_.size()) Option(args_[next_++]);
    // The message wins over settings gathered before the mistake, so a caller never gets a
    // half-read command line as settings.
    if (!error_.empty()) return error_;
    return settings_;
  }

 private:
  // Run has already moved next_ past this option, so Value finds the option's value there. A
  // repeated option overwrites its earlier value, except --fault, which adds to the set. --help
  // does not stop the walk: a wrong argument after it still yields an error.
  void Option(std::string_view option) {
    if (option == "--help" || option == "-h") {
      settings_.help = true;
    } else if (option == "--version") {
      settings_.version = true;
    } else if (option == "--publish") {
      PublishName(Value(option));
    } else if (option == "--link") {
      if (const auto path = Value(option)) settings_.link_path = *path;
    } else if (option == "--state") {
      // The range check comes before the cast, so the mask fits its four bits: 8 is relay 0 alone,
      // 9 is relays 0 and 3.
      if (const auto mask = Number(option, 0, 15))
        settings_.board.initial_mask = static_cast<RelayMask>(*mask);
    } else if (option == "--delay") {
      if (const auto ms = Number(option, 0, kMaxMs))
        settings_.board.reply_delay = std::chrono::milliseconds(*ms);
    } else if (option == "--status-every") {
      // Starts at 1, unlike --delay, where 0 is allowed: a period of 0 ms would be no period.
      if (const auto ms = Number(option, 1, kMaxMs))
        settings_.board.status_every = std::chrono::milliseconds(*ms);
    } else if (option == "--all-off-status") {
      AllOffStatusFrame(Value(option));
    } else if (option == "--fault") {
      Fault(Value(option));
    } else if (option == "--flood") {
      if (const auto bytes = Number(option, 1, kMaxFloodBytes))
        settings_.flood_bytes = static_cast<std::size_t>(*bytes);
    } else {
      error_ = "unknown argument '" + std::string(option) + "'";
    }
  }

  void AllOffStatusFrame(const std::optional<std::string>& frame) {
    // No value means that Value has already set the error; returning here keeps that message.
    // Fault and PublishName do the same.
    if (!frame) return;
    if (*frame == "@TX0") {
      settings_.board.all_off_status = AllOffStatus::kAllOffFrame;
    } else if (*frame == "@TS@") {
      settings_.board.all_off_status = AllOffStatus::kStatusFrame;
    } else {
      error_ = "--all-off-status needs @TX0 or @TS@, got '" + *frame + "'";
    }
  }

  void Fault(const std::optional<std::string>& name) {
    if (!name) return;
    if (const auto fault = FirmwareFaultNamed(*name)) return settings_.board.faults.Add(*fault);
    error_ = "--fault needs one of";
    // The names come from the same table as the usage text's list, so the two agree when a fault
    // is added.
    for (const FirmwareFaultInfo& info : FirmwareFaults()) error_ += " " + std::string(info.name);
    error_ += ", got '" + *name + "'";
  }

  void PublishName(const std::optional<std::string>& name) {
    if (!name) return;
    // Only the form of the name is checked here, not whether another simulator already uses it.
    if (!relay::serial::IsPublishableName(*name)) {
      error_ = "--publish needs a plain file name (no '/', no leading '.'), got '" + *name + "'";
      return;
    }
    settings_.publish_name = *name;
  }

  std::optional<std::string> Value(std::string_view option) {
    // Whatever comes next is taken as the value, even if it looks like an option: "--link --help"
    // sets the path to "--help" and shows no help.
    if (next_ < args_.size()) return std::string(args_[next_++]);
    error_ = std::string(option) + " needs a value";
    return std::nullopt;
  }

  // Returns nothing only with error_ set, so callers just skip their assignment. For example,
  // "--state 16" parses as a number but is above 15, and the message names both limits and the
  // text given.
  std::optional<long long> Number(std::string_view option, long long low, long long high) {
    const auto text = Value(option);
    if (!text) return std::nullopt;
    const auto value = ParseNumber(*text, low, high);
    if (!value) {
      error_ = std::string(option) + " needs a whole number from " + std::to_string(low) + " to " +
               std::to_string(high) + ", got '" + *text + "'";
    }
    return value;
  }

  std::span<const char* const> args_;
  std::size_t next_ = 0;
  SimSettings settings_;
  std::string error_;
};

}  // namespace

std::variant<SimSettings, std::string> ParseCommandLine(int argc, const char* const* argv) {
  // Without even a program name, argc - 1 would be negative and turn into a huge span length; the
  // defaults are returned instead.
  if (argc < 1) return SimSettings{};
  return Parser(std::span(argv + 1, static_cast<std::size_t>(argc - 1))).Run();
}

namespace {

// One line per fault, under --fault in the usage text.
std::string FaultList() {
  std::string lines;
  for (const FirmwareFaultInfo& info : FirmwareFaults()) {
    std::string line = "    " + std::string(info.name);
    // Pads to column 23, where the usage text's other descriptions start: a ten-letter name fills
    // 14 columns and gets 9 spaces. resize also cuts, so a name must stay within 18 letters to
    // keep a space behind it.
    line.resize(23, ' ');
    lines += line + std::string(info.description) + "\n";
  }
  return lines;
}

}  // namespace

std::string UsageText() {
  // Raw literals print as laid out, so their lines start at the left margin whatever the code's
  // indentation. FaultList's lines each end in a newline, which lets --help follow directly.
  return R"(Usage: relay-board-sim [options]
Plays the four-relay board on a pseudo-terminal. Prints the device path as
the first line, then serves until a signal such as SIGINT or SIGTERM ends it;
its links go with it.

The board can be unplugged and plugged back in by signals, to try what a
panel does when a board goes away and comes back:
  SIGUSR1              unplug: the pseudo-terminal goes (a program holding it
                       open sees a hang-up), and so do the links, so no port
                       search lists the board meanwhile
  SIGUSR2              plug back in: a new pseudo-terminal, its path printed
                       as the next line, under the same links; the relays are
                       all off, as on a board that lost power
  Each does nothing when the board is unplugged, or plugged in, already.
  For example: kill -USR1 <pid>; sleep 2; kill -USR2 <pid>

  --publish NAME       link NAME in the published-ports folder to the device,
                       so the panel's port search lists it while this
                       simulator runs; a name another one uses is refused
  --link PATH          link PATH to the device; PATH must not exist yet
  --state MASK         initial relays, 0..15 (8 = relay 0 ... 1 = relay 3)
  --delay MS           wait MS milliseconds before each reply
  --status-every MS    send the status reply on its own every MS milliseconds
  --all-off-status FRAME
                       the status reply while every relay is off: @TX0 (the
                       default) or @TS@ (the status frame of mask 0, as some
                       boards' firmware sends it)
  --flood N            send N bytes of replies mixed with noise, then serve on
  --fault NAME         play firmware with this mistake (may be repeated), to
                       see a checker such as relay-board-check find it:
)" + FaultList() +
         R"(  --help               show this text
  --version            show the version
)";
}

std::string VersionText() { return std::string("relay-board-sim ") + RELAY_PANEL_VERSION; }

}  // namespace relay::sim
