#pragma once

// The window as the form's behaviour sees it: controls with captions and
// enabled and visible states, two lists, the console, the relays' slots, and
// the few things only a toolkit can do (run pending messages, show an error,
// ask for a file, run a step later on the window's thread). The behaviour is
// written once against this; each platform's window implements it. The
// controls are named by their ids in the form's glossary
// (panel/form_handlers.h).

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "panel/form_handlers.h"
#include "protocol/console_sink.h"
#include "protocol/relay_panel.h"
#include "serial/hand_off.h"

namespace relay::panel {

// One port of the port list: the device's exact bytes, which open it, and
// what it is (empty when nothing is known). The list shows the path with any
// bytes that are not UTF-8 replaced, and the description in the drop-down.
struct PortItem {
  std::string device;
  std::string description;
};

// A maximal stretch of the console's text in one colour, as UTF-8.
struct ConsoleRun {
  std::string utf8;
  std::uint32_t rgb = 0;
};

// What the window asks when it needs a file to write.
struct FileQuestion {
  std::string caption;
  std::string folder;                // where the dialog opens
  std::vector<std::string> filters;  // such as "Texto simples (*.txt)"
  int filter = 0;                    // the one chosen at first
};

struct FileAnswer {
  std::string path;  // UTF-8
  int filter = 0;    // the filter chosen
};

class FormView {
 public:
  virtual ~FormView() = default;

  // Buttons.
  virtual void SetEnabled(Control control, bool enabled) = 0;
  virtual bool Enabled(Control control) const = 0;
  virtual bool HasFocus(Control control) const = 0;
  virtual void SetFocus(Control control) = 0;

  // Lists: drop-down lists whose edit field the operator may type into.
  // Selecting by index changes nothing when the list is at that index
  // already, and raises no change event.
  virtual void ClearItems(List list) = 0;
  virtual void AddItem(List list, const std::string& text) = 0;
  virtual void AddPort(const PortItem& port) = 0;  // to the port list
  // Widens the port list's drop-down to its longest line; after the adding.
  virtual void FitPortDropDown() = 0;
  virtual void SetListEnabled(List list, bool enabled) = 0;
  virtual int ItemCount(List list) const = 0;
  virtual int CurrentIndex(List list) const = 0;
  virtual void SelectIndex(List list, int index) = 0;
  virtual std::string ItemText(List list, int index) const = 0;
  // The exact device bytes of a port item; none for the prompt, typed text
  // or an index out of range.
  virtual std::optional<std::string> ItemDevice(int index) const = 0;
  // The edit field's text.
  virtual std::string Text(List list) const = 0;
  virtual void SetText(List list, const std::string& text) = 0;
  // The port list's hint (its tooltip, and what a screen reader describes it
  // by): why the last open failed; empty for none.
  virtual void SetPortListHint(const std::string& hint) = 0;

  // The console, the relays.
  virtual ConsoleSink& ConsoleOutput() = 0;
  virtual void ClearConsole() = 0;
  virtual std::vector<ConsoleRun> ConsoleRuns() const = 0;
  virtual std::array<RelaySlot*, kRelayCount> RelaySlots() = 0;

  // The toolkit.
  virtual relay::serial::HandOff& HandOff() = 0;
  // Shows the standard error box with `text` as it stands (error icon, one OK
  // button, the application's title as caption) and returns once the
  // operator has closed it.
  virtual void ShowError(const std::string& text) = 0;
  // The user's home folder (UTF-8), where the first file dialog opens.
  virtual std::string HomeFolder() const = 0;
  // Asks the operator for a file to write; none when the dialog is cancelled.
  virtual std::optional<FileAnswer> AskForFile(const FileQuestion& question) = 0;
  // Runs `step` on the window's thread once the current handler has
  // returned; callable from any thread. A step still waiting when the window
  // goes is dropped.
  virtual void Post(std::function<void()> step) = 0;
};

}  // namespace relay::panel
