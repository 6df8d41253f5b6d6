/*
 * Runs a real port connection and share on one step thread, which creates, uses and destroys both.
 * Bytes from the port go into received_ and then to the share; commands from clicks and from the
 * share both pass through Issue. The mutex guards the two recorded texts, which a test reads from
 * its own thread.
 */
#include "tests/support/fake_panel.h"

namespace relay::testing {

using relay::share::IssueResult;

FakePanel::FakePanel(const std::string& device) {
  selection_.PortName = device;
  selection_.BaudText = "115200";
  RunOnWindow([this, device] {
    connection_ = std::make_unique<relay::serial::PortConnection>(
        selection_, window_, [this](std::uint8_t byte) {
          {
            std::lock_guard lock(mutex_);
            received_ += static_cast<char>(byte);
          }
          share_->Received(byte);
        });
    // The byte callback above uses share_, so the share must exist before Connect opens the port.
    share_ = std::make_unique<relay::share::BoardShare>(relay::share::PanelHooks{
        [this](std::function<void()> step) { window_.Post(std::move(step)); },
        [this](std::string_view command) { return Issue(command); }});
    // As the panel does: a board back after an unplug is shared again under
    // the device it came back as.
    connection_->SetReopenedHandler([this] { share_->Open(connection_->OpenedDevice()); });
    if (connection_->Connect()) share_->Open(device);
  });
}

FakePanel::~FakePanel() {
  RunOnWindow([this] {
    // The share closes while connection_ still exists, since its command hook reaches the
    // connection through Issue. The thread stops last because this step runs on it.
    share_->Close();
    connection_->ReleaseOnExit();
    connection_.reset();
    share_.reset();
  });
  window_.Stop();
}

void FakePanel::RunOnWindow(const std::function<void()>& step) { window_.RunAndWait(step); }

void FakePanel::Click(std::string_view command) {
  window_.Post([this, command] { Issue(command); });
}

void FakePanel::ClosePort() {
  RunOnWindow([this] {
    share_->Close();
    connection_->Disconnect();
  });
}

bool FakePanel::PortOpen() {
  bool open = false;
  RunOnWindow([&] { open = connection_->PortOpen(); });
  return open;
}

bool FakePanel::Serving() {
  bool serving = false;
  RunOnWindow([&] { serving = share_->Serving(); });
  return serving;
}

std::string FakePanel::Echoed() {
  std::lock_guard lock(mutex_);
  return echoed_;
}

std::string FakePanel::Received() {
  std::lock_guard lock(mutex_);
  return received_;
}

// The command set's Issue: echoed first, then written in one write.
IssueResult FakePanel::Issue(std::string_view command) {
  // Refusals come before the echo, so echoed_ holds only commands that went on to Send.
  if (!connection_->PortOpen()) return IssueResult::kClosed;
  if (unplugged_.load()) return IssueResult::kUnplugged;
  {
    std::lock_guard lock(mutex_);
    echoed_ += command;
  }
  connection_->Send(command);
  return IssueResult::kSent;
}

}  // namespace relay::testing
