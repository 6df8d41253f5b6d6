/*
 * Answers no to both questions whatever the error, so ListPorts shows a port that does not open
 * only with --all and marks none absent.
 */
#include "relayctl/port_listing.h"

namespace relay::relayctl {

bool ListedWithoutAll(std::error_code) { return false; }

bool MeansAbsent(std::error_code) { return false; }

}  // namespace relay::relayctl
