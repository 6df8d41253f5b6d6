#include "app/win32/console_stop.h"

#include <atomic>

#include "serial/win32/console_stop_requests.h"

namespace relay::app {

namespace {

std::atomic<int> stop_signal{0};
std::atomic<HWND> stop_window{nullptr};

void CloseWindow() {
  if (HWND window = stop_window.load(); window != nullptr) ::PostMessageW(window, WM_CLOSE, 0, 0);
}

void Note(int signal_number) {
  int none = 0;
  stop_signal.compare_exchange_strong(none, signal_number);
  CloseWindow();
}

}  // namespace

ConsoleStop::ConsoleStop() {
  // Started from Explorer there is no console to join, and nothing to stop.
  ::AttachConsole(ATTACH_PARENT_PROCESS);
  // A process started as a window program, or in a new process group, may
  // have Ctrl+C turned off; it is wanted here.
  ::SetConsoleCtrlHandler(nullptr, FALSE);
  relay::serial::win32::InstallConsoleStopHandler(Note);
}

ConsoleStop::~ConsoleStop() {
  stop_window.store(nullptr);
  relay::serial::win32::RemoveConsoleStopHandler();
}

void ConsoleStop::SetWindow(HWND window) {
  stop_window.store(window);
  if (stop_signal.load() != 0) CloseWindow();
}

int ConsoleStop::ExitStatus(int loop_status) const {
  const int signal_number = stop_signal.load();
  return signal_number != 0 ? 128 + signal_number : loop_status;
}

}  // namespace relay::app
