/*
 * Takes a port through its set-up; RememberOpenPort copies `saved`, so it must come after
 * SaveSettings has filled it.
 */
#include "serial/line_setup.h"

#include "serial/last_resort_release.h"

namespace relay::serial {

void SetUpLine(PortHandle port, std::string_view mode_text, SavedPortSettings& saved) {
  HoldControlLinesInactive(port);
  SaveSettings(port, saved);
  RememberOpenPort(port, saved);
  ApplyReadTimeout(port);
  ApplyMode(port, mode_text);
}

}  // namespace relay::serial
