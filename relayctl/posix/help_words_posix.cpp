// relayctl's help as Linux users read it: device paths, signals, udev's
// stable names, the runtime folder and the installed documentation.
#include "relayctl/help_words.h"

namespace relay::relayctl {

// These texts restate what other code does and must change with it. ports_output quotes the labels
// of PortsText and the keys of PortsJson, and interrupted_status gives the sums of ExitStatusOf:
// 128 + 2 for SIGINT is 130, 128 + 15 for SIGTERM is 143.
const HelpWords& ThisPlatformsHelpWords() {
  // Designated initialisers must keep the order in which HelpWords declares its fields. Raw
  // strings keep every space and line break as typed, so the indentation here is the indentation
  // printed: descriptions of commands and options start after 22 characters, those of environment
  // variables after 26. The closing parenthesis stands on its own line to end each block with a
  // newline. stopped_cycle begins in mid-sentence and needs its lead-in printed before it.
  static constexpr HelpWords kWords{
      .port_value = "PATH",
      .port_noun = "a device path",
      .port_example = "/dev/ttyUSB0",
      .port_in_json = "/dev/ttyUSB0",
      .ports_command =
          R"(  ports [--all]       list the ports the panel's search lists, in its order;
                      with --all also every port it cannot open, and why
)",
      .stopped_cycle = R"(                      to confirm each step; interrupted (SIGINT, SIGTERM,
                      SIGHUP), they first put the relay back as it was
)",
      .port_option =
          R"(  --port PATH         the serial port; by default the first one 'relayctl ports'
                      lists (named on standard error when it lists several)
)",
      .ports_output = R"(  ports prints one path per line, then after a tab what is known of it, and
  for a USB adapter "stable name: " and its /dev/serial/by-id/ link, the name
  to give rigs; --all adds after a tab "through the panel" for a port your own
  panel holds, and "not usable: " and the reason for any other that does not
  open; with --json, an array of {"path", "description", "stable_name",
  "usable", "through_panel", "reason"}. When it lists nothing, standard error
  says why: where the search looked, or that --all tells.
)",
      .interrupted_status =
          R"(  130  interrupted by Ctrl-C (128 + the signal: 143 for SIGTERM); the port is
       always left with the settings it had
)",
      .platform_environment =
          R"(  RELAY_PANEL_DEVICE_DIR  search this folder instead of /dev (its serial/by-id
                          instead of /dev/serial/by-id)
  XDG_RUNTIME_DIR         simulated boards (relay-board-sim --publish NAME) are
                          found in $XDG_RUNTIME_DIR/relay-panel/ports
)",
      .switch_example = R"(  relayctl on 2 && echo "relay 2 is on"
)",
      .more_reading =
          R"(See relayctl(1) for more, and /usr/share/doc/relay-panel/examples/ for labgrid,
pdudaemon, LAVA, Home Assistant and udev.
)",
  };
  // The object is static, so the reference stays valid after the return.
  return kWords;
}

}  // namespace relay::relayctl
