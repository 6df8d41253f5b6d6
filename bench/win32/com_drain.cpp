// com_drain: the reference the Windows window's benchmark measures against
// (bench/win32/bench-wine-flood.sh): a COM port read one byte per ReadFile,
// with the window's line settings (115200,N,8,1) and read time-out (100 ms),
// and nothing done with the bytes. What it gets is the most a reader that
// takes a byte at a time can get from the port under Wine.
//
// Usage: com_drain PORT BYTES   (com_drain COM7 1048576)
// Prints "ready" once the port is set up, then, when BYTES have come or the
// line stayed silent for 10 s after the first, "drained N bytes in S s"
// (from the first byte to the last). Exit status 0 when all came.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr DWORD kReadTimeoutMs = 100;
constexpr int kSilentReadsToGiveUp = 100;  // 10 s of read time-outs

HANDLE OpenPort(const std::string& name) {
  const std::string device = name.rfind("\\\\.\\", 0) == 0 ? name : "\\\\.\\" + name;
  HANDLE port = ::CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  if (port == INVALID_HANDLE_VALUE) return port;
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  COMMTIMEOUTS timeouts{0, 0, kReadTimeoutMs, 0, 0};
  if (!::GetCommState(port, &dcb) || !::BuildCommDCBA("115200,N,8,1", &dcb) ||
      !::SetCommState(port, &dcb) || !::SetCommTimeouts(port, &timeouts)) {
    ::CloseHandle(port);
    return INVALID_HANDLE_VALUE;
  }
  return port;
}

double Now() {
  LARGE_INTEGER count;
  LARGE_INTEGER frequency;
  ::QueryPerformanceCounter(&count);
  ::QueryPerformanceFrequency(&frequency);
  return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

struct Drained {
  unsigned long long bytes = 0;
  double first = 0;
  double last = 0;
};

Drained Drain(HANDLE port, unsigned long long wanted) {
  Drained drained;
  int silent_reads = 0;
  while (drained.bytes < wanted && silent_reads < kSilentReadsToGiveUp) {
    char byte = 0;
    DWORD got = 0;
    if (!::ReadFile(port, &byte, 1, &got, nullptr)) break;
    if (got == 0) {
      silent_reads += drained.bytes > 0 ? 1 : 0;
      continue;
    }
    silent_reads = 0;
    drained.last = Now();
    if (drained.bytes++ == 0) drained.first = drained.last;
  }
  return drained;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: com_drain PORT BYTES\n", stderr);
    return 2;
  }
  const unsigned long long wanted = std::strtoull(argv[2], nullptr, 10);
  HANDLE port = OpenPort(argv[1]);
  if (port == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "com_drain: cannot open and set up %s (error %lu)\n", argv[1],
                 ::GetLastError());
    return 1;
  }
  std::puts("ready");
  std::fflush(stdout);
  const Drained drained = Drain(port, wanted);
  ::CloseHandle(port);
  std::printf("drained %llu bytes in %.3f s\n", drained.bytes, drained.last - drained.first);
  return drained.bytes == wanted ? 0 : 1;
}
