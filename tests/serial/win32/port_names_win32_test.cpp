// Windows names its ports COM1, COM2, ...: what the search probes, what
// relayctl makes of a short name, and how a failure is worded.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "relayctl/command_line.h"
#include "serial/port_diagnosis.h"
#include "serial/port_discovery.h"
#include "serial/port_name.h"

namespace {

TEST(Win32Discovery, ProbesComOneToFortyNineInTheDeviceNamespace) {
  const std::vector<std::string> candidates =
      relay::serial::CandidatePorts(relay::serial::SystemDiscoveryPlaces());
  ASSERT_EQ(candidates.size(), 49u);
  EXPECT_EQ(candidates.front(), "\\\\.\\COM1");
  EXPECT_EQ(candidates[2], "\\\\.\\COM3");
  EXPECT_EQ(candidates[11], "\\\\.\\COM12");
  EXPECT_EQ(candidates.back(), "\\\\.\\COM49");
}

struct NameCase {
  const char* typed;
  const char* device;
};

// Only COM followed by digits to the end is rewritten, in capitals whatever the case typed: com12
// becomes \\.\COM12. Names that do not fit, such as COM7x, and names that already carry the prefix
// come back unchanged.
TEST(Win32PortNames, ShortComNamesBecomeDeviceNames) {
  const NameCase kNames[] = {
      {"COM7", "\\\\.\\COM7"},
      {"com12", "\\\\.\\COM12"},
      {"\\\\.\\COM7", "\\\\.\\COM7"},
      {"COM", "COM"},
      {"COMX", "COMX"},
      {"COM7x", "COM7x"},
      {"\\\\.\\CNCA0", "\\\\.\\CNCA0"},
  };
  for (const NameCase& name : kNames)
    EXPECT_EQ(relay::serial::DeviceNameOf(name.typed), name.device);
}

// The name is converted while parsing, so a Request holds the device name whichever form was
// typed.
TEST(Win32PortNames, RelayctlTakesComSevenAsTheDeviceItNames) {
  for (const std::string_view typed : {"COM7", "\\\\.\\COM7"}) {
    const std::vector<std::string_view> args{"--port", typed, "status"};
    const auto parsed = relay::relayctl::ParseCommandLine(args);
    // Has to stop the test here: std::get on the other alternative would throw.
    ASSERT_TRUE(std::holds_alternative<relay::relayctl::Request>(parsed)) << typed;
    EXPECT_EQ(std::get<relay::relayctl::Request>(parsed).port, "\\\\.\\COM7");
  }
}

// The errors are portable std::errc values, so this checks the wording alone and not how a Windows
// error code is turned into one of them. The device name leads each message exactly as it was
// passed in.
TEST(Win32Diagnosis, SaysWhatHappenedInTheSameWordsAsOnLinux) {
  EXPECT_EQ(relay::serial::DiagnoseOpenFailure(
                "\\\\.\\COM3", std::make_error_code(std::errc::no_such_file_or_directory)),
            "\\\\.\\COM3: no such device (Device Manager lists the COM ports there are, under "
            "Ports (COM & LPT))");
  EXPECT_EQ(relay::serial::DiagnoseOpenFailure(
                "\\\\.\\COM3", std::make_error_code(std::errc::inappropriate_io_control_operation)),
            "\\\\.\\COM3: not a serial port");
  EXPECT_EQ(relay::serial::DiagnoseOpenFailure(
                "\\\\.\\COM3", std::make_error_code(std::errc::device_or_resource_busy)),
            "\\\\.\\COM3: busy: held by another program (close the program that has it open)");
}

}  // namespace
