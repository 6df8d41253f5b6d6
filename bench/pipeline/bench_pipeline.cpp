// The whole receive pipeline, as the operator runs it: the real window
// (offscreen), its handlers for search and open, the port connection and its
// reader, the hand-off, the recogniser and the console, fed by a simulated
// board flooding 1 MiB of frames and noise with no line breaks. Midway, a
// click on "STATUS" measures how soon a command gets out during a flood.
//
//   build/bench/pipeline/bench_pipeline [bytes]
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "protocol/received_text.h"
#include "serial/port_connection.h"
#include "sim/simulated_board.h"
#include "tests/support/event_pump.h"
#include "tests/support/post_click.h"
#include "window/qt_hand_off.h"
#include "window/unit1.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kLineRate = 11520.0;  // bytes per second at 115200 baud, 8N1
constexpr std::size_t kWindowBytes = 100 * 1024;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Rates {
  double whole = 0, first = 0, last = 0;
};

// Bytes per second of a flood of `size` bytes through the window; `shown`
// tells how many have been shown so far.
struct FloodTimer {
  std::size_t size;
  Clock::time_point start = Clock::now(), first_done{}, last_start{}, end{};

  void Observe(std::size_t shown) {
    const auto now = Clock::now();
    if (first_done == Clock::time_point{} && shown >= kWindowBytes) first_done = now;
    if (last_start == Clock::time_point{} && shown >= size - kWindowBytes) last_start = now;
    if (end == Clock::time_point{} && shown >= size) end = now;
  }
  Rates Result() const {
    return {size / Seconds(end - start), kWindowBytes / Seconds(first_done - start),
            kWindowBytes / Seconds(end - last_start)};
  }
};

// The same board, connection and hand-off with a display step that does nothing.
double EmptyStepRate(std::size_t size) {
  sim::SimulatedBoard board;
  serial::PortSelection selection{board.SlavePath(), "115200"};
  QtHandOff hand_off;
  std::size_t shown = 0;
  serial::PortConnection connection(selection, hand_off, [&](std::uint8_t) { ++shown; });
  if (!connection.Connect()) return 0;
  FloodTimer timer{size};
  board.StartFlood(size);
  test_support::PumpEventsUntil(
      [&] {
        timer.Observe(shown);
        return shown >= size;
      },
      test_support::kNoLimit);
  connection.Disconnect();
  return timer.Result().whole;
}

struct Check {
  bool every_byte_in_order_in_green = false;
  bool lamps_show_last_frame = false;
  double status_latency_ms = -1;
};

}  // namespace

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const std::size_t size = argc > 1 ? std::stoul(argv[1]) : 1024 * 1024;

  char tmpl[] = "/tmp/relay-bench-XXXXXX";
  const fs::path root = mkdtemp(tmpl);
  fs::create_directory(root / "dev");
  sim::SimulatedBoard board;
  fs::create_symlink(board.SlavePath(), root / "dev" / "ttyUSB0");

  TForm1 form({root / "dev", root / "none"});
  form.show();
  form.sButton3Click();  // search
  form.sButton4Click();  // open: "#TST" goes out, the status comes back
  if (!form.Connection().PortOpen()) {
    std::fprintf(stderr, "the simulated board did not open\n");
    return 1;
  }
  test_support::PumpEventsUntil([&] { return form.Console()->CaretPosition() >= 8; },
                                test_support::kNoLimit);
  form.Button1Click();  // clear, so the console holds the flood alone

  const sim::Flood flood = board.StartFlood(size);
  FloodTimer timer{size};
  Check check;
  std::atomic<Clock::time_point::rep> status_sent{0};
  Clock::time_point clickAt{};
  std::thread statusWatch;
  test_support::PumpEventsUntil(
      [&] {
        const auto shown = static_cast<std::size_t>(form.Console()->CaretPosition());
        timer.Observe(shown);
        if (clickAt == Clock::time_point{} && shown >= size / 2) {
          clickAt = Clock::now();
          test_support::PostClick(form.StatusButton());
          statusWatch = std::thread([&] {
            if (board.WaitForReceived(8, std::chrono::seconds(10)))
              status_sent = Clock::now().time_since_epoch().count();
          });
        }
        // The flood, the "#TST" echoed amid it, and the board's "@TS?" or "@TX0" answer.
        return shown >= size + 8;
      },
      test_support::kNoLimit);
  statusWatch.join();
  const Rates rates = timer.Result();
  if (status_sent != 0)
    check.status_latency_ms =
        Seconds(Clock::time_point(Clock::duration(status_sent.load())) - clickAt) * 1000;

  // Every received byte in green, in order; the click's "#TST" in purple.
  std::string expected_green;
  relay::ReceivedTextStream text;
  for (char c : flood.bytes) expected_green += text.Next(static_cast<std::uint8_t>(c));
  QString green, purple;
  for (const auto& [run, colour] : form.Console()->Runs())
    (colour == relay::ConsoleReceived.rgb ? green : purple) += run;
  check.every_byte_in_order_in_green =
      green.startsWith(QString::fromStdString(expected_green)) && purple == "#TST" &&
      green.size() == static_cast<qsizetype>(expected_green.size()) + 4;
  bool lamps_ok = true;
  for (int r = 0; r < relay::kRelayCount; ++r)
    lamps_ok &= form.Panel().IsShownOff(r) == !(flood.final_mask & sim::RelayBit(r));
  check.lamps_show_last_frame = lamps_ok;

  form.sButton5Click();
  const double empty_rate = EmptyStepRate(size);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);

  std::printf("pipeline: %zu bytes from the simulated board through the window\n", size);
  std::printf("  whole flood        %9.0f B/s  = %5.2f x line rate, %4.2f x empty-step hand-off\n",
              rates.whole, rates.whole / kLineRate, rates.whole / empty_rate);
  std::printf("  empty-step hand-off %8.0f B/s  = %5.2f x line rate\n", empty_rate,
              empty_rate / kLineRate);
  std::printf("  first 100 KiB      %9.0f B/s\n  last 100 KiB       %9.0f B/s  = %4.2f x first\n",
              rates.first, rates.last, rates.last / rates.first);
  std::printf("  peak memory        %9.1f MiB\n", usage.ru_maxrss / 1024.0);
  std::printf("  STATUS click to board during the flood: %.1f ms\n", check.status_latency_ms);
  std::printf("  every byte in order, in green: %s; lamps show the last frame: %s\n",
              check.every_byte_in_order_in_green ? "yes" : "NO",
              check.lamps_show_last_frame ? "yes" : "NO");
  fs::remove_all(root);
  return check.every_byte_in_order_in_green && check.lamps_show_last_frame ? 0 : 1;
}
