// How fast the serial link passes a flood of received bytes through the
// reader and the hand-off, against the line rate and against draining the same
// pseudo-terminal directly; and what an idle reader costs.
//
//   serial_link_bench [flood bytes, default 1048576]
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "serial/port_connection.h"
#include "serial/serial_port.h"
#include "sim/pseudo_terminal.h"
#include "tests/support/pseudo_terminal_io.h"
#include "tests/support/queued_hand_off.h"
#include "tests/support/window_thread.h"

namespace {

using namespace std::chrono_literals;
using relay::sim::PseudoTerminal;
using Seconds = std::chrono::duration<double>;

// 8N1 framing sends a start bit, eight data bits and a stop bit for each byte, so 115200 / 10 =
// 11520.
constexpr double kLineRate115200 = 11520.0;  // bytes a second: 10 bits a byte

// Board frames mixed with noise, never a line break.
std::string MakeFlood(std::size_t size) {
  static const std::string kFrames[] = {"@R01", "@R00", "@TX1", "@TX0", "@TS\x4F", "@R31"};
  // The fixed seed gives the same flood for a given size on every run, so results from separate
  // runs compare like with like.
  std::mt19937 random(12345);
  std::string flood;
  while (flood.size() < size) {
    if (random() % 2 == 0) {
      flood += kFrames[random() % std::size(kFrames)];
      continue;
    }
    const auto noise = static_cast<char>(random() % 256);
    // A dropped line break adds nothing; the loop goes by the flood's length, so it simply draws
    // again.
    if (noise != '\n' && noise != '\r') flood += noise;
  }
  // The last frame can overshoot: at 9 bytes of a wanted 10, a four-byte frame makes 13. The cut
  // matters because the receivers stop at exactly flood.size() bytes.
  flood.resize(size);
  return flood;
}

// Writes the flood into the master side while `receive` takes it in; the
// time until `receive` returns, in seconds.
double TimeFlood(const PseudoTerminal& pty, const std::string& flood,
                 const std::function<void()>& receive) {
  const auto started = std::chrono::steady_clock::now();
  // A pseudo-terminal buffers only a few kilobytes, so writing the whole flood before reading
  // would block; the writer needs its own thread.
  std::thread writer([&] { relay::testing::WriteToPort(pty, flood); });
  receive();
  // Taken before the join, so the writer thread's wind-down is not counted.
  const Seconds took = std::chrono::steady_clock::now() - started;
  writer.join();
  return took.count();
}

double ThroughTheReader(const PseudoTerminal& pty, const std::string& flood) {
  relay::serial::PortSelection selection{pty.SlavePath(), "115200"};
  relay::testing::QueuedHandOff hand_off;
  relay::testing::WindowThread window(hand_off);
  std::size_t shown = 0;  // touched only on the window's thread
  std::promise<void> all_shown;
  // The count only grows and is tested for equality, so the promise is set once; a second
  // set_value would throw.
  relay::serial::PortConnection connection(selection, hand_off, [&](std::uint8_t) {
    if (++shown == flood.size()) all_shown.set_value();
  });
  if (!connection.Connect()) throw std::runtime_error("cannot open " + pty.SlavePath());
  // Waits for the last byte to come out of the hand-off, not merely to be read from the port.
  // Connecting happens earlier and stays out of the time.
  const double took = TimeFlood(pty, flood, [&] { all_shown.get_future().wait(); });
  connection.Disconnect();
  return took;
}

// The baseline without reader thread or hand-off. `read_size` sets the system call cost: with 1,
// the default flood takes at least 1,048,576 reads.
double Drain(const PseudoTerminal& pty, const std::string& flood, std::size_t read_size) {
  const relay::serial::PortHandle port = relay::serial::OpenExclusive(pty.SlavePath());
  if (port == relay::serial::kNoPort) throw std::runtime_error("cannot open " + pty.SlavePath());
  relay::serial::SavedPortSettings saved;
  // Must come before the two calls that change the port, so that the settings put back at the end
  // are the ones found here.
  relay::serial::SaveSettings(port, saved);
  relay::serial::ApplyReadTimeout(port);
  relay::serial::ApplyMode(port, "115200,N,8,1");
  std::string buffer(read_size, '\0');
  const double took = TimeFlood(pty, flood, [&] {
    for (std::size_t got = 0; got < flood.size();) {
      // A read returns what has arrived, often less than `read_size`, so progress is counted from
      // `n`; a read that yields nothing just goes round again.
      const ssize_t n = ::read(static_cast<int>(port), buffer.data(), read_size);
      if (n > 0) got += static_cast<std::size_t>(n);
    }
  });
  relay::serial::RestoreSettings(port, saved);
  relay::serial::ClosePort(port);
  return took;
}

// Linux keeps one directory per live thread here, named by its thread ID.
std::set<std::string> ThreadIds() {
  std::set<std::string> ids;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    ids.insert(entry.path().filename().string());
  return ids;
}

// Both figures are running totals since the thread began, so a caller subtracts two readings.
struct ThreadUsage {
  double cpu_seconds = 0;
  long wake_ups = 0;  // voluntary context switches: each sleep that ended
};

ThreadUsage ReadThreadUsage(const std::string& tid) {
  const std::string dir = "/proc/self/task/" + tid + "/";
  ThreadUsage usage;
  std::ifstream schedstat(dir + "schedstat");  // CPU time in ns, first field
  double nanoseconds = 0;
  if (schedstat >> nanoseconds) usage.cpu_seconds = nanoseconds / 1e9;
  std::ifstream status(dir + "status");
  // The match is anchored at position 0, which keeps out the "nonvoluntary_ctxt_switches:" line.
  // The label is 24 characters long, and atol skips the blank after it.
  for (std::string line; std::getline(status, line);)
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
      usage.wake_ups = std::atol(line.c_str() + 24);
  return usage;
}

// The reader's own CPU time over `span` on an open port with nothing arriving.
void ReportIdleReader(const PseudoTerminal& pty, std::chrono::milliseconds span) {
  relay::serial::PortSelection selection{pty.SlavePath(), "115200"};
  relay::testing::QueuedHandOff hand_off;
  relay::serial::PortConnection connection(selection, hand_off, [](std::uint8_t) {});
  // The reader is found by difference: the ID present after Connect but not before. Nothing else
  // may start a thread between the two listings.
  const std::set<std::string> before = ThreadIds();
  if (!connection.Connect()) throw std::runtime_error("cannot open " + pty.SlavePath());
  std::string reader;
  for (const std::string& id : ThreadIds())
    if (!before.count(id)) reader = id;
  std::this_thread::sleep_for(200ms);  // past the start-up
  const ThreadUsage start = ReadThreadUsage(reader);
  std::this_thread::sleep_for(span);
  // Read before Disconnect, because a thread that has ended no longer has an entry under
  // /proc/self/task.
  const ThreadUsage end = ReadThreadUsage(reader);
  connection.Disconnect();
  const double seconds = Seconds(span).count();
  std::printf("idle reader over %.1f s: %.4f %% of a core, %.1f wake-ups/s\n", seconds,
              100.0 * (end.cpu_seconds - start.cpu_seconds) / seconds,
              static_cast<double>(end.wake_ups - start.wake_ups) / seconds);
}

// A `reference` of 0 leaves out the last column. For example, 1048576 bytes in 0.5 s is 2097152
// B/s, about 182 times the line rate.
void ReportRate(const char* what, std::size_t bytes, double seconds, double reference) {
  const double rate = static_cast<double>(bytes) / seconds;
  std::printf("%-34s %12.0f B/s  %8.2f x 115200 baud", what, rate, rate / kLineRate115200);
  if (reference > 0) std::printf("  %6.3f x the reader's rate", rate / reference);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t size = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1u << 20;
  std::printf("command:");
  for (int i = 0; i < argc; ++i) std::printf(" %s", argv[i]);
  std::printf("\nflood: %zu bytes of frames and noise into a pseudo-terminal\n", size);
  try {
    // The measurements share this one terminal and run in turn, each giving up the port before the
    // next opens it.
    PseudoTerminal pty;
    const std::string flood = MakeFlood(size);
    const double reader = ThroughTheReader(pty, flood);
    const double one_byte = Drain(pty, flood, 1);
    const double large = Drain(pty, flood, 65536);
    const double reader_rate = static_cast<double>(size) / reader;
    ReportRate("reader + hand-off (empty step)", size, reader, 0);
    ReportRate("plain drain, 1-byte reads", size, one_byte, reader_rate);
    ReportRate("plain drain, 64 KiB reads", size, large, reader_rate);
    // Rates are the inverse of times, so the drain's time goes on top: a 0.2 s drain against a 0.4
    // s reader prints 0.5, half the drain's speed.
    std::printf("reader / 1-byte drain: %.3g   reader / 64 KiB drain: %.3g\n", one_byte / reader,
                large / reader);
    ReportIdleReader(pty, 2s);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "serial_link_bench: %s\n", failure.what());
    return 1;
  }
  return 0;
}
