/*
 * Builds the page printed for --help by appending fixed passages and this platform's own wording
 * in reading order. Nothing is wrapped or aligned at run time, so the line breaks and columns in
 * the literals are what the user sees.
 */
#include <string>

#include "relayctl/command_line.h"
#include "relayctl/help_words.h"

namespace relay::relayctl {

std::string HelpText() {
  const HelpWords& words = ThisPlatformsHelpWords();
  std::string text = "Usage: relayctl [--port ";
  text.append(words.port_value);
  // The literal first closes the bracket opened above: a port_value of "PATH" gives "[--port PATH]
  // [--baud N]". Its lines start at the left margin because a raw string would print any
  // indentation. The 2000 for cycle repeats kDefaultCycleHold, so change both together.
  text += R"(] [--baud N] [--timeout MS] [--wait S] [--json] COMMAND

Switches the relays of a four-relay board on a serial port and reads their
state, as the relay-panel window does, for scripts, test rigs and diagnosis.
A relay's state is only ever what the board's own reply says.

Commands:
  status              ask the board for all four relays ("#TST") and print them
  get N               ask the board for its status and print relay N's state
                      alone: exactly "on" or "off"
  on N, off N         switch relay N (0 to 3) on or off ("#RN1", "#RN0")
  all on, all off     switch all four relays ("#TX1", "#TX0")
  pulse N --ms T      switch relay N on, hold it T ms, switch it off
  cycle N [--off-ms T]
                      switch relay N off, hold it T ms (default 2000), switch it
                      on: a device's power reset
                      Both read the relay's state first and wait for the board
)";
  // Follows directly on "wait for the board", so the platform's rows must read on from those words
  // in the same column.
  text.append(words.stopped_cycle);
  text += R"(  watch [--count K] [--seconds S]
                      print every frame the board sends, as it comes, with the
                      time it came (ISO 8601, UTC, milliseconds); stop after K
                      frames, after S seconds, or when interrupted
)";
  text.append(words.ports_command);
  // The leading line end makes the blank line between sections, since ports_command already ends
  // its own last row.
  text += "\nOptions:\n";
  text.append(words.port_option);
  // The defaults 115200 and 1000 are copies of the initial values of baud and timeout in Request.
  text += R"(  --baud N            the line's speed in bits per second (default 115200);
                      always 8 data bits, no parity, 1 stop bit
  --timeout MS        how long to wait for the board's reply (default 1000)
  --wait S            when another program holds the port (another relayctl,
                      a terminal program), try again until it is free, for up
                      to S seconds (default 0: do not wait); RELAYCTL_WAIT=S
                      too. A port your own panel holds is driven through the
                      panel (except watch)
  --json              print JSON instead of text
  --help, --version   print this text, or the version, and exit

Output:
  status, on, off, all, pulse and cycle print one line per relay the last reply
  mentions, such as "0 off" and "1 on"; with --json, one object in which a
  relay the reply does not mention is null:
    {"port": ")";
  // Inserted between the quotes as it stands, without JsonString, so a backslash in it must
  // already be doubled for the sample to be valid JSON.
  text.append(words.port_in_json);
  // The arrays run from relay 0 to 3: "@R21" speaks of relay 2 alone, so only the third place is
  // true and the rest are null.
  text += R"(", "relays": [false, true, false, true]}
  watch prints "TIME FRAME RELAYS...", such as
    2025-03-01T09:30:00.125Z @R21 2 on
  and with --json one object per line:
    {"time": "...", "port": "...", "frame": "@R21", "relays": [null, null, true, null]}
)";
  text.append(words.ports_output);
  // These numbers repeat the constants in exit_status.h, which scripts rely on; the rows for a
  // stop signal come from the platform's words just after.
  text += R"(
Exit status:
  0    done, and confirmed by the board's reply
  1    no reply within the time-out, or a reply saying otherwise
       (watch: fewer than K frames within S seconds)
  2    bad usage; nothing was opened or sent
  3    the port cannot be opened (missing, no permission, not a serial port);
       standard error says why and how to fix it
  4    the port is busy: it exists and another program holds it, still after
       --wait if one was given
)";
  text.append(words.interrupted_status);
  text += R"(
Environment:
  RELAYCTL_WAIT           seconds to wait for a busy port when --wait is not given
  RELAY_PANEL_SHARE=0     ignore a panel that holds the port: it is busy
)";
  // Joins the list above with no gap, so an empty text simply adds no rows.
  text.append(words.platform_environment);
  text += "\nExamples:\n";
  text.append(words.switch_example);
  text += R"(  relayctl --wait 30 cycle 2 --off-ms 5000
  relayctl get 2
  relayctl --port )";
  // Lands in the middle of a line, so unlike the texts that fill whole rows it must not end in a
  // line end.
  text.append(words.port_example);
  text += R"( --json status
  relayctl ports --all

)";
  text.append(words.more_reading);
  return text;
}

}  // namespace relay::relayctl
