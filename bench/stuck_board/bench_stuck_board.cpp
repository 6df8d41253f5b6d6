// What a board that stops reading costs the operator: its line's buffer full
// and never drained (input held by flow control, a hung adapter). 50 quick
// clicks on "STATUS" are queued as the window system would queue them, with a
// click on "Fechar Porta" right behind; the figures are how long the window is
// held by the 50 clicks, and how long after the close click the port is free.
// Beside it, in the same run, the same clicks on a board that reads.
//
//   bench_stuck_board [--clicks N]
//   QT_QPA_PLATFORM=offscreen bench_stuck_board
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QApplication>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "serial/serial_port.h"
#include "sim/pseudo_terminal.h"
#include "tests/support/event_pump.h"
#include "tests/support/post_click.h"
#include "tests/support/stuck_line.h"
#include "window/qt/unit1.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

using relay::window::TForm1;

namespace {

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Reads and drops whatever the port sends, as a board that reads would.
class Drain {
 public:
  explicit Drain(int master) : thread_([this, master] { Run(master); }) {}
  ~Drain() {
    stop_ = true;
    thread_.join();
  }

 private:
  void Run(int master) {
    char bytes[4096];
    while (!stop_) {
      pollfd watched{master, POLLIN, 0};
      if (::poll(&watched, 1, 20) > 0 && ::read(master, bytes, sizeof bytes) <= 0)
        std::this_thread::sleep_for(1ms);
    }
  }

  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct Figures {
  double hold = 0;   // seconds the clicks held the window
  double close = 0;  // seconds from the close click to the port released
  bool ok = false;
};

Figures Clicks(const fs::path& root, const std::string& device, int clicks) {
  Figures figures;
  TForm1 form({root / "dev", root / "none"});
  form.show();
  form.Selection().PortName = device;
  form.Selection().BaudText = "115200";
  form.Core().sButton4Click();  // open: "#TST" is written, or given up on
  if (!form.Connection().PortOpen()) return figures;
  // Connected after the form's handler, so it runs once the click is handled.
  int handled = 0;
  Clock::time_point clicked_through{};
  QObject::connect(form.StatusButton(), &QPushButton::clicked, [&] {
    if (++handled == clicks) clicked_through = Clock::now();
  });
  const auto start = Clock::now();
  for (int i = 0; i < clicks; ++i) relay::testing::PostClick(form.StatusButton());
  relay::testing::PostClick(form.CloseButton());
  figures.ok =
      relay::testing::PumpEventsUntil([&] { return !form.Connection().PortOpen(); }, 60s) &&
      handled == clicks;
  const auto closed = Clock::now();
  figures.hold = Seconds(clicked_through - start);
  figures.close = Seconds(closed - start);
  figures.ok = figures.ok && relay::serial::CanOpenExclusive(device);
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  int clicks = 50;
  if (argc == 3 && std::strcmp(argv[1], "--clicks") == 0) clicks = std::atoi(argv[2]);

  char tmpl[] = "/tmp/relay-bench-XXXXXX";
  const fs::path root = mkdtemp(tmpl);
  fs::create_directory(root / "dev");

  relay::sim::PseudoTerminal reading_line;
  Figures reading;
  {
    Drain drain(reading_line.MasterFd());
    reading = Clicks(root, reading_line.SlavePath(), clicks);
  }
  relay::sim::PseudoTerminal stuck_line;
  relay::testing::FillLine(stuck_line);
  const Figures stuck = Clicks(root, stuck_line.SlavePath(), clicks);
  fs::remove_all(root);

  std::printf("%d STATUS clicks, then \"Fechar Porta\", queued at once (115200 baud)\n", clicks);
  std::printf("  board reading:       clicks hold the window %.3f s; port free %.3f s after\n",
              reading.hold, reading.close);
  std::printf("  board stopped:       clicks hold the window %.3f s; port free %.3f s after\n",
              stuck.hold, stuck.close);
  std::printf("  stopped / reading:   hold %.2f x, close %.2f x\n", stuck.hold / reading.hold,
              stuck.close / reading.close);
  return reading.ok && stuck.ok ? 0 : 1;
}
