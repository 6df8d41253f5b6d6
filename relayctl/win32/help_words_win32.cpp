// relayctl's help as Windows users read it: COM ports, the console's Ctrl+C
// and Ctrl+Break, and the read-me beside the program. No device folders,
// simulated boards or manual pages: Windows has none of them.
#include "relayctl/help_words.h"

namespace relay::relayctl {

// The texts are raw strings, so backslashes and line breaks reach the reader exactly as typed:
// `port_in_json` keeps its doubled backslashes, which JSON decodes to \\.\COM3, and re-indenting a
// block here shifts the printed help. The initializers are designated, so they must stay in the
// order HelpWords declares its fields. The interrupted statuses are 128 plus the signal number,
// SIGINT being 2 and SIGBREAK 21, hence 130 and 149; they must agree with what the program really
// exits with.
const HelpWords& ThisPlatformsHelpWords() {
  static constexpr HelpWords kWords{
      .port_value = "COMn",
      .port_noun = "a COM port",
      .port_example = "COM3",
      .port_in_json = R"(\\\\.\\COM3)",
      .ports_command =
          R"(  ports [--all]       list the COM ports this PC has, in the order the panel's
                      search probes them, and why one cannot be opened now;
                      with --all also those of COM1 to COM49 that are absent
)",
      .stopped_cycle =
          R"(                      to confirm each step; interrupted (Ctrl+C, Ctrl+Break),
                      they first put the relay back as it was
)",
      .port_option =
          R"(  --port COMn         the serial port, such as COM3 (or \\.\COM3); by default
                      the first usable one 'relayctl ports' lists (named on
                      standard error when it lists several)
)",
      .ports_output =
          R"(  ports prints one port per line, as \\.\COMn, then after a tab "through the
  panel" for a port your own panel holds, and "not usable: " and why for any
  other that does not open now (another program holds it); --all adds the
  absent ones the same way; with --json, an array of {"path", "description",
  "stable_name", "usable", "through_panel", "reason"}. When it lists nothing,
  standard error says why.
)",
      .interrupted_status =
          R"(  130  interrupted by Ctrl+C (149 by Ctrl+Break); the port is always left
       with the settings it had
)",
      .platform_environment = "",
      .switch_example = R"(  relayctl on 2 && echo relay 2 is on
)",
      .more_reading = R"(See README.txt (in Portuguese LEIA-ME.txt), beside relayctl.exe, for the
panel and how to start it.
)",
  };
  // The table is static, so the reference stays valid after the return, for as long as the program
  // runs.
  return kWords;
}

}  // namespace relay::relayctl
