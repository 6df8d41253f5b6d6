// The whole receive pipeline, as the operator runs it: the real window on
// whatever Qt platform is set (xcb on an X server, or offscreen), its handlers
// for search and open, the port connection and its reader, the hand-off, the
// recogniser and the console, fed by a simulated board flooding frames and
// noise with no line breaks. Late in the flood a click on "STATUS" measures
// how soon a command gets out. Beside it, in the same run: the same hand-off
// with a display step that does nothing, a one-byte-read drain of the same
// kind of pseudo-terminal, and two threads handing a turn to and fro, so the
// figures read as ratios on any machine.
//
//   bench_pipeline [--mib N | --kib N] [--window-only]
//     --mib N        the flood's size, default 1; 16 shows the bounded history
//     --kib N        the same in KiB
//     --window-only  no reference runs, for a profiler
//   DISPLAY=:99 QT_QPA_PLATFORM=xcb bench_pipeline --mib 16
//
// CPU time is the whole process's (window, reader, and the simulated board's
// writer, which writes in large blocks and takes little). The flood runs
// twice: as is, and with the traffic recorded to a file.
#include <fcntl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "os/posix/unique_fd.h"
#include "protocol/received_text.h"
#include "serial/port_connection.h"
#include "sim/simulated_board.h"
#include "tests/support/post_click.h"
#include "window/qt/qt_hand_off.h"
#include "window/qt/unit1.h"

using namespace relay::window;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kLineRate = 11520.0;  // bytes per second at 115200 baud, 8N1
constexpr double kMiB = 1024.0 * 1024.0;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double ResidentMiB() {
  std::ifstream statm("/proc/self/statm");
  long pages_total = 0, pages_resident = 0;
  statm >> pages_total >> pages_resident;
  return static_cast<double>(pages_resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / kMiB;
}

// The machine's load average over 1, 5 and 15 minutes: the figures depend on
// what else runs.
std::string LoadAverage() {
  std::ifstream loadavg("/proc/loadavg");
  std::string one, five, fifteen;
  loadavg >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

double PeakResidentMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Runs the event loop, as the panel's own does, until `done` holds; `done` is
// looked at every few milliseconds.
void RunEventLoopUntil(const std::function<bool()>& done) {
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (done()) loop.quit();
  });
  check.start(5);
  if (!done()) loop.exec();
}

// Bytes per second of a flood; `shown` tells how many have been shown so far.
// Every `window` bytes are timed apart, the first and the last among them, to
// show whether the pipeline slows down as the log grows; the spread of all of
// them tells that trend from a busy machine's noise.
class FloodTimer {
 public:
  FloodTimer(std::size_t size, std::size_t window) : size_(size), window_(window) {}

  void Observe(std::size_t shown) {
    const auto now = Clock::now();
    while (shown >= (marks_.size() + 1) * window_ && (marks_.size() + 1) * window_ <= size_)
      marks_.push_back(now);
    if (last_start_ == Clock::time_point{} && shown >= size_ - window_) last_start_ = now;
    if (end_ == Clock::time_point{} && shown >= size_) end_ = now;
  }
  double Whole() const { return static_cast<double>(size_) / Seconds(end_ - start_); }
  double First() const { return static_cast<double>(window_) / Seconds(marks_.at(0) - start_); }
  double Last() const { return static_cast<double>(window_) / Seconds(end_ - last_start_); }
  // The slowest, the median and the fastest window.
  std::array<double, 3> Spread() const {
    std::vector<double> rates;
    for (std::size_t i = 0; i < marks_.size(); ++i) {
      const Clock::time_point from = i == 0 ? start_ : marks_[i - 1];
      rates.push_back(static_cast<double>(window_) / Seconds(marks_[i] - from));
    }
    if (rates.empty()) return {};
    std::sort(rates.begin(), rates.end());
    return {rates.front(), rates[rates.size() / 2], rates.back()};
  }

 private:
  std::size_t size_, window_;
  std::vector<Clock::time_point> marks_;
  Clock::time_point start_ = Clock::now(), last_start_{}, end_{};
};

// A run's rate and the CPU time it took, per MiB.
struct Figures {
  double rate = 0;
  double cpu_per_mib = 0;
};

double CpuPerMiB(double cpu_start, std::size_t size) {
  return (CpuSeconds() - cpu_start) / (static_cast<double>(size) / kMiB);
}

// The same board, connection and hand-off with a display step that does nothing.
Figures EmptyStep(std::size_t size) {
  relay::sim::SimulatedBoard board;
  relay::serial::PortSelection selection{board.SlavePath(), "115200"};
  QtHandOff hand_off;
  std::size_t shown = 0;
  relay::serial::PortConnection connection(selection, hand_off, [&](std::uint8_t) { ++shown; });
  if (!connection.Connect()) return {};
  FloodTimer timer(size, size);
  const double cpu_start = CpuSeconds();
  board.StartFlood(size);
  RunEventLoopUntil([&] {
    timer.Observe(shown);
    return shown >= size;
  });
  const Figures figures{timer.Whole(), CpuPerMiB(cpu_start, size)};
  connection.Disconnect();
  return figures;
}

// What the pseudo-terminal gives a reader that does nothing else: one byte a
// read, as `dd bs=1` would.
Figures OneByteDrain(std::size_t size) {
  relay::sim::SimulatedBoard board;
  relay::os::UniqueFd port(open(board.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  termios raw{};
  if (!port.Valid() || tcgetattr(port.Get(), &raw) != 0) return {};
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(port.Get(), TCSANOW, &raw) != 0) return {};
  const auto start = Clock::now();
  const double cpu_start = CpuSeconds();
  board.StartFlood(size);
  std::size_t got = 0;
  for (char byte = 0; got < size;) {
    const ssize_t n = read(port.Get(), &byte, 1);
    if (n == 1) ++got;
    if (n < 0 && errno != EINTR) return {};
  }
  return {static_cast<double>(size) / Seconds(Clock::now() - start), CpuPerMiB(cpu_start, size)};
}

// The flood is timed in windows of this many bytes.
std::size_t TimedWindow(std::size_t size) { return std::max<std::size_t>(100 * 1024, size / 16); }

// Two threads handing a turn to and fro through memory alone, as the hand-off
// does under a flood: what handing a byte to the window costs at the least,
// whatever its step does. Nanoseconds a round trip; cut short after a couple
// of seconds on a machine where the two cannot run at once.
double RoundTripNs() {
  constexpr int kTrips = 200000;
  std::atomic<int> turn{0};
  std::atomic<bool> stop{false};
  std::thread other([&] {
    for (int i = 0; !stop.load(std::memory_order_relaxed); ++i) {
      while (turn.load(std::memory_order_acquire) != 2 * i + 1)
        if (stop.load(std::memory_order_relaxed)) return;
      turn.store(2 * i + 2, std::memory_order_release);
    }
  });
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::seconds(2);
  int trips = 0;
  for (; trips < kTrips; ++trips) {
    if (trips % 1024 == 0 && Clock::now() > deadline) break;
    turn.store(2 * trips + 1, std::memory_order_release);
    while (turn.load(std::memory_order_acquire) != 2 * trips + 2) {
    }
  }
  const double ns = Seconds(Clock::now() - start) * 1e9 / trips;
  stop = true;
  other.join();
  return ns;
}

// What the window's figures are read against, measured in the same run.
struct References {
  Figures empty_step;
  Figures drain;
  double round_trip_ns = 0;
};

struct PipelineRun {
  double whole = 0, first = 0, last = 0;
  std::array<double, 3> spread{};
  double cpu_seconds = 0;
  double status_latency_ms = -1;
  double resident_after_mib = 0, resident_after_clear_mib = 0, resident_before_mib = 0;
  double idle_cpu_share = -1;
  bool every_byte_in_order = false;
  bool lamps_show_last_frame = false;
};

// The console's characters since the flood began: those still held and
// those the history has let go.
std::size_t Shown(TForm1& form) {
  return static_cast<std::size_t>(form.Console()->CaretPosition()) +
         static_cast<std::size_t>(form.Console()->DroppedCount());
}

// Every received byte in green, in order (the oldest may have gone from the
// history), with the click's "#TST" in purple and the board's 4-byte answer.
bool EveryByteInOrder(TForm1& form, const std::string& flood_bytes) {
  std::string expected;
  relay::ReceivedTextStream text;
  for (char c : flood_bytes) expected += text.Next(static_cast<std::uint8_t>(c));
  const QString expected_green = QString::fromStdString(expected);
  QString green, purple;
  for (const auto& [run, colour] : form.Console()->Runs())
    (colour == relay::ConsoleReceived.rgb ? green : purple) += run;
  if (purple != "#TST" || green.size() < 4) return false;
  const QString flood_green = green.chopped(4);
  const auto dropped = static_cast<qsizetype>(form.Console()->DroppedCount());
  return flood_green.size() == expected_green.size() - dropped &&
         expected_green.endsWith(flood_green);
}

// With `record_to`, the traffic is recorded to that file meanwhile; the idle
// and memory figures are then left out.
PipelineRun FloodThroughWindow(TForm1& form, relay::sim::SimulatedBoard& board, std::size_t size,
                               const fs::path& record_to = {}) {
  PipelineRun run;
  form.Core().Button1Click();  // clear, so the console holds the flood alone
  RunEventLoopUntil([] { return true; });
  if (!record_to.empty() && !form.Recording().Start(record_to).empty()) return run;
  run.resident_before_mib = ResidentMiB();
  const double cpu_start = CpuSeconds();
  relay::sim::Flood flood = board.StartFlood(size);
  FloodTimer timer(size, TimedWindow(size));
  std::atomic<Clock::time_point::rep> status_sent{0};
  Clock::time_point click_at{};
  std::thread status_watch;
  // The flood, the "#TST" echoed amid it, and the board's "@TS?" or "@TX0" answer.
  RunEventLoopUntil([&] {
    const std::size_t shown = Shown(form);
    timer.Observe(shown);
    if (click_at == Clock::time_point{} && shown >= size - size / 8) {
      click_at = Clock::now();
      relay::testing::PostClick(form.StatusButton());
      status_watch = std::thread([&] {
        if (board.WaitForReceived(8, std::chrono::seconds(30)))
          status_sent = Clock::now().time_since_epoch().count();
      });
    }
    return shown >= size + 8;
  });
  run.cpu_seconds = CpuSeconds() - cpu_start;
  status_watch.join();
  run.whole = timer.Whole();
  run.first = timer.First();
  run.last = timer.Last();
  run.spread = timer.Spread();
  if (status_sent != 0)
    run.status_latency_ms =
        Seconds(Clock::time_point(Clock::duration(status_sent.load())) - click_at) * 1000;
  // Less the bench's own copy of the flood, which the panel does not have.
  run.resident_after_mib = ResidentMiB() - static_cast<double>(flood.bytes.capacity()) / kMiB;
  run.every_byte_in_order = EveryByteInOrder(form, flood.bytes);
  bool lamps_ok = true;
  for (int r = 0; r < relay::kRelayCount; ++r)
    lamps_ok &= form.Panel().IsShownOff(r) == !(flood.final_mask & relay::sim::RelayBit(r));
  run.lamps_show_last_frame = lamps_ok;
  std::string().swap(flood.bytes);  // the bench's copy, not the panel's memory
  if (!record_to.empty()) {
    run.every_byte_in_order &= form.Recording().Stop().empty() && fs::file_size(record_to) > size;
    return run;
  }

  // Idle with the port open: what the reader's read time-outs cost.
  const double idle_start = CpuSeconds();
  const auto idle_from = Clock::now();
  QEventLoop idle;
  QTimer::singleShot(std::chrono::seconds(5), &idle, &QEventLoop::quit);
  idle.exec();
  run.idle_cpu_share = (CpuSeconds() - idle_start) / Seconds(Clock::now() - idle_from);

  relay::testing::PostClick(form.ClearButton());
  RunEventLoopUntil([&] { return form.Console()->CaretPosition() == 0; });
  run.resident_after_clear_mib = ResidentMiB();
  return run;
}

struct Options {
  std::size_t size = 1024 * 1024;
  bool window_only = false;  // for a profiler: no reference runs
};

Options OptionsFromArguments(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--mib") == 0 && i + 1 < argc)
      options.size = std::stoul(argv[++i]) * 1024 * 1024;
    if (std::strcmp(argv[i], "--kib") == 0 && i + 1 < argc)
      options.size = std::stoul(argv[++i]) * 1024;
    if (std::strcmp(argv[i], "--window-only") == 0) options.window_only = true;
  }
  return options;
}

void Report(const PipelineRun& run, const PipelineRun& recorded, std::size_t size,
            const References& references, const std::string& load_before) {
  const Figures& empty = references.empty_step;
  const Figures& drain = references.drain;
  const double mib = static_cast<double>(size) / kMiB;
  const double cpu = run.cpu_seconds / mib;
  std::printf("pipeline on Qt platform \"%s\": %.0f MiB from the simulated board, no line breaks\n",
              qPrintable(QGuiApplication::platformName()), mib);
  std::printf(
      "  rate                %9.0f B/s = %6.2f x line rate = %5.3f x drain, %4.2f x empty step\n",
      run.whole, run.whole / kLineRate, run.whole / drain.rate, run.whole / empty.rate);
  std::printf("  CPU                 %9.2f s/MiB (process) = %4.2f x drain\n", cpu,
              cpu / drain.cpu_per_mib);
  std::printf(
      "  recording traffic   %9.0f B/s = %6.2f x line rate = %4.2f x without; %5.2f CPU s/MiB\n",
      recorded.whole, recorded.whole / kLineRate, recorded.whole / run.whole,
      recorded.cpu_seconds / mib);
  std::printf(
      "  empty-step hand-off %9.0f B/s = %6.2f x line rate = %5.3f x drain; %5.2f CPU s/MiB\n",
      empty.rate, empty.rate / kLineRate, empty.rate / drain.rate, empty.cpu_per_mib);
  std::printf("  one-byte-read drain %9.0f B/s = %6.2f x line rate; %5.2f CPU s/MiB\n", drain.rate,
              drain.rate / kLineRate, drain.cpu_per_mib);
  // The reader reads bursts, so a byte costs its round trip between the
  // reader and the window at the least, and a share of a read.
  const double floor = 1e9 / references.round_trip_ns;
  std::printf(
      "  threads' round trip %9.0f ns through memory: one a byte allows %.0f B/s = %5.3f x drain "
      "at most\n",
      references.round_trip_ns, floor, floor / drain.rate);
  const std::size_t window = TimedWindow(size);
  const QString span = window % (1024 * 1024) == 0
                           ? QStringLiteral("%1 MiB").arg(window / (1024 * 1024))
                           : QStringLiteral("%1 KiB").arg(window / 1024);
  const QByteArray label = span.leftJustified(9).toLatin1();
  std::printf("  first %s    %9.0f B/s\n  last %s     %9.0f B/s = %4.2f x first\n", label.data(),
              run.first, label.data(), run.last, run.last / run.first);
  std::printf("  each %s     slowest %.0f, median %.0f, fastest %.0f B/s\n", label.data(),
              run.spread[0], run.spread[1], run.spread[2]);
  std::printf(
      "  resident memory     %9.1f MiB before, %.1f MiB after, %.1f MiB after CLEAR RX; peak %.1f "
      "MiB with the bench's own copies of the flood\n",
      run.resident_before_mib, run.resident_after_mib, run.resident_after_clear_mib,
      PeakResidentMiB());
  std::printf("  STATUS click to board during the flood: %.1f ms\n", run.status_latency_ms);
  std::printf("  idle, port open: %.3f %% of a core (the simulated board's threads included)\n",
              run.idle_cpu_share * 100);
  std::printf("  every byte in order, in green: %s; lamps show the last frame: %s\n",
              run.every_byte_in_order ? "yes" : "NO", run.lamps_show_last_frame ? "yes" : "NO");
  std::printf("  load average %s at the start, %s at the end\n", load_before.c_str(),
              LoadAverage().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const Options options = OptionsFromArguments(argc, argv);
  const std::size_t size = options.size;
  const std::string load_before = LoadAverage();

  char tmpl[] = "/tmp/relay-bench-XXXXXX";
  const fs::path root = mkdtemp(tmpl);
  fs::create_directory(root / "dev");
  relay::sim::SimulatedBoard board;
  fs::create_symlink(board.SlavePath(), root / "dev" / "ttyUSB0");

  PipelineRun run, recorded;
  {
    TForm1 form({root / "dev", root / "none"});
    form.show();
    form.Core().sButton3Click();  // search
    form.Core().sButton4Click();  // open: "#TST" goes out, the status comes back
    if (!form.Connection().PortOpen()) {
      std::fprintf(stderr, "the simulated board did not open\n");
      return 1;
    }
    RunEventLoopUntil([&] { return form.Console()->CaretPosition() >= 8; });
    run = FloodThroughWindow(form, board, size);
    recorded = FloodThroughWindow(form, board, size, root / "traffic.txt");
    form.Core().sButton5Click();
  }
  References references;
  if (!options.window_only) {
    references.empty_step = EmptyStep(size);
    references.drain = OneByteDrain(size);
    references.round_trip_ns = RoundTripNs();
  }
  Report(run, recorded, size, references, load_before);
  fs::remove_all(root);
  const bool all_shown = run.every_byte_in_order && run.lamps_show_last_frame;
  return all_shown && recorded.every_byte_in_order ? 0 : 1;
}
