// Starts a program on an X display and times it to its first mapped
// top-level window, then reports its memory once it has idled: what an
// operator waits for, and what the program keeps, measured from outside.
//
//   first_map IDLE_SECONDS PROGRAM [ARGUMENTS...]
//
// Prints "SECONDS RSS_KIB PSS_KIB CPU_SECONDS FRAME_SECONDS FRAME_CPU_SECONDS":
// the time to the map, the memory after idling, the processor time the
// program had had by its map (which a busy machine stretches far less than
// the time), and the time and processor time to its first frame on the
// screen. The display is $DISPLAY; run it with no window manager, so that the
// program's own map request is the one seen.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Waits, at most `limit`, for a window to be mapped on the root window; that
// window, or None.
Window WaitForMap(Display* display, std::chrono::seconds limit) {
  const auto deadline = Clock::now() + limit;
  const int fd = ConnectionNumber(display);
  while (Clock::now() < deadline) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify) return event.xmap.window;
    }
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    timeval tick{0, 10000};
    select(fd + 1, &readable, nullptr, nullptr, &tick);
  }
  return None;
}

// What the screen shows at one spot now.
unsigned long ScreenPixel(Display* display, int x, int y) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return 0;
  const unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return pixel;
}

// Until its first frame a window without a background of its own, as Qt's
// are, shows what the screen showed beneath it (`before`, taken before the
// program started); the frame changes the screen at the window's corner.
// Waits for that, at most `limit`.
bool WaitForFirstFrame(Display* display, Window window, XImage* before,
                       std::chrono::seconds limit) {
  int x = 0, y = 0;
  Window child = None;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 1, 1, &x, &y, &child);
  if (x < 0 || y < 0 || x >= before->width || y >= before->height) return false;
  const unsigned long unpainted = XGetPixel(before, x, y);
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    if (ScreenPixel(display, x, y) != unpainted) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return false;
}

// The processor time `pid` has had so far, all its threads together, those
// that have ended too (as a warm-up thread joined before the map has): the
// process's own CPU-time clock, not a sum over the threads still listed.
double CpuSeconds(pid_t pid) {
  clockid_t clock = 0;
  timespec used{};
  if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &used) != 0) return 0;
  return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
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

struct Measurement {
  bool mapped = false;
  bool drawn = false;
  double map_seconds = 0, cpu_seconds = 0, frame_seconds = 0, frame_cpu_seconds = 0;
  long rss_kib = 0, pss_kib = 0;
};

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

Measurement Run(Display* display, char** program, double idle_seconds) {
  constexpr auto kLimit = std::chrono::seconds(10);
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, True);
  XImage* before = XGetImage(display, DefaultRootWindow(display), 0, 0, DisplayWidth(display, 0),
                             DisplayHeight(display, 0), AllPlanes, ZPixmap);
  Measurement measured;
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execvp(program[0], program);
    _exit(127);
  }
  const Window window = WaitForMap(display, kLimit);
  measured.mapped = window != None;
  measured.map_seconds = SecondsSince(start);
  measured.cpu_seconds = CpuSeconds(child);
  measured.drawn =
      measured.mapped && before != nullptr && WaitForFirstFrame(display, window, before, kLimit);
  measured.frame_seconds = SecondsSince(start);
  measured.frame_cpu_seconds = CpuSeconds(child);
  if (measured.drawn) std::this_thread::sleep_for(std::chrono::duration<double>(idle_seconds));
  measured.rss_kib = RollupKib(child, "Rss");
  measured.pss_kib = RollupKib(child, "Pss");
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  if (before != nullptr) XDestroyImage(before);
  return measured;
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
  const Measurement measured = Run(display, argv + 2, std::atof(argv[1]));
  XCloseDisplay(display);
  if (!measured.mapped || !measured.drawn) {
    std::fprintf(stderr, "first_map: %s %s within 10 s\n", argv[2],
                 measured.mapped ? "drew no first frame" : "mapped no window");
    return 1;
  }
  std::printf("%.4f %ld %ld %.4f %.4f %.4f\n", measured.map_seconds, measured.rss_kib,
              measured.pss_kib, measured.cpu_seconds, measured.frame_seconds,
              measured.frame_cpu_seconds);
  return 0;
}
