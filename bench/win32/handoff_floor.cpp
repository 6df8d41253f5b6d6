// handoff_floor.exe: what a bare per-byte hand-off from a reader thread to a Win32
// window's thread reaches under Wine (the floor the Windows window is measured against).
//
// Built with the benchmarks of a Windows tree (bench/win32/CMakeLists.txt);
// bench-wine-flood.sh runs its 'batch' method on COM7 with a paint per frame,
// beside the drain and the window. Run it under Wine on a virtual display,
// inside a private /dev whose only COM port is a pseudo-terminal flooded with
// printable bytes; read the CPU of the exe and wineserver from /proc around
// the run.
//
// Usage: handoff_floor.exe METHOD SOURCE BYTES [PAINT] [LIMIT_S]
//   METHOD  send   a) SendMessage per byte (the textbook Synchronize)
//           post   b) PostMessage per byte, reader waits on an auto-reset event
//           slot   c) one shared slot, both sides SwitchToThread-spin; the window's
//                     loop takes a pending slot between PeekMessage calls
//           batch  d) one posted wake per batch; the window's thread then stays and
//                     takes each byte as it comes (yield-spin <= 300 us, <= 8 ms a
//                     batch); the reader yield-spins until its byte was taken
//           batchaddr  d) but the reader sleeps in WaitOnAddress per byte
//           batchev    d) but the reader sleeps in WaitForSingleObject per byte
//           proj   the project's Win32HandOff (window/win32/win32_hand_off.cpp) as is
//           ring   reference with no per-byte blocking: bounded SPSC ring, one wake
//                  per batch (the reader never waits for its byte)
//           drain  no window, no hand-off: the source only
//   SOURCE  gen (the reader makes the bytes) | COMn (ReadFile 1 byte, 100 ms read
//           time-out, as com_drain) | COMnq (as COMn, plus two ClearCommError per
//           byte, as the project's reader does in a burst)
//   PAINT   none | each (InvalidateRect+UpdateWindow per byte) | inval (InvalidateRect
//           per byte, UpdateWindow once per 16 ms) | frame (InvalidateRect+UpdateWindow
//           once per 16 ms)
// Protocol: prints "ready", waits for a line on stdin, runs, prints "result ...",
// waits for a line on stdin, exits (so CPU can be read from /proc around the run).
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "window/win32/win32_hand_off.h"

namespace {

constexpr UINT kByteMsg = WM_APP + 1;
constexpr UINT kWakeMsg = WM_APP + 2;
constexpr UINT kDoneMsg = WM_APP + 3;

enum class Method { kSend, kPost, kSlot, kBatch, kBatchAddr, kBatchEvent, kProj, kRing, kDrain };
enum class Paint { kNone, kEach, kInval, kFrame };

double Freq() {
  LARGE_INTEGER f;
  ::QueryPerformanceFrequency(&f);
  return static_cast<double>(f.QuadPart);
}
const double kFreq = Freq();
double Now() {
  LARGE_INTEGER c;
  ::QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) / kFreq;
}

Method g_method;
Paint g_paint;
HWND g_hwnd = nullptr;
HANDLE g_port = INVALID_HANDLE_VALUE;
bool g_query = false;
bool g_gen = true;
unsigned long long g_total = 0;
double g_limit = 10.0;
HANDLE g_event = nullptr;

// Window-thread state.
unsigned long long g_shown = 0;
unsigned g_sum = 0;
unsigned char g_last_byte = ' ';
double g_next_paint = 0;
unsigned long long g_paints = 0, g_peeks = 0, g_wakes = 0, g_batches = 0, g_wyields = 0;
// Reader state.
unsigned long long g_read = 0, g_ryields = 0, g_rsleeps = 0;
double g_t0 = 0, g_first = 0, g_last = 0, g_end = 0;
std::atomic<bool> g_finished{false};

std::atomic<int> g_slot{0};  // byte + 1, 0 empty
std::atomic<bool> g_awake{false};

constexpr unsigned kRing = 4096;
unsigned char g_ring[kRing];
std::atomic<unsigned long long> g_head{0}, g_tail{0};  // head written by reader

relay::win32::Win32HandOff g_proj;

void Step(unsigned char b) {
  g_sum = g_sum * 31 + b;
  g_last_byte = b;
  ++g_shown;
  switch (g_paint) {
    case Paint::kNone:
      break;
    case Paint::kEach:
      ::InvalidateRect(g_hwnd, nullptr, FALSE);
      ::UpdateWindow(g_hwnd);
      break;
    case Paint::kInval: {
      ::InvalidateRect(g_hwnd, nullptr, FALSE);
      const double now = Now();
      if (now >= g_next_paint) {
        ::UpdateWindow(g_hwnd);
        g_next_paint = now + 0.016;
      }
      break;
    }
    case Paint::kFrame: {
      const double now = Now();
      if (now >= g_next_paint) {
        ::InvalidateRect(g_hwnd, nullptr, FALSE);
        ::UpdateWindow(g_hwnd);
        g_next_paint = now + 0.016;
      }
      break;
    }
  }
}

void OnPaint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(hwnd, &ps);
  RECT r;
  ::GetClientRect(hwnd, &r);
  ::FillRect(dc, &r, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
  char text[96];
  const int n = std::snprintf(text, sizeof text, "%llu bytes, last '%c'", g_shown, g_last_byte);
  ::TextOutA(dc, 8, 8, text, n);
  ::EndPaint(hwnd, &ps);
  ++g_paints;
}

// -- the source --------------------------------------------------------------

unsigned long long g_gen_n = 0;

// A byte, or -1 for a read that timed out, -2 for a failed one.
int ReadByte() {
  if (g_gen) return 0x21 + static_cast<int>(g_gen_n++ % 94);
  if (g_query) {
    DWORD errors;
    COMSTAT st;
    ::ClearCommError(g_port, &errors, &st);
    ::ClearCommError(g_port, &errors, &st);
  }
  unsigned char b;
  DWORD got = 0;
  if (!::ReadFile(g_port, &b, 1, &got, nullptr)) return -2;
  return got == 1 ? b : -1;
}

HANDLE OpenPort(const std::string& name) {
  const std::string device = "\\\\.\\" + name;
  HANDLE port = ::CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  if (port == INVALID_HANDLE_VALUE) return port;
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  COMMTIMEOUTS timeouts{0, 0, 100, 0, 0};
  if (!::GetCommState(port, &dcb) || !::BuildCommDCBA("115200,N,8,1", &dcb) ||
      !::SetCommState(port, &dcb) || !::SetCommTimeouts(port, &timeouts)) {
    ::CloseHandle(port);
    return INVALID_HANDLE_VALUE;
  }
  ::PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR);
  return port;
}

// -- the window's side of the batch methods -----------------------------------

template <typename Ready>
bool WaitYielding(Ready ready, double limit, unsigned long long& yields) {
  const double deadline = Now() + limit;
  for (unsigned i = 1;; ++i) {
    if (ready()) return true;
    if (i % 8 == 0 && Now() >= deadline) return false;
    ::SwitchToThread();
    ++yields;
  }
}

void WakeWindow() {
  if (!g_awake.exchange(true)) ::PostMessageW(g_hwnd, kWakeMsg, 0, 0);
}

void RunBatch() {
  ++g_batches;
  const double deadline = Now() + 0.008;
  for (unsigned steps = 1;;) {
    if (g_method == Method::kRing) {
      unsigned long long tail = g_tail.load(std::memory_order_relaxed);
      const unsigned long long head = g_head.load(std::memory_order_acquire);
      while (tail != head) Step(g_ring[tail++ % kRing]);
      g_tail.store(tail, std::memory_order_release);
      if (Now() >= deadline) break;
      if (!WaitYielding(
              [] {
                return g_head.load(std::memory_order_acquire) !=
                       g_tail.load(std::memory_order_relaxed);
              },
              300e-6, g_wyields))
        break;
      continue;
    }
    const int v = g_slot.load(std::memory_order_acquire);
    if (v == 0) {
      if (!WaitYielding([] { return g_slot.load(std::memory_order_acquire) != 0; }, 300e-6,
                        g_wyields))
        break;
      continue;
    }
    Step(static_cast<unsigned char>(v - 1));
    g_slot.store(0, std::memory_order_release);
    if (g_method == Method::kBatchAddr) ::WakeByAddressSingle(&g_slot);
    if (g_method == Method::kBatchEvent) ::SetEvent(g_event);
    if (steps++ % 16 == 0 && Now() >= deadline) break;
  }
  g_awake.store(false);
  const bool more = g_method == Method::kRing ? g_head.load() != g_tail.load() : g_slot.load() != 0;
  if (more) WakeWindow();
}

// -- the reader ----------------------------------------------------------------

void Hand(unsigned char b) {
  switch (g_method) {
    case Method::kSend:
      ::SendMessageW(g_hwnd, kByteMsg, b, 0);
      break;
    case Method::kPost:
      ::PostMessageW(g_hwnd, kByteMsg, b, 0);
      ::WaitForSingleObject(g_event, INFINITE);
      break;
    case Method::kSlot:
      g_slot.store(b + 1, std::memory_order_release);
      while (g_slot.load(std::memory_order_acquire) != 0) {
        ::SwitchToThread();
        ++g_ryields;
      }
      break;
    case Method::kBatch:
      g_slot.store(b + 1);
      WakeWindow();
      while (g_slot.load(std::memory_order_acquire) != 0) {
        ::SwitchToThread();
        ++g_ryields;
      }
      break;
    case Method::kBatchAddr: {
      g_slot.store(b + 1);
      WakeWindow();
      int v;
      while ((v = g_slot.load(std::memory_order_acquire)) != 0) {
        ::WaitOnAddress(&g_slot, &v, sizeof v, INFINITE);
        ++g_rsleeps;
      }
      break;
    }
    case Method::kBatchEvent:
      g_slot.store(b + 1);
      WakeWindow();
      ::WaitForSingleObject(g_event, INFINITE);
      break;
    case Method::kProj:
      g_proj.Synchronize([b] { Step(b); });
      break;
    case Method::kRing: {
      const unsigned long long head = g_head.load(std::memory_order_relaxed);
      while (head - g_tail.load(std::memory_order_acquire) >= kRing) {
        ::SwitchToThread();
        ++g_ryields;
      }
      g_ring[head % kRing] = b;
      g_head.store(head + 1, std::memory_order_release);
      WakeWindow();
      break;
    }
    case Method::kDrain:
      g_sum = g_sum * 31 + b;
      break;
  }
}

DWORD WINAPI Reader(void*) {
  unsigned long long got = 0;
  int silent = 0;
  while (got < g_total) {
    const int b = ReadByte();
    if (b < 0) {
      if (b == -2) break;
      if (got > 0 && ++silent >= 20) break;
      continue;
    }
    silent = 0;
    const double t = Now();
    if (got == 0) g_first = t;
    g_last = t;
    ++got;
    Hand(static_cast<unsigned char>(b));
    if ((got & 255) == 0 && t - g_t0 > g_limit) break;
  }
  g_read = got;
  if (g_method != Method::kRing) g_end = Now();
  g_finished.store(true);
  if (g_hwnd != nullptr) ::PostMessageW(g_hwnd, kDoneMsg, 0, 0);
  return 0;
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case kByteMsg:
      Step(static_cast<unsigned char>(wp));
      if (g_method == Method::kPost) ::SetEvent(g_event);
      return 0;
    case kWakeMsg:
      ++g_wakes;
      if (g_method == Method::kProj) {
        g_proj.OnWake();
      } else {
        RunBatch();
      }
      return 0;
    case WM_TIMER:
      if (wp == relay::win32::Win32HandOff::kResumeTimer) {
        g_proj.OnWake();
        return 0;
      }
      break;
    case kDoneMsg:
      if (g_method == Method::kRing) {
        while (g_tail.load() != g_head.load()) RunBatch();
        g_end = Now();
      }
      ::PostQuitMessage(0);
      return 0;
    case WM_PAINT:
      OnPaint(hwnd);
      return 0;
    default:
      break;
  }
  if (msg == relay::win32::Win32HandOff::kWakeMessage) {
    ++g_wakes;
    g_proj.OnWake();
    return 0;
  }
  return ::DefWindowProcW(hwnd, msg, wp, lp);
}

void Pump(double seconds) {
  const double end = Now() + seconds;
  MSG m;
  while (Now() < end) {
    while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&m);
    ::Sleep(5);
  }
}

void WaitLine() {
  char line[64];
  if (!std::fgets(line, sizeof line, stdin)) std::exit(3);
}

Method ParseMethod(const char* s) {
  const struct {
    const char* name;
    Method m;
  } names[] = {{"send", Method::kSend},           {"post", Method::kPost},
               {"slot", Method::kSlot},           {"batch", Method::kBatch},
               {"batchaddr", Method::kBatchAddr}, {"batchev", Method::kBatchEvent},
               {"proj", Method::kProj},           {"ring", Method::kRing},
               {"drain", Method::kDrain}};
  for (const auto& n : names)
    if (std::strcmp(s, n.name) == 0) return n.m;
  std::fprintf(stderr, "unknown method %s\n", s);
  std::exit(2);
}

Paint ParsePaint(const char* s) {
  if (std::strcmp(s, "none") == 0) return Paint::kNone;
  if (std::strcmp(s, "each") == 0) return Paint::kEach;
  if (std::strcmp(s, "inval") == 0) return Paint::kInval;
  if (std::strcmp(s, "frame") == 0) return Paint::kFrame;
  std::fprintf(stderr, "unknown paint %s\n", s);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fputs("usage: floor METHOD SOURCE BYTES [PAINT] [LIMIT_S]\n", stderr);
    return 2;
  }
  g_method = ParseMethod(argv[1]);
  std::string source = argv[2];
  g_total = std::strtoull(argv[3], nullptr, 10);
  g_paint = ParsePaint(argc > 4 ? argv[4] : "none");
  if (argc > 5) g_limit = std::atof(argv[5]);
  if (source != "gen") {
    g_gen = false;
    if (source.back() == 'q') {
      g_query = true;
      source.pop_back();
    }
    g_port = OpenPort(source);
    if (g_port == INVALID_HANDLE_VALUE) {
      std::printf("error cannot open %s (%lu)\n", source.c_str(), ::GetLastError());
      return 1;
    }
  }
  g_event = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (g_method != Method::kDrain) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"floor";
    wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    ::RegisterClassW(&wc);
    g_hwnd = ::CreateWindowExW(0, L"floor", L"floor", WS_OVERLAPPEDWINDOW, 20, 20, 400, 120,
                               nullptr, nullptr, wc.hInstance, nullptr);
    ::ShowWindow(g_hwnd, SW_SHOW);
    ::UpdateWindow(g_hwnd);
    if (g_method == Method::kProj) g_proj.Attach(g_hwnd, nullptr);
    Pump(0.5);
  }
  std::printf("ready\n");
  std::fflush(stdout);
  WaitLine();
  const unsigned long long paints_before = g_paints;
  g_t0 = Now();
  if (g_method == Method::kDrain) {
    Reader(nullptr);
  } else {
    HANDLE reader = ::CreateThread(nullptr, 0, Reader, nullptr, 0, nullptr);
    if (g_method == Method::kSlot) {
      MSG m;
      bool quit = false;
      while (!quit) {
        while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
          ++g_peeks;
          if (m.message == WM_QUIT) {
            quit = true;
            break;
          }
          ::TranslateMessage(&m);
          ::DispatchMessageW(&m);
        }
        ++g_peeks;
        const int v = g_slot.load(std::memory_order_acquire);
        if (v != 0) {
          Step(static_cast<unsigned char>(v - 1));
          g_slot.store(0, std::memory_order_release);
        } else if (!quit) {
          ::SwitchToThread();
          ++g_wyields;
        }
      }
    } else {
      MSG m;
      while (::GetMessageW(&m, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&m);
        ::DispatchMessageW(&m);
      }
    }
    ::WaitForSingleObject(reader, INFINITE);
  }
  const double go_s = g_end - g_t0;
  const double fl_s = g_last - g_first;
  const unsigned long long shown = g_method == Method::kDrain ? g_read : g_shown;
  std::printf(
      "result method=%s source=%s paint=%s read=%llu shown=%llu go_s=%.4f fl_s=%.4f "
      "paints=%llu peeks=%llu wakes=%llu batches=%llu ryields=%llu rsleeps=%llu wyields=%llu "
      "sum=%u\n",
      argv[1], argv[2], argc > 4 ? argv[4] : "none", g_read, shown, go_s, fl_s,
      g_paints - paints_before, g_peeks, g_wakes, g_batches, g_ryields, g_rsleeps, g_wyields,
      g_sum);
  std::fflush(stdout);
  WaitLine();
  if (g_port != INVALID_HANDLE_VALUE) ::CloseHandle(g_port);
  return shown == g_read ? 0 : 1;
}
