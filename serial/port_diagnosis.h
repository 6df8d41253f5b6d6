#pragma once

// Why a port did not open, said so that a user can fix it. The window stays
// silent about failures; the programs write these lines to standard error.

#include <filesystem>
#include <string>
#include <system_error>

namespace relay::serial {

// Where the facts come from; tests point them at trees of their own.
struct DiagnosisPlaces {
  std::filesystem::path proc = "/proc";
};

// One line without the program's name, such as
//   "/dev/ttyUSB0: permission denied; your user is not in group dialout
//    (sudo usermod -aG dialout $USER, then log in again)"
//   "/dev/ttyACM0: busy: held by another program (pid 4242, minicom)"
// naming the Linux causes a user can act on: a group not joined or not yet
// active in this login, the program holding the port, ModemManager or
// brltty known to grab USB serial adapters.
std::string DiagnoseOpenFailure(const std::string& device, std::error_code why,
                                const DiagnosisPlaces& places = {});

}  // namespace relay::serial
