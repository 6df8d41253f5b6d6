// How much a panel that shares its board costs a caller, and costs when
// nobody calls. In one run:
//  - `relayctl on/off 2` from start to exit, 100 times in all, on and off in turn:
//    through the panel that holds one simulated board, and on a second
//    simulated board that nobody holds (relayctl's own port); median and
//    worst of each, and their ratio;
//  - the CPU time of this process (the panel's serial side, its reader and
//    the share's server; the boards run in it too) over a quiet stretch with
//    a port open, with sharing on and then off.
// The panel here is the window's serial side and share without Qt
// (tests/support/fake_panel.h); the window's own idle cost is in the README.
//
//   bench_share [runs, default 100] [idle seconds, default 20]
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sim/simulated_board.h"
#include "tests/support/child_process.h"
#include "tests/support/fake_panel.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Millis = std::chrono::duration<double, std::milli>;
using relay::testing::ChildProcess;
using relay::testing::FakePanel;

struct Figures {
  std::vector<double> times;
  int failures = 0;
  double Median() {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
  }
  double Worst() const { return *std::max_element(times.begin(), times.end()); }
};

void RunOnce(const std::string& port, int run, Figures& figures) {
  const auto started = Clock::now();
  ChildProcess child(RELAYCTL_PROGRAM, {"--port", port, run % 2 == 0 ? "on" : "off", "2"});
  child.ReadAllOutput(10s);
  if (child.WaitForExit(10s) != 0) ++figures.failures;
  figures.times.push_back(Millis(Clock::now() - started).count());
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The clock ticks the share's server thread has used, or -1 without one.
long ShareThreadTicks() {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream stat(task.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t name_end = line.rfind(')');
    if (line.find("(relay-share)") == std::string::npos || name_end == std::string::npos) continue;
    std::istringstream fields(line.substr(name_end + 2));
    std::string field;
    long ticks = 0;
    for (int number = 3; number <= 15 && fields >> field; ++number)
      if (number >= 14) ticks += std::stol(field);  // utime, stime
    return ticks;
  }
  return -1;
}

struct Idle {
  double process_share = 0;  // of one core
  long share_thread_ticks = -1;
};

// What this process, and the share's thread, used over `seconds` of nothing arriving.
Idle IdleCost(const std::string& device, int seconds) {
  FakePanel panel(device);
  std::this_thread::sleep_for(1s);  // past the open's own work
  const double cpu = CpuSeconds();
  const long ticks = ShareThreadTicks();
  const auto started = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double wall = std::chrono::duration<double>(Clock::now() - started).count();
  return {(CpuSeconds() - cpu) / wall, ticks < 0 ? -1 : ShareThreadTicks() - ticks};
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
  const int idle_seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
  char folder[] = "/tmp/bench-share-XXXXXX";
  if (::mkdtemp(folder) == nullptr) return 1;
  setenv("XDG_RUNTIME_DIR", folder, 1);
  relay::sim::SimulatedBoard shared_board;
  relay::sim::SimulatedBoard own_board;
  Figures through_panel;
  Figures own_port;
  {
    FakePanel panel(shared_board.SlavePath());
    if (!panel.Serving()) {
      std::fprintf(stderr, "bench_share: the panel does not share its port\n");
      return 1;
    }
    for (int run = 0; run < runs; ++run) {
      RunOnce(shared_board.SlavePath(), run, through_panel);
      RunOnce(own_board.SlavePath(), run, own_port);
    }
  }
  const double own = own_port.Median();
  const double shared = through_panel.Median();
  std::printf("relayctl on/off 2, %d runs each:\n", runs);
  std::printf("  on its own port     median %7.2f ms, worst %7.2f ms, failures %d\n", own,
              own_port.Worst(), own_port.failures);
  std::printf("  through the panel   median %7.2f ms, worst %7.2f ms, failures %d = %.2f x own\n",
              shared, through_panel.Worst(), through_panel.failures, shared / own);
  const Idle sharing_on = IdleCost(shared_board.SlavePath(), idle_seconds);
  setenv("RELAY_PANEL_SHARE", "0", 1);
  const Idle sharing_off = IdleCost(shared_board.SlavePath(), idle_seconds);
  std::printf(
      "idle port open, %d s each: sharing on %.3f %% of a core, off %.3f %%;\n"
      "  the share's own thread: %ld clock ticks (of %ld a second)\n",
      idle_seconds, 100 * sharing_on.process_share, 100 * sharing_off.process_share,
      sharing_on.share_thread_ticks, sysconf(_SC_CLK_TCK));
  std::filesystem::remove_all(folder);
  return through_panel.failures + own_port.failures == 0 ? 0 : 1;
}
