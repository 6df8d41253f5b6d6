#include "tests/support/fake_panel.h"

#include <exception>
#include <future>

namespace relay::testing {

using relay::share::IssueResult;

FakePanel::FakePanel(const std::string& device) : thread_([this] { Loop(); }) {
  selection_.PortName = device;
  selection_.BaudText = "115200";
  RunOnWindow([this, device] {
    connection_ = std::make_unique<relay::serial::PortConnection>(
        selection_, *this, [this](std::uint8_t byte) {
          {
            std::lock_guard lock(mutex_);
            received_ += static_cast<char>(byte);
          }
          share_->Received(byte);
        });
    share_ = std::make_unique<relay::share::BoardShare>(
        relay::share::PanelHooks{[this](std::function<void()> step) { Post(std::move(step)); },
                                 [this](std::string_view command) { return Issue(command); }});
    if (connection_->Connect()) share_->Open(device);
  });
}

FakePanel::~FakePanel() {
  RunOnWindow([this] {
    share_->Close();
    connection_->ReleaseOnExit();
    connection_.reset();
    share_.reset();
  });
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void FakePanel::RunOnWindow(const std::function<void()>& step) { RunOnWindowAs(step, false); }

void FakePanel::RunOnWindowAs(const std::function<void()>& step, bool display) {
  std::promise<void> done;
  Post(
      [&] {
        try {
          step();
          done.set_value();
        } catch (...) {
          done.set_exception(std::current_exception());
        }
      },
      display);
  done.get_future().get();
}

void FakePanel::Click(std::string_view command) {
  Post([this, command] { Issue(command); });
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
  if (!connection_->PortOpen()) return IssueResult::kClosed;
  if (unplugged_.load()) return IssueResult::kUnplugged;
  {
    std::lock_guard lock(mutex_);
    echoed_ += command;
  }
  connection_->Send(command);
  return IssueResult::kSent;
}

void FakePanel::Synchronize(const std::function<void()>& step) { RunOnWindowAs(step, true); }

void FakePanel::ProcessMessages() {
  std::unique_lock lock(mutex_);
  while (RunOne(lock, false)) {
  }
}

void FakePanel::RunPendingSteps() {
  std::unique_lock lock(mutex_);
  while (RunOne(lock, true)) {
  }
}

void FakePanel::Post(std::function<void()> step, bool display) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back({std::move(step), display});
  }
  changed_.notify_all();
}

void FakePanel::Loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (stop_ && queue_.empty()) return;
    RunOne(lock, false);
  }
}

bool FakePanel::RunOne(std::unique_lock<std::mutex>& lock, bool display_only) {
  auto next = queue_.begin();
  while (display_only && next != queue_.end() && !next->display) ++next;
  if (next == queue_.end()) return false;
  std::function<void()> step = std::move(next->step);
  queue_.erase(next);
  lock.unlock();
  step();
  lock.lock();
  return true;
}

}  // namespace relay::testing
