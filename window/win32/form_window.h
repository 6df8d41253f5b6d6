#pragma once

#include <windows.h>

#include <array>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "panel/form_view.h"
#include "window/win32/accessible_controls.h"
#include "window/win32/cell_console.h"
#include "window/win32/form_layout.h"
#include "window/win32/gdi_object.h"
#include "window/win32/relay_slot_win32.h"
#include "window/win32/win32_hand_off.h"

namespace relay::panel {
class FormCore;
}

namespace relay::win32 {

// A drop-down list's edit field, which takes the focus for the list; none
// when it has none.
HWND FieldOf(HWND list);

// The panel's one window on Windows: the form's controls as native Win32
// controls, made from one table (form_layout.h), with the skin drawn by the
// window itself. It is the form's view; the form's behaviour (the core) runs
// every handler, found in the form's table (panel/form_handlers.h) and run
// through the core's guard so that an exception shows the error box and the
// window goes on.
//
// The window procedure only dispatches: each message goes to a small handler.
class FormWindow : public panel::FormView {
 public:
  // The window's class, by which other programs find it.
  static constexpr wchar_t kClassName[] = L"RelayPanelForm1";
  static constexpr UINT kPostedStepMessage = WM_APP + 0x53;
  static constexpr UINT kApplyRelaysMessage = WM_APP + 0x54;

  // Creates the window and its controls, hidden; throws std::system_error
  // when Windows refuses.
  FormWindow();
  ~FormWindow() override;
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  // Binds the controls to the core's handlers. The core must outlive the
  // window's messages: detach it (nullptr) before it goes.
  void Attach(panel::FormCore* core);
  // Centred on the screen, as the form is first shown.
  void Show(int how);
  HWND Handle() const { return window_; }
  HWND Control(ControlId id) const;
  CellConsole& Log() { return *console_; }
  // The tooltip control that shows the controls' hints.
  HWND Hints() const { return tips_; }
  const std::wstring& ApplicationTitle() const { return title_; }

  // panel::FormView
  void SetEnabled(panel::Control control, bool enabled) override;
  bool Enabled(panel::Control control) const override;
  bool HasFocus(panel::Control control) const override;
  void SetFocus(panel::Control control) override;
  void ClearItems(panel::List list) override;
  void AddItem(panel::List list, const std::string& text) override;
  void AddPort(const panel::PortItem& port) override;
  void FitPortDropDown() override;
  void SetListEnabled(panel::List list, bool enabled) override;
  int ItemCount(panel::List list) const override;
  int CurrentIndex(panel::List list) const override;
  void SelectIndex(panel::List list, int index) override;
  std::string ItemText(panel::List list, int index) const override;
  std::optional<std::string> ItemDevice(int index) const override;
  std::string Text(panel::List list) const override;
  void SetText(panel::List list, const std::string& text) override;
  void SetPortListHint(const std::string& hint) override;
  ConsoleSink& ConsoleOutput() override { return *console_; }
  void ClearConsole() override { console_->Clear(); }
  std::vector<panel::ConsoleRun> ConsoleRuns() const override { return console_->Runs(); }
  std::array<RelaySlot*, kRelayCount> RelaySlots() override;
  relay::serial::HandOff& HandOff() override { return hand_off_; }
  void ShowError(const std::string& text) override;
  std::string HomeFolder() const override;
  std::optional<panel::FileAnswer> AskForFile(const panel::FileQuestion& question) override;
  void Post(std::function<void()> step) override;

 private:
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK ButtonProcedure(HWND button, UINT message, WPARAM wparam, LPARAM lparam,
                                          UINT_PTR id, DWORD_PTR self);
  LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void OnCommand(int id, int code, HWND control);
  void OnButtonCommand(ControlId id, int code);
  void OnListCommand(ControlId id, int code, HWND control);
  static void LetGoOfSelection(HWND list);
  void OnDrawItem(const DRAWITEMSTRUCT& item);
  LRESULT OnListColour(HDC dc);
  void OnPaint();
  void OnClose();
  void OnButtonHover(HWND button, bool hot);
  void RunPostedSteps();
  void ApplyRelaysSoon();
  void ApplyRelays();
  void BetweenBatches();

  void CreateWindowFrame();
  void CreateControls();
  HWND CreateControl(const ControlEntry& entry);
  void FillLists();
  void NameControls();
  void AddHints();
  void AddHint(HWND control, const std::wstring& hint);
  void BindButtons();
  void Click(ControlId id);
  void PressFocusedButton();
  void ListChanged(panel::List list, const std::string& text);
  void RunHandler(const std::function<void()>& handler);
  HFONT FontFor(FontRole role) const;
  HWND ButtonOf(panel::Control control) const;
  HWND ListOf(panel::List list) const;

  // First: every control it answers for goes before it.
  AccessibleControls accessible_;
  HWND window_ = nullptr;
  HWND tips_ = nullptr;
  std::wstring title_;
  std::map<FontRole, Font> fonts_;
  Brush list_brush_;
  std::map<ControlId, HWND> controls_;
  // The form's buttons by their ids in the form's table.
  std::array<ControlId, panel::kButtonCount> button_ids_{};
  std::unique_ptr<CellConsole> console_;
  std::array<std::unique_ptr<RelaySlotWin32>, kRelayCount> relay_slots_;
  Win32HandOff hand_off_;
  panel::FormCore* core_ = nullptr;
  // The exact device bytes of each port item, by index; none for the prompt.
  std::vector<std::optional<std::string>> port_devices_;
  // Set while the window itself changes a list, whose notifications are then
  // not the operator's.
  bool quiet_lists_ = false;
  HWND hot_button_ = nullptr;
  bool relays_apply_posted_ = false;
  // When the window may next be brought up to date between two batches.
  std::chrono::steady_clock::time_point next_refresh_{};
  HWND last_focus_ = nullptr;
  std::mutex posted_mutex_;
  std::deque<std::function<void()>> posted_;
};

}  // namespace relay::win32
