// A COM name that is absent says so at once (the file is not found); one that
// exists but does not open is a port the user may want to know about: most
// often another program holds it.
#include "relayctl/port_listing.h"

namespace relay::relayctl {

bool MeansAbsent(std::error_code why) {
  return why == std::errc::no_such_file_or_directory || why == std::errc::no_such_device;
}

bool ListedWithoutAll(std::error_code why) { return !MeansAbsent(why); }

}  // namespace relay::relayctl
