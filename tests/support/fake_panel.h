#pragma once

// The panel's serial side and its share without a window: the real port
// connection and reader, a thread of its own that plays the window's thread
// (display steps, posted steps and clicks run there, one at a time), and an
// issue that echoes as the command set does. Tests and the benchmark use it
// where the Qt window would only add noise.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "serial/port_connection.h"
#include "serial/port_selection.h"
#include "serial/step_thread.h"
#include "share/board_share.h"

namespace relay::testing {

class FakePanel {
 public:
  // Opens `device` and shares it; check PortOpen().
  explicit FakePanel(const std::string& device);
  ~FakePanel();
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

 private:
  relay::share::IssueResult Issue(std::string_view command);

  relay::serial::PortSelection selection_;
  std::atomic<bool> unplugged_{false};
  std::mutex mutex_;
  std::string echoed_;
  std::string received_;
  // Built and destroyed on the window thread.
  std::unique_ptr<relay::serial::PortConnection> connection_;
  std::unique_ptr<relay::share::BoardShare> share_;
  relay::serial::StepThread window_;  // last: its steps use everything above
};

}  // namespace relay::testing
