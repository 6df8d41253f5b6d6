// relay-panel.exe: creates the window and the form's behaviour over it, runs
// the message loop until the window is closed, and lets the port go on every
// ending: the window's close (WM_CLOSE, from its close button or the
// system), a stop request from the console that started it (Ctrl+C,
// Ctrl+Break, the console's close), a crash.
#include <windows.h>

#include <cstdlib>
#include <exception>

#include "app/win32/close_on_stop.h"
#include "app/win32/starting_console.h"
#include "os/stop_requests.h"
#include "panel/error_box_text.h"
#include "panel/form_core.h"
#include "serial/last_resort_release.h"
#include "serial/port_discovery.h"
#include "serial/serial_port.h"
#include "window/win32/form_window.h"
#include "window/win32/wide_text.h"

namespace {

using relay::win32::FormWindow;

int RunMessageLoop(HWND window) {
  MSG message;
  for (;;) {
    const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(message.wParam);
    if (got == -1) return 1;
    relay::win32::DispatchOne(message, window);
  }
}

// The core is made after the window's controls and goes before them; the
// window forgets it first, so no message that comes meanwhile reaches it.
int RunPanel(int show) {
  relay::app::JoinStartingConsole();
  const relay::os::StopRequests stop_requests;
  relay::serial::ReleaseRememberedPortAsLastResort();
  FormWindow window;
  relay::panel::FormCore core(window, relay::serial::SystemDiscoveryPlaces(),
                              relay::serial::CanOpenExclusive);
  window.Attach(&core);
  const relay::app::CloseOnStopRequest close_on_stop(stop_requests, window.Handle());
  window.Show(show);
  const int status = RunMessageLoop(window.Handle());
  window.Attach(nullptr);
  return stop_requests.ExitStatus(status);
}

// An exception that escapes start-up ends the program after the error box.
void ShowStartFailure(const char* what) {
  const std::wstring text = relay::win32::Wide(relay::panel::ErrorBoxText(what));
  ::MessageBoxW(nullptr, text.c_str(), L"Relay-panel", MB_OK | MB_ICONERROR);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int show) {
  try {
    return RunPanel(show);
  } catch (const std::exception& error) {
    ShowStartFailure(error.what());
  }
  return EXIT_FAILURE;  // the box told the operator; the status tells whoever started it
}
