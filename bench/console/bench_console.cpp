// Echo cost of the console pane against the growth of its text.
//
//   QT_QPA_PLATFORM=offscreen bench_console [--events-every N] [--stock-kib K] [--parked-kib P]
//   QT_QPA_PLATFORM=offscreen bench_console --grab FILE.png
//
// Echoes 1 MiB of received bytes, one echo per byte, with no line break, into
// the console shown offscreen, letting the event loop (and so the repaints)
// run every N bytes, then the same into a stock QTextEdit for its first K KiB.

#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTextEdit>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/console_sink.h"
#include "protocol/received_text.h"
#include "window/qt/console/console_font.h"
#include "window/qt/console/console_view.h"

namespace {

using relay::console::ConsoleView;

constexpr double kLineRate = 11520.0;  // bytes a second at 115200 baud
constexpr int kKiB = 1024;

struct Options {
  int events_every = 64;
  int stock_kib = 20;
  int parked_kib = 1024;
  const char* grab = nullptr;
};

Options Parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--events-every") == 0)
      options.events_every = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--stock-kib") == 0)
      options.stock_kib = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--parked-kib") == 0)
      options.parked_kib = std::max(200, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--grab") == 0) options.grab = argv[i + 1];
  }
  return options;
}

// Board traffic without line breaks: frames among noise, a status command
// now and then.
std::vector<std::uint8_t> Traffic(int size) {
  std::mt19937 random(2024);
  std::vector<std::uint8_t> bytes;
  const std::string frames[] = {"@R01", "@R20", "@TX1", "@TSA"};
  while (static_cast<int>(bytes.size()) < size) {
    if (random() % 8 == 0) {
      const std::string& frame = frames[random() % 4];
      bytes.insert(bytes.end(), frame.begin(), frame.end());
      continue;
    }
    const auto byte = static_cast<std::uint8_t>(random());
    bytes.push_back(byte == 0x0D || byte == 0x0A ? ' ' : byte);
  }
  bytes.resize(static_cast<std::size_t>(size));
  return bytes;
}

// The stock widget behind the console's seam, as the recogniser would feed it.
class TextEditSink : public relay::ConsoleSink {
 public:
  explicit TextEditSink(QTextEdit& edit) : edit_(edit) {}
  void SetInsertColour(relay::Colour colour) override {
    edit_.setTextColor(QColor::fromRgb(colour.rgb));
  }
  void InsertAtCaret(std::string_view text) override {
    edit_.insertPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  }

 private:
  QTextEdit& edit_;
};

// Seconds taken to reach each of `marks` bytes. Each byte is echoed as the
// reply recogniser echoes it.
std::vector<double> Feed(const std::vector<std::uint8_t>& bytes, relay::ConsoleSink& console,
                         int events_every, const std::vector<int>& marks) {
  relay::ReceivedTextStream stream;
  std::vector<double> seconds;
  QElapsedTimer clock;
  clock.start();
  for (int i = 0; i < static_cast<int>(bytes.size()); ++i) {
    if (i % 4096 == 0) {
      console.SetInsertColour(relay::ConsoleSent);
      console.InsertAtCaret("#TST");
    }
    const std::uint8_t byte = bytes[static_cast<std::size_t>(i)];
    console.SetInsertColour(relay::ConsoleReceived);
    console.InsertReceivedByte(byte, stream.Next(byte));
    if ((i + 1) % events_every == 0) QApplication::processEvents();
    for (int mark : marks) {
      if (i + 1 == mark) seconds.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    }
  }
  return seconds;
}

long PeakRssKiB() {
  rusage usage{};
  return getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_maxrss : -1;
}

// The operator left the caret in the middle of a long unbroken log: every
// byte then lands inside it. Bytes a second over 100 KiB echoed there.
double ParkedCaretRate(int log_size, const Options& options) {
  ConsoleView view;
  view.resize(209, 193);
  view.show();
  Feed(Traffic(log_size), view, options.events_every, {});
  view.SetCaretPosition(view.CaretPosition() / 2);
  const int slice = 100 * kKiB;
  return slice / Feed(Traffic(slice), view, options.events_every, {slice})[0];
}

void BenchParkedCaret(const Options& options) {
  const double small = ParkedCaretRate(100 * kKiB, options);
  const double large = ParkedCaretRate(options.parked_kib * kKiB, options);
  std::printf("console, caret parked mid-log, 100 KiB echoed there\n");
  std::printf("  in a 100 KiB log: %9.0f B/s  = %6.1f x line rate\n", small, small / kLineRate);
  std::printf("  in a %d KiB log: %9.0f B/s  = %6.1f x line rate  (large/small = %.2f)\n",
              options.parked_kib, large, large / kLineRate, large / small);
}

void BenchConsole(const Options& options) {
  ConsoleView view;
  view.resize(209, 193);
  view.show();
  const int total = 1024 * kKiB;
  const int slice = 100 * kKiB;
  const std::vector<double> t =
      Feed(Traffic(total), view, options.events_every, {slice, total - slice, total});
  const double whole = total / t[2];
  const double first = slice / t[0];
  const double last = slice / (t[2] - t[1]);
  std::printf("console (ConsoleView, %d columns, %d visual lines)\n", view.Columns(),
              view.VisualLineCount());
  std::printf("  whole MiB:       %10.0f B/s  = %6.1f x line rate, %.2f us/byte\n", whole,
              whole / kLineRate, 1e6 / whole);
  std::printf("  first 100 KiB:   %10.0f B/s\n", first);
  std::printf("  last 100 KiB:    %10.0f B/s  (last/first = %.2f)\n", last, last / first);
}

void BenchStock(const Options& options) {
  QTextEdit edit;
  edit.setFont(relay::console::ConsoleFont());
  edit.resize(209, 193);
  edit.show();
  const int total = options.stock_kib * kKiB;
  TextEditSink sink(edit);
  const std::vector<double> t =
      Feed(Traffic(total), sink, options.events_every, {kKiB, total - kKiB, total});
  std::printf("stock QTextEdit, first %d KiB\n", options.stock_kib);
  std::printf("  whole run:       %10.0f B/s  = %6.2f x line rate\n", total / t[2],
              total / t[2] / kLineRate);
  std::printf("  first KiB:       %10.0f B/s\n", kKiB / t[0]);
  std::printf("  last KiB:        %10.0f B/s  (at %d KiB)\n", kKiB / (t[2] - t[1]),
              options.stock_kib);
}

// A look at the pane with mixed traffic, a wrapped word and a selection.
int Grab(const char* path) {
  ConsoleView view;
  view.resize(209, 193);
  view.show();
  view.setFocus();
  relay::ReceivedTextStream stream;
  auto send = [&](std::string_view command) {
    view.SetInsertColour(relay::ConsoleSent);
    view.InsertAtCaret(command);
  };
  auto receive = [&](std::string_view bytes) {
    view.SetInsertColour(relay::ConsoleReceived);
    for (char ch : bytes) {
      const auto byte = static_cast<std::uint8_t>(ch);
      view.InsertReceivedByte(byte, stream.Next(byte));
    }
  };
  send("#TST");
  receive("@TSA");
  send("#R01");
  receive("@R01 Rel\xE9 ok \x80 5\x01\x02\x7F\x81\x8D\x1B end of a reply that wraps\r\n");
  receive(std::string(40, 'x'));
  view.SetSelection(4, 8);
  QApplication::processEvents();
  return view.grab().save(QString::fromLocal8Bit(path)) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const Options options = Parse(argc, argv);
  if (options.grab != nullptr) return Grab(options.grab);
  std::printf("bench_console --events-every %d --stock-kib %d --parked-kib %d\n",
              options.events_every, options.stock_kib, options.parked_kib);
  BenchConsole(options);
  std::printf("  peak RSS so far: %ld KiB\n", PeakRssKiB());
  BenchParkedCaret(options);
  BenchStock(options);
  return 0;
}
