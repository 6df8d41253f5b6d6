#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "protocol/sender.h"
#include "serial/device_identity.h"
#include "serial/hand_off.h"
#include "serial/port_selection.h"
#include "serial/reader.h"
#include "serial/serial_port.h"

namespace relay::serial {

// The one serial port the panel has open at a time, with its reader. Every
// call runs on the window's thread. Created once at start and kept until exit;
// the selection and the hand-off it is given must live as long.
//
// Closed --Connect--> Open, reading --Disconnect--> Closed.
//                     Open, reading --device gone--> Open, lost --device back--> Open, reading
// ReleaseOnExit ends the connection's life with the program's.
//
// A device that goes away (unplugged, reset, its simulator gone) leaves the
// connection open but lost: the dead descriptor is closed once the reader has
// stopped, Send writes nothing, and a watch waits for the same device to come
// back (see device_identity.h), opens it again as Connect did and tells the
// window, which asks the board for its state. Disconnect ends the wait. The
// reader's thread does the waiting, so that one thread at a time hands steps
// to the window.
class PortConnection : public relay::Sender {
 public:
  PortConnection(const PortSelection& selection, HandOff& hand_off,
                 std::function<void(std::uint8_t)> show_received);
  // Releases the port as ReleaseOnExit does if it is still open.
  ~PortConnection() override;
  PortConnection(const PortConnection&) = delete;
  PortConnection& operator=(const PortConnection&) = delete;

  // Opens the selected device with the panel's line settings and time-outs and
  // starts its reader. False, with nothing changed, when the device does not
  // open or a port is already open.
  bool Connect();
  // Stops the reader, lets pending window messages run, restores the port's
  // settings and closes it. False, doing nothing, when no port is open or a
  // Disconnect is already closing it (a handler run nested inside it).
  bool Disconnect();
  // The shorter release when the window closes: no window messages are run.
  void ReleaseOnExit();
  // One write of the whole command to the open port; nothing when closed.
  // Once a write has given up on a line that does not drain, later ones are
  // dropped at once while the line still takes nothing.
  void Send(std::string_view bytes) override;

  bool PortOpen() const { return port_open_; }
  // Open, but its device gone and not yet back.
  bool Lost() const { return lost_; }
  // The device path the port was last opened by: the one selected, or where
  // a lost device was found again (a USB adapter may come back as another
  // ttyUSBn).
  const std::string& OpenedDevice() const { return opened_device_; }
  // Runs on the window's thread after the lost device was opened again.
  void SetReopenedHandler(std::function<void()> reopened) { reopened_ = std::move(reopened); }
  // Runs on the window's thread once the open port's device is found gone.
  void SetLostHandler(std::function<void()> lost) { lost_handler_ = std::move(lost); }
  // Where USB adapters' stable names are (udev's /dev/serial/by-id).
  void SetByIdFolder(std::filesystem::path folder) { by_id_folder_ = std::move(folder); }
  // Why the latest Connect did not open the device; empty after one that did.
  std::error_code LastOpenError() const { return last_open_error_; }
  bool ReaderRunning() const { return reader_running_; }
  // The mode text of the latest Connect, such as "115200,N,8,1".
  const std::string& ModeString() const { return mode_string_; }

 private:
  void Open(PortHandle port);
  void Configure(PortHandle port);
  bool WaitForDevice(const std::function<bool()>& stop_requested);
  bool LookForLostDevice();
  void CloseLostPort();
  void StopReaderAndWait();
  void RestoreAndClose();

  const PortSelection& selection_;
  HandOff& hand_off_;
  const std::function<void(std::uint8_t)> show_received_;

  std::atomic<PortHandle> port_handle_{kNoPort};  // read by the reader before every read
  bool port_open_ = false;
  bool reader_running_ = false;
  bool closing_ = false;
  bool lost_ = false;
  bool line_stuck_ = false;  // the latest write gave up
  SavedPortSettings saved_settings_;
  std::error_code last_open_error_;
  std::string mode_string_;
  std::string opened_device_;
  std::unique_ptr<TRead> reader_;
  DeviceIdentity identity_;
  std::filesystem::path by_id_folder_ = "/dev/serial/by-id";
  std::function<void()> reopened_;
  std::function<void()> lost_handler_;
};

}  // namespace relay::serial
