#pragma once

// Where the share's server thread meets the window's thread. The server asks
// for one command at a time; a step posted to the window's thread issues it
// as a click would, and from then on the bytes the window receives are passed
// back, until the server ends that request. The server never touches the
// window; the window's thread never waits for the server.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace relay::share {

enum class IssueResult {
  kSent,       // written to the port
  kUnplugged,  // the port is open but its board is gone: nothing written
  kClosed,     // no port open: nothing written
};

// What sharing needs of the panel.
struct PanelHooks {
  // Runs a step on the window's thread once its current work is done;
  // callable from any thread. A step still waiting when the window goes may
  // be dropped.
  std::function<void(std::function<void()>)> post;
  // On the window's thread: issues `command` as a click issues it (the
  // console's purple echo, one write to the port).
  std::function<IssueResult(std::string_view command)> issue;
};

class WindowSide : public std::enable_shared_from_this<WindowSide> {
 public:
  explicit WindowSide(PanelHooks hooks);

  // Server side. `wake` is called, from either thread, when news is there to
  // Take; set before the first Ask.
  void SetWake(std::function<void()> wake);
  // Posts the step that issues `command` for request `id`. Asking for
  // another request first forgets this one, issued or not.
  void Ask(std::uint64_t id, std::string_view command);
  // No more bytes for the request asked for; a step not run yet issues nothing.
  void EndRequest();

  struct News {
    std::uint64_t id = 0;               // the request asked for
    std::optional<IssueResult> issued;  // once its step has run
    std::string bytes;                  // received since, not taken yet
  };
  News Take();

  // Window side: every byte the window receives, in order.
  void Received(std::uint8_t byte);
  // Window side: from now on nothing is issued and nothing passed on.
  void Stop();

 private:
  void Issue(std::uint64_t id, std::string_view command);
  void Issued(std::uint64_t id, IssueResult result);
  void WakeLocked();

  const PanelHooks hooks_;
  std::function<void()> wake_;
  std::atomic<bool> tapping_{false};  // read for every byte the window receives

  std::mutex mutex_;
  bool stopped_ = false;
  bool wake_pending_ = false;
  std::uint64_t asked_ = 0;  // 0: none
  std::optional<IssueResult> issued_;
  std::string bytes_;
};

}  // namespace relay::share
