// Starts a program on an X display and times it to its first mapped
// top-level window, then reports its memory once it has idled: what an
// operator waits for, and what the program keeps, measured from outside.
//
//   first_map IDLE_SECONDS PROGRAM [ARGUMENTS...]
//
// Prints "SECONDS RSS_KIB PSS_KIB". The display is $DISPLAY; run it with no
// window manager, so that the program's own map request is the one seen.
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Waits, at most `limit`, for a window to be mapped on the root window.
bool WaitForMap(Display* display, std::chrono::seconds limit) {
  const auto deadline = Clock::now() + limit;
  const int fd = ConnectionNumber(display);
  while (Clock::now() < deadline) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify) return true;
    }
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    timeval tick{0, 10000};
    select(fd + 1, &readable, nullptr, nullptr, &tick);
  }
  return false;
}

// A field of /proc/PID/smaps_rollup in KiB, 0 when absent.
long RollupKib(pid_t pid, const std::string& field) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string name;
  long kib = 0;
  while (rollup >> name) {
    if (name == field + ":") {
      rollup >> kib;
      return kib;
    }
    rollup.ignore(1 << 20, '\n');
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: first_map IDLE_SECONDS PROGRAM [ARGUMENTS...]\n", stderr);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fputs("first_map: cannot open the display\n", stderr);
    return 1;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, True);
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  const bool mapped = WaitForMap(display, std::chrono::seconds(10));
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (mapped) std::this_thread::sleep_for(std::chrono::duration<double>(std::atof(argv[1])));
  const long rss = RollupKib(child, "Rss");
  const long pss = RollupKib(child, "Pss");
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  XCloseDisplay(display);
  if (!mapped) {
    std::fprintf(stderr, "first_map: %s mapped no window within 10 s\n", argv[2]);
    return 1;
  }
  std::printf("%.4f %ld %ld\n", seconds, rss, pss);
  return 0;
}
