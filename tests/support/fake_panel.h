#pragma once

// The panel's serial side and its share without a window: the real port
// connection and reader, a thread of its own that plays the window's thread
// (display steps, posted steps and clicks run there, one at a time), and an
// issue that echoes as the command set does. Tests and the benchmark use it
// where the Qt window would only add noise.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "serial/hand_off.h"
#include "serial/port_connection.h"
#include "serial/port_selection.h"
#include "share/board_share.h"

namespace relay::testing {

class FakePanel : public relay::serial::HandOff {
 public:
  // Opens `device` and shares it; check PortOpen().
  explicit FakePanel(const std::string& device);
  ~FakePanel() override;
  FakePanel(const FakePanel&) = delete;
  FakePanel& operator=(const FakePanel&) = delete;

  // Runs `step` on the panel's window thread and waits for it.
  void RunOnWindow(const std::function<void()>& step);
  // A click's command, issued on the window thread as the handlers do.
  void Click(std::string_view command);
  void ClosePort();
  // While set, the port is taken for one whose board is gone.
  void SetUnplugged(bool unplugged) { unplugged_.store(unplugged); }

  bool PortOpen();
  bool Serving();
  // What the console would show in purple, in order.
  std::string Echoed();
  // Every byte the reader handed over.
  std::string Received();

  void Synchronize(const std::function<void()>& step) override;
  void ProcessMessages() override;
  void RunPendingSteps() override;

 private:
  struct Entry {
    std::function<void()> step;
    bool display = false;  // a reader's display step
  };
  void Post(std::function<void()> step, bool display = false);
  void RunOnWindowAs(const std::function<void()>& step, bool display);
  relay::share::IssueResult Issue(std::string_view command);
  void Loop();
  bool RunOne(std::unique_lock<std::mutex>& lock, bool display_only);

  relay::serial::PortSelection selection_;
  std::atomic<bool> unplugged_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Entry> queue_;
  bool stop_ = false;
  std::string echoed_;
  std::string received_;
  // Built and destroyed on the window thread.
  std::unique_ptr<relay::serial::PortConnection> connection_;
  std::unique_ptr<relay::share::BoardShare> share_;
  std::thread thread_;
};

}  // namespace relay::testing
