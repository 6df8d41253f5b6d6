// How long one `relayctl on N` takes, from starting the program to its exit,
// against relay-board-sim: the median and the worst of 100, beside the
// simulator's own reply time (a client already holding the port writes a
// command and reads the reply) and the start and exit of a program that does
// nothing (/bin/true), which no command-line tool can beat; and a whole
// cycle (status, off, a 1 ms hold, on) in one run, to set against a rig's holds.
//
//   relayctl_bench [runs, default 100]
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/descriptor_io.h"
#include "tests/support/pty_client.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Millis = std::chrono::duration<double, std::milli>;
using relay::testing::ChildProcess;

struct Figures {
  double median_ms = 0;
  double worst_ms = 0;
  int failures = 0;
};

// `once` returns false when a run did not do what it should.
Figures Measure(int runs, const std::function<bool(int)>& once) {
  std::vector<double> times;
  Figures figures;
  for (int run = 0; run < runs; ++run) {
    const auto started = Clock::now();
    if (!once(run)) ++figures.failures;
    times.push_back(Millis(Clock::now() - started).count());
  }
  std::sort(times.begin(), times.end());
  figures.median_ms = times[times.size() / 2];
  figures.worst_ms = times.back();
  return figures;
}

bool RunToTheEnd(const std::string& program, const std::vector<std::string>& args) {
  ChildProcess child(program, args);
  child.ReadAllOutput(10s);
  return child.WaitForExit(10s) == 0;
}

void Print(const char* what, const Figures& figures, const Figures& reference) {
  std::printf("%-44s median %7.2f ms (%5.1f x), worst %7.2f ms, failures %d\n", what,
              figures.median_ms, figures.median_ms / reference.median_ms, figures.worst_ms,
              figures.failures);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
  char folder[] = "/tmp/relayctl-bench-XXXXXX";
  if (::mkdtemp(folder) == nullptr) return 1;
  const std::string link = std::string(folder) + "/board";
  int status = 1;
  {
    ChildProcess sim(RELAY_BOARD_SIM_PROGRAM, {"--link", link});
    if (!sim.ReadLine(10s)) {
      std::fprintf(stderr, "relayctl_bench: relay-board-sim did not start\n");
    } else {
      const Figures board = [&] {
        relay::os::UniqueFd client = relay::testing::OpenClient(link);
        return Measure(runs, [&](int run) {
          const std::string command = run % 2 == 0 ? "#R21" : "#R20";
          return relay::testing::WriteAll(client.Get(), command) &&
                 relay::testing::ReadUpTo(client.Get(), 4, 10s) == "@" + command.substr(1);
        });
      }();
      const Figures start = Measure(runs, [](int) { return RunToTheEnd("/bin/true", {}); });
      const Figures relayctl = Measure(runs, [&](int run) {
        return RunToTheEnd(RELAYCTL_PROGRAM, {"--port", link, run % 2 == 0 ? "on" : "off", "2"});
      });
      const Figures cycle = Measure(runs, [&](int) {
        return RunToTheEnd(RELAYCTL_PROGRAM, {"--port", link, "cycle", "2", "--off-ms", "1"});
      });
      std::printf("%d runs each; ratios against the simulator's reply\n", runs);
      Print("relay-board-sim: #R21 to its reply", board, board);
      Print("/bin/true: start to exit", start, board);
      Print("relayctl --port BOARD on|off 2: start to exit", relayctl, board);
      std::printf("relayctl beyond a program's start: %.2f ms median\n",
                  relayctl.median_ms - start.median_ms);
      Print("relayctl cycle 2 --off-ms 1: start to exit", cycle, board);
      std::printf("1,000 cycles with the default 2 s hold: %.1f s in relayctl beside 2000 s held\n",
                  (cycle.median_ms - 1.0) * 1000 / 1000.0);
      status = relayctl.failures + cycle.failures + board.failures == 0 ? 0 : 1;
    }
  }
  std::filesystem::remove_all(folder);
  return status;
}
