#pragma once

#include <string_view>

#include "panel/traffic_recording.h"
#include "protocol/sender.h"
#include "serial/port_connection.h"

namespace relay::panel {

// The connection as the command set sends through it, with every command
// that goes to the port recorded on its way. A closed port, or one whose
// device is gone, writes nothing, and so nothing is recorded.
class RecordingSender : public relay::Sender {
 public:
  RecordingSender(relay::serial::PortConnection& connection, TrafficRecording& recording)
      : connection_(connection), recording_(recording) {}

  void Send(std::string_view bytes) override {
    if (connection_.PortOpen() && !connection_.Lost()) recording_.Sent(bytes);
    connection_.Send(bytes);
  }

 private:
  relay::serial::PortConnection& connection_;
  TrafficRecording& recording_;
};

}  // namespace relay::panel
