// The Win32 port layer on fake calls: what it asks of a port, and what it
// makes of the answers, where a real port (or Wine's) cannot show it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "serial/serial_port.h"
#include "tests/serial/win32/fake_com_port.h"

namespace {

using relay::testing::FakeComPort;
using relay::testing::ScopedFakeComPort;

class PortLayer : public ::testing::Test {
 protected:
  relay::serial::PortHandle OpenFake() {
    const relay::serial::PortHandle handle = relay::serial::OpenExclusive("\\\\.\\COM3");
    port_.calls.clear();
    return handle;
  }

  FakeComPort port_;
  ScopedFakeComPort in_force_{port_};
};

struct OpenFailure {
  DWORD error;
  std::errc condition;
};

// The conditions the POSIX layer reports for the same failures.
TEST_F(PortLayer, OpenFailuresSayWhyInThePosixLayersWords) {
  const OpenFailure kFailures[] = {
      {ERROR_FILE_NOT_FOUND, std::errc::no_such_file_or_directory},
      {ERROR_PATH_NOT_FOUND, std::errc::no_such_file_or_directory},
      {ERROR_ACCESS_DENIED, std::errc::device_or_resource_busy},
      {ERROR_SHARING_VIOLATION, std::errc::device_or_resource_busy},
      {ERROR_DEVICE_NOT_CONNECTED, std::errc::no_such_device},
      {ERROR_GEN_FAILURE, std::errc::io_error},
  };
  for (const OpenFailure& failure : kFailures) {
    SCOPED_TRACE(failure.error);
    port_.open_error = failure.error;
    std::error_code why;
    EXPECT_EQ(relay::serial::OpenExclusive("\\\\.\\COM3", why), relay::serial::kNoPort);
    EXPECT_EQ(why, failure.condition);
    EXPECT_EQ(relay::serial::ProbeExclusive("\\\\.\\COM3"), failure.condition);
  }
}

TEST_F(PortLayer, NamesOfNoSerialPortAreNeverOpened) {
  for (const char* name : {"C:\\temp\\board", "\\\\.\\pipe\\board", "\\\\.\\", "COM", "COMX",
                           "board", "", "/tmp/test-devices/board"}) {
    SCOPED_TRACE(name);
    std::error_code why;
    EXPECT_EQ(relay::serial::OpenExclusive(name, why), relay::serial::kNoPort);
    EXPECT_EQ(why, std::errc::inappropriate_io_control_operation);
  }
  EXPECT_TRUE(port_.calls.empty());
}

TEST_F(PortLayer, DeviceNamesAndDosComNamesAreOpened) {
  for (const char* name : {"\\\\.\\COM12", "\\\\.\\CNCA0", "COM3", "com3"}) {
    SCOPED_TRACE(name);
    const relay::serial::PortHandle handle = relay::serial::OpenExclusive(name);
    EXPECT_NE(handle, relay::serial::kNoPort);
    relay::serial::ClosePort(handle);
    EXPECT_EQ(port_.calls.front(), std::string("CreateFileA ") + name);
    port_.calls.clear();
  }
}

// The port is the caller's alone: the system refuses a second open only
// when the first shares the port with nobody. Only the mode asked for shows
// it: the fake refuses a second open whatever the first asked, and Wine lets
// one through.
TEST_F(PortLayer, EveryOpenSharesThePortWithNobody) {
  relay::serial::ClosePort(relay::serial::OpenExclusive("\\\\.\\COM3"));
  EXPECT_FALSE(relay::serial::ProbeExclusive("\\\\.\\COM3"));
  EXPECT_EQ(port_.share_modes, (std::vector<DWORD>{0, 0}));
}

// A console, NUL or a disk opens, but is no serial port: it is closed again.
TEST_F(PortLayer, OpenedDeviceThatIsNoSerialPortIsClosedAndRefused) {
  struct Device {
    DWORD file_type;
    bool answers_comm_calls;
  };
  for (const Device device : {Device{FILE_TYPE_DISK, true}, Device{FILE_TYPE_CHAR, false}}) {
    port_.file_type = device.file_type;
    port_.answers_comm_calls = device.answers_comm_calls;
    std::error_code why;
    EXPECT_EQ(relay::serial::OpenExclusive("\\\\.\\COM3", why), relay::serial::kNoPort);
    EXPECT_EQ(why, std::errc::inappropriate_io_control_operation);
    EXPECT_EQ(port_.calls.back(), "CloseHandle");
    port_.calls.clear();
  }
}

TEST_F(PortLayer, ProbeOpensAndClosesWithoutChangingAnything) {
  EXPECT_FALSE(relay::serial::ProbeExclusive("\\\\.\\COM3"));
  EXPECT_EQ(port_.calls,
            (std::vector<std::string>{"CreateFileA \\\\.\\COM3", "GetCommState", "CloseHandle"}));
}

struct ModeCase {
  const char* mode_text;
  const char* build_text;
  DWORD baud;
  BYTE data_bits;
  BYTE parity;
  BYTE stop_bits;
};

// BuildCommDCB gets the new form of mode text, so "96" stays 96 baud (the old
// form reads it as 9600), as every rate means what it says on Linux.
TEST_F(PortLayer, ModeReachesTheDcbThroughBuildCommDcb) {
  const ModeCase kCases[] = {
      {"115200,N,8,1", "baud=115200 parity=n data=8 stop=1", 115200, 8, NOPARITY, ONESTOPBIT},
      {"9600,e,7,2", "baud=9600 parity=e data=7 stop=2", 9600, 7, EVENPARITY, TWOSTOPBITS},
      {"96,N,8,1", "baud=96 parity=n data=8 stop=1", 96, 8, NOPARITY, ONESTOPBIT},
  };
  const relay::serial::PortHandle handle = OpenFake();
  for (const ModeCase& mode : kCases) {
    SCOPED_TRACE(mode.mode_text);
    port_.calls.clear();
    EXPECT_TRUE(relay::serial::ApplyMode(handle, mode.mode_text));
    ASSERT_EQ(port_.calls.size(), 5u);
    EXPECT_EQ(port_.calls[1], std::string("BuildCommDCBA ") + mode.build_text);
    const DCB& dcb = port_.dcb;
    EXPECT_EQ(dcb.BaudRate, mode.baud);
    EXPECT_EQ(dcb.ByteSize, mode.data_bits);
    EXPECT_EQ(dcb.Parity, mode.parity);
    EXPECT_EQ(dcb.StopBits, mode.stop_bits);
  }
  relay::serial::ClosePort(handle);
}

// The DCB goes to the port twice, around the queue sizes, and raw: no flow
// control, no byte replaced, DTR and RTS held inactive, errors never stop reads.
TEST_F(PortLayer, ModeWritesARawDcbTwiceAroundTheQueueSizes) {
  const relay::serial::PortHandle handle = OpenFake();
  EXPECT_TRUE(relay::serial::ApplyMode(handle, "115200,N,8,1"));
  EXPECT_EQ(port_.calls, (std::vector<std::string>{
                             "GetCommState", "BuildCommDCBA baud=115200 parity=n data=8 stop=1",
                             "SetCommState", "SetupComm 50 50", "SetCommState"}));
  for (const DCB& dcb : port_.states_written) {
    EXPECT_TRUE(dcb.fBinary);
    EXPECT_FALSE(dcb.fParity);
    EXPECT_FALSE(dcb.fOutxCtsFlow);
    EXPECT_FALSE(dcb.fOutxDsrFlow);
    EXPECT_FALSE(dcb.fDsrSensitivity);
    EXPECT_FALSE(dcb.fOutX);
    EXPECT_FALSE(dcb.fInX);
    EXPECT_FALSE(dcb.fErrorChar);
    EXPECT_FALSE(dcb.fNull);
    EXPECT_FALSE(dcb.fAbortOnError);
    EXPECT_EQ(dcb.fDtrControl, static_cast<DWORD>(DTR_CONTROL_DISABLE));
    EXPECT_EQ(dcb.fRtsControl, static_cast<DWORD>(RTS_CONTROL_DISABLE));
  }
  relay::serial::ClosePort(handle);
}

TEST_F(PortLayer, ModeThatDoesNotParseKeepsSpeedAndFramingButMakesTheLineRaw) {
  const relay::serial::PortHandle handle = OpenFake();
  EXPECT_FALSE(relay::serial::ApplyMode(handle, "fast,N,8,1"));
  ASSERT_FALSE(port_.states_written.empty());
  EXPECT_EQ(port_.dcb.BaudRate, static_cast<DWORD>(CBR_9600));
  EXPECT_EQ(port_.dcb.ByteSize, 8);
  EXPECT_FALSE(port_.dcb.fOutX);
  relay::serial::ClosePort(handle);
}

TEST_F(PortLayer, ReadTimeoutIsTheOnlyTimeout) {
  const relay::serial::PortHandle handle = OpenFake();
  EXPECT_TRUE(relay::serial::ApplyReadTimeout(handle));
  ASSERT_EQ(port_.timeouts_written.size(), 1u);
  const COMMTIMEOUTS& t = port_.timeouts_written[0];
  EXPECT_EQ(t.ReadIntervalTimeout, 0u);
  EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 0u);
  EXPECT_EQ(t.ReadTotalTimeoutConstant, 100u);
  EXPECT_EQ(t.WriteTotalTimeoutMultiplier, 0u);
  EXPECT_EQ(t.WriteTotalTimeoutConstant, 0u);
  relay::serial::ClosePort(handle);
}

// Everything read back as found, but DTR and RTS: written back enabled, they
// would rise for the moment before the close.
TEST_F(PortLayer, SettingsGoBackAsFoundWithTheModemLinesLeftInactive) {
  const relay::serial::PortHandle handle = OpenFake();
  relay::serial::SavedPortSettings saved;
  ASSERT_TRUE(relay::serial::SaveSettings(handle, saved));
  relay::serial::ApplyReadTimeout(handle);
  relay::serial::ApplyMode(handle, "115200,O,7,2");
  ASSERT_TRUE(relay::serial::RestoreSettings(handle, saved));
  const COMMTIMEOUTS& t = port_.timeouts;
  EXPECT_EQ(std::vector<DWORD>({t.ReadIntervalTimeout, t.ReadTotalTimeoutMultiplier,
                                t.ReadTotalTimeoutConstant, t.WriteTotalTimeoutMultiplier,
                                t.WriteTotalTimeoutConstant}),
            std::vector<DWORD>({7, 8, 9, 10, 11}));
  EXPECT_EQ(port_.dcb.BaudRate, static_cast<DWORD>(CBR_9600));
  EXPECT_EQ(port_.dcb.Parity, NOPARITY);
  EXPECT_TRUE(port_.dcb.fOutX);
  EXPECT_EQ(port_.dcb.fDtrControl, static_cast<DWORD>(DTR_CONTROL_DISABLE));
  EXPECT_EQ(port_.dcb.fRtsControl, static_cast<DWORD>(RTS_CONTROL_DISABLE));
  relay::serial::ClosePort(handle);
}

TEST_F(PortLayer, SettingsThatCouldNotBeReadAreNotWrittenBack) {
  const relay::serial::PortHandle handle = OpenFake();
  port_.answers_comm_calls = false;
  relay::serial::SavedPortSettings saved;
  EXPECT_FALSE(relay::serial::SaveSettings(handle, saved));
  port_.answers_comm_calls = true;
  EXPECT_FALSE(relay::serial::RestoreSettings(handle, saved));
  EXPECT_TRUE(port_.states_written.empty());
  EXPECT_TRUE(port_.timeouts_written.empty());
  relay::serial::ClosePort(handle);
}

TEST_F(PortLayer, ControlLinesAreClearedBothAsked) {
  const relay::serial::PortHandle handle = OpenFake();
  EXPECT_TRUE(relay::serial::HoldControlLinesInactive(handle));
  EXPECT_EQ(port_.calls,
            (std::vector<std::string>{"EscapeCommFunction CLRDTR", "EscapeCommFunction CLRRTS"}));
  relay::serial::ClosePort(handle);
}

struct ReadCase {
  DWORD queued;
  std::size_t count;
  DWORD asked;
};

// Asking for more than is queued would wait out the whole read time-out for
// the rest; with nothing queued one byte is asked for, as the reader does.
TEST_F(PortLayer, ReadAsksForWhatIsQueuedOrOneByte) {
  const ReadCase kCases[] = {{0, 1, 1}, {0, 64, 1}, {3, 64, 3}, {5, 2, 2}, {1, 1, 1}};
  const relay::serial::PortHandle handle = OpenFake();
  for (const ReadCase& read : kCases) {
    SCOPED_TRACE(testing::Message() << read.queued << " queued, " << read.count << " wanted");
    port_.queued = read.queued;
    port_.reads_asked.clear();
    std::vector<std::uint8_t> into(read.count);
    relay::serial::ReadPort(handle, into.data(), into.size());
    EXPECT_EQ(port_.reads_asked, std::vector<DWORD>{read.asked});
  }
  relay::serial::ClosePort(handle);
}

struct BurstCase {
  DWORD queued;
  std::vector<DWORD> asked;
};

// Inside a burst the reader asks for what has come without waiting: one look
// at the queue and one read of it, bounded by the reader's buffer, and no read
// at all when nothing is queued (it would wait out the time-out).
TEST_F(PortLayer, ReadNowAsksTheQueueOnceAndReadsItWhole) {
  constexpr std::size_t kBuffer = 256;
  const BurstCase kCases[] = {{0, {}}, {1, {1}}, {255, {255}}, {256, {256}}, {257, {256}}};
  const relay::serial::PortHandle handle = OpenFake();
  for (const BurstCase& burst : kCases) {
    SCOPED_TRACE(testing::Message() << burst.queued << " queued");
    port_.queued = burst.queued;
    port_.status_queries = 0;
    port_.reads_asked.clear();
    std::vector<std::uint8_t> into(kBuffer);
    bool gone = true;
    const std::size_t got = relay::serial::ReadPortNow(handle, into.data(), into.size(), gone);
    EXPECT_EQ(port_.status_queries, 1);
    EXPECT_EQ(port_.reads_asked, burst.asked);
    EXPECT_EQ(got, std::min<std::size_t>(burst.queued, kBuffer));
    EXPECT_FALSE(gone);
  }
  relay::serial::ClosePort(handle);
}

struct GoneCase {
  DWORD read_error;
  DWORD status_error;
  bool gone;
};

TEST_F(PortLayer, ReadTellsAGoneDeviceFromOtherFailures) {
  const GoneCase kCases[] = {
      {ERROR_BAD_COMMAND, 0, true},        {ERROR_DEVICE_NOT_CONNECTED, 0, true},
      {ERROR_INVALID_HANDLE, 0, true},     {0, ERROR_ACCESS_DENIED, true},
      {ERROR_OPERATION_ABORTED, 0, false}, {0, ERROR_NOT_SUPPORTED, false},
  };
  const relay::serial::PortHandle handle = OpenFake();
  for (const GoneCase& read : kCases) {
    SCOPED_TRACE(testing::Message()
                 << "read " << read.read_error << ", status " << read.status_error);
    port_.read_error = read.read_error;
    port_.status_error = read.status_error;
    std::uint8_t byte = 0;
    bool gone = !read.gone;
    EXPECT_EQ(relay::serial::ReadPort(handle, &byte, 1, gone), 0u);
    EXPECT_EQ(gone, read.gone);
  }
  relay::serial::ClosePort(handle);
}

TEST_F(PortLayer, WriteSendsEverythingInAsManyCallsAsThePortTakes) {
  const relay::serial::PortHandle handle = OpenFake();
  port_.write_limit = 3;
  EXPECT_TRUE(relay::serial::WritePort(handle, "#R01#TST"));
  EXPECT_EQ(port_.written, "#R01#TST");
  port_.write_limit = 0;
  EXPECT_FALSE(relay::serial::WritePort(handle, "#TST"));  // a port that takes nothing: no spin
  relay::serial::ClosePort(handle);
}

}  // namespace
