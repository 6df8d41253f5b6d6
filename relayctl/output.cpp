/*
 * Formats relay states, port lists and frames into strings and hands them back; nothing here
 * writes to a stream. The text forms share Pairs, which leaves a separator after each relay it
 * names, and each caller keeps or trims the last one. The JSON forms of relays share JsonRelays,
 * where the position in the array is the relay's number. Free text goes into JSON through
 * text::JsonString, and a missing value becomes a bare null.
 */
#include "relayctl/output.h"

#include <cstdio>

#include "text/json_text.h"

namespace relay::relayctl {
namespace {

using relay::RelayState;

std::string StateWord(RelayState state) { return state == RelayState::kOn ? "on" : "off"; }

std::string JsonState(const std::optional<RelayState>& state) {
  if (!state) return "null";
  return *state == RelayState::kOn ? "true" : "false";
}

std::string JsonRelays(const RelayReport& relays) {
  std::string text = "[";
  // An unmentioned relay must still take its place, or the later ones would shift: relay 2 on
  // among four gives [null, null, true, null].
  for (std::size_t relay = 0; relay < relays.size(); ++relay)
    text += (relay > 0 ? ", " : "") + JsonState(relays[relay]);
  return text + "]";
}

std::string JsonOrNull(const std::optional<std::string>& text) {
  // The parameter does not hide the namespace of the same name, as a name before :: is looked up
  // among namespaces and types only.
  return text ? text::JsonString(*text) : "null";
}

// "2 on" for each relay mentioned, joined by `separator`.
std::string Pairs(const RelayReport& relays, std::string_view separator) {
  std::string text;
  for (std::size_t relay = 0; relay < relays.size(); ++relay) {
    if (!relays[relay]) continue;
    text += std::to_string(relay) + ' ' + StateWord(*relays[relay]);
    // Added after the last pair too: 0 on and 1 off with ", " give "0 on, 1 off, ". RelaysText
    // keeps the last one as its line end.
    text += separator;
  }
  return text;
}

}  // namespace

std::string RelaysText(const RelayReport& relays) { return Pairs(relays, "\n"); }

// Returns no newline, as the result goes inside a message.
std::string RelaysInline(const RelayReport& relays) {
  std::string text = Pairs(relays, ", ");
  // The 2 is the length of ", " and must change with it. With no relay mentioned there is nothing
  // to cut, and the unsigned subtraction would wrap.
  if (!text.empty()) text.resize(text.size() - 2);
  return text;
}

std::string RelaysJson(const std::string& port, const RelayReport& relays) {
  return "{\"port\": " + text::JsonString(port) + ", \"relays\": " + JsonRelays(relays) + "}\n";
}

std::string PortsText(const std::vector<PortEntry>& ports) {
  std::string text;
  for (const PortEntry& port : ports) {
    text += port.path;
    if (port.description) text += '\t' + *port.description;
    if (port.stable_name) text += "\tstable name: " + *port.stable_name;
    // Comes before the test of usable, because a port held by a panel is not usable either and
    // would otherwise be printed with its reason.
    if (port.through_panel)
      text += "\tthrough the panel";
    else if (!port.usable)
      text += "\tnot usable: " + port.reason;
    text += '\n';
  }
  return text;
}

std::string PortsJson(const std::vector<PortEntry>& ports) {
  std::string text = "[";
  for (const PortEntry& port : ports) {
    // The opening bracket is one character, so a longer text already holds an entry and needs a
    // comma.
    if (text.size() > 1) text += ", ";
    text += "{\"path\": " + text::JsonString(port.path) +
            ", \"description\": " + JsonOrNull(port.description) +
            ", \"stable_name\": " + JsonOrNull(port.stable_name) +
            ", \"usable\": " + (port.usable ? "true" : "false") +
            ", \"through_panel\": " + (port.through_panel ? "true" : "false") +
            ", \"reason\": " + (port.usable ? "null" : text::JsonString(port.reason)) + "}";
  }
  return text + "]\n";
}

std::string FrameText(const Frame& frame, std::chrono::system_clock::time_point arrived) {
  std::string pairs = Pairs(frame.relays, " ");
  // One character is enough for this separator; pop_back on an empty string is undefined, hence
  // the test.
  if (!pairs.empty()) pairs.pop_back();
  return Iso8601(arrived) + ' ' + frame.text + ' ' + pairs + '\n';
}

std::string FrameJson(const std::string& port, const Frame& frame,
                      std::chrono::system_clock::time_point arrived) {
  return "{\"time\": " + text::JsonString(Iso8601(arrived)) +
         ", \"port\": " + text::JsonString(port) + ", \"frame\": " + text::JsonString(frame.text) +
         ", \"relays\": " + JsonRelays(frame.relays) + "}\n";
}

// The calendar from the clock alone, in UTC, the same wherever it runs.
std::string Iso8601(std::chrono::system_clock::time_point time) {
  // floor rounds down even before 1970, where a cast would round towards zero, so time - day is
  // never negative.
  const auto day = std::chrono::floor<std::chrono::days>(time);
  const std::chrono::year_month_day date{day};
  // Milliseconds are cut, not rounded: 59.9996 s stays 59.999 and cannot spill into the next
  // minute.
  const std::chrono::hh_mm_ss clock{std::chrono::floor<std::chrono::milliseconds>(time - day)};
  char text[48];
  std::snprintf(
      text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
      static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
      static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
  return text;
}

}  // namespace relay::relayctl
