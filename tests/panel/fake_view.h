/*
 * Lets a test drive code written against FormView and read back what that code did. Calls through
 * the interface land in public fields such as lists, focus, port_hint and errors, and a test may
 * also set some beforehand, such as the answers AskForFile hands out. Steps given to Post go to
 * hand_off, so nothing posted takes effect until the test pumps it. The const readers of a list
 * look it up without creating it, so they depend on the entries lists starts with.
 */
#pragma once

#include <array>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "panel/form_view.h"
#include "tests/support/fake_console_sink.h"
#include "tests/support/fake_relay_slot.h"
#include "tests/support/queued_hand_off.h"

namespace relay::testing {

// A window with no toolkit: controls are flags, lists are vectors, and the
// test's thread is the window's thread, running posted steps and display
// steps when it pumps.
class FakeView : public relay::panel::FormView {
 public:
  // devices is keyed by position in items and holds just the rows AddPort added. text is kept
  // apart from current because SetText can change it with no row chosen.
  struct ListState {
    std::vector<std::string> items;
    std::map<int, std::string> devices;
    int current = -1;
    std::string text;
    bool enabled = true;
  };

  void SetEnabled(relay::panel::Control control, bool enabled) override {
    // Only disabled controls are stored, so a control nobody has touched counts as enabled.
    if (enabled)
      disabled_.erase(control);
    else
      disabled_.insert(control);
  }
  bool Enabled(relay::panel::Control control) const override {
    return !disabled_.contains(control);
  }
  bool HasFocus(relay::panel::Control control) const override { return focus == control; }
  void SetFocus(relay::panel::Control control) override { focus = control; }

  // Resets the whole state, not just the rows: the selection returns to -1, the text is emptied
  // and the list is enabled again.
  void ClearItems(relay::panel::List list) override { lists[list] = {}; }
  void AddItem(relay::panel::List list, const std::string& text) override {
    lists[list].items.push_back(text);
  }
  void AddPort(const relay::panel::PortItem& port) override {
    ListState& ports = lists[relay::panel::List::kPorts];
    // The key is the row's index, so it must be taken before the push below. With a prompt already
    // at 0, the first port gets key 1.
    ports.devices[static_cast<int>(ports.items.size())] = port.device;
    ports.items.push_back(port.device);
  }
  void FitPortDropDown() override {}
  void SetListEnabled(relay::panel::List list, bool enabled) override {
    lists[list].enabled = enabled;
  }
  int ItemCount(relay::panel::List list) const override {
    return static_cast<int>(lists.at(list).items.size());
  }
  int CurrentIndex(relay::panel::List list) const override { return lists.at(list).current; }
  void SelectIndex(relay::panel::List list, int index) override {
    ListState& state = lists[list];
    // An index past the end deselects. With two rows, 1 selects the second, while 2 leaves current
    // at -1 and the text empty.
    state.current = index < static_cast<int>(state.items.size()) ? index : -1;
    state.text = state.current >= 0 ? state.items[state.current] : std::string();
  }
  std::string ItemText(relay::panel::List list, int index) const override {
    return lists.at(list).items.at(index);
  }
  std::optional<std::string> ItemDevice(int index) const override {
    const auto& devices = lists.at(relay::panel::List::kPorts).devices;
    const auto found = devices.find(index);
    // A row added by AddItem, such as the prompt, has no device.
    if (found == devices.end()) return std::nullopt;
    return found->second;
  }
  std::string Text(relay::panel::List list) const override { return lists.at(list).text; }
  void SetText(relay::panel::List list, const std::string& text) override {
    lists[list].text = text;
  }
  void SetPortListHint(const std::string& hint) override { port_hint = hint; }

  relay::ConsoleSink& ConsoleOutput() override { return console; }
  void ClearConsole() override { console.runs.clear(); }
  std::vector<relay::panel::ConsoleRun> ConsoleRuns() const override {
    std::vector<relay::panel::ConsoleRun> runs;
    for (const auto& run : console.runs) runs.push_back({run.text, run.colour.rgb});
    return runs;
  }
  std::array<relay::RelaySlot*, relay::kRelayCount> RelaySlots() override {
    return {&relays[0], &relays[1], &relays[2], &relays[3]};
  }

  relay::serial::HandOff& HandOff() override { return hand_off; }
  void ShowError(const std::string& text) override { errors.push_back(text); }
  std::string HomeFolder() const override { return home; }
  std::optional<relay::panel::FileAnswer> AskForFile(
      const relay::panel::FileQuestion& question) override {
    // Recorded before the answer is looked up, so a question left unanswered can still be checked.
    questions.push_back(question);
    if (answers.empty()) return std::nullopt;
    auto answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void Post(std::function<void()> step) override { hand_off.PostEvent(std::move(step)); }

  std::map<relay::panel::List, ListState> lists{{relay::panel::List::kPorts, {}},
                                                {relay::panel::List::kBauds, {}}};
  std::optional<relay::panel::Control> focus;
  std::string port_hint;
  FakeConsoleSink console;
  std::array<FakeRelaySlot, relay::kRelayCount> relays;
  QueuedHandOff hand_off;
  std::vector<std::string> errors;
  std::string home = "/home/operator";
  std::vector<relay::panel::FileQuestion> questions;
  // Used up front first. A queued nullopt and an empty queue look the same to the caller.
  std::deque<std::optional<relay::panel::FileAnswer>> answers;

 private:
  std::set<relay::panel::Control> disabled_;
};

}  // namespace relay::testing
