// The window as the form's behaviour sees it: buttons, lists, relays.
#include <algorithm>

#include "window/win32/form_window.h"
#include "window/win32/wide_text.h"

namespace relay::win32 {

namespace {

LRESULT Send(HWND window, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
  return ::SendMessageW(window, message, wparam, lparam);
}

// The buffer has one extra character because GetWindowTextW also writes the terminating null.
// Resizing to the count it returns drops that null, and a window with no text gives an empty
// string.
std::wstring WindowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace

// GetComboBoxInfo fails unless cbSize is set first. On failure the result is null, which callers
// have to check for, as SetPortListHint does.
HWND FieldOf(HWND list) {
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  return ::GetComboBoxInfo(list, &info) ? info.hwndItem : nullptr;
}

// at() throws std::out_of_range for an index outside the table.
HWND FormWindow::ButtonOf(panel::Control control) const {
  return Control(button_ids_.at(panel::IndexOf(control)));
}

HWND FormWindow::ListOf(panel::List list) const {
  return Control(list == panel::List::kPorts ? ControlId::kPortList : ControlId::kBaudList);
}

void FormWindow::SetEnabled(panel::Control control, bool enabled) {
  ::EnableWindow(ButtonOf(control), enabled ? TRUE : FALSE);
}

bool FormWindow::Enabled(panel::Control control) const {
  return ::IsWindowEnabled(ButtonOf(control)) != FALSE;
}

// GetFocus sees only the calling thread's windows, so this is false while another program has the
// keyboard.
bool FormWindow::HasFocus(panel::Control control) const {
  return ::GetFocus() == ButtonOf(control);
}

// The button is recorded in last_focus_ even when the focus itself stays put. The real focus moves
// only if this window is in the foreground or a window of this thread already has it.
void FormWindow::SetFocus(panel::Control control) {
  HWND button = ButtonOf(control);
  last_focus_ = button;
  if (::GetForegroundWindow() == window_ || ::GetFocus() != nullptr) ::SetFocus(button);
}

// quiet_lists_ is put back to its earlier value, not to false, so a call made while the lists are
// already quiet leaves them quiet. The port rows and port_devices_ are emptied together, since
// they are matched by index.
void FormWindow::ClearItems(panel::List list) {
  const bool was_quiet = std::exchange(quiet_lists_, true);
  Send(ListOf(list), CB_RESETCONTENT);
  if (list == panel::List::kPorts) port_devices_.clear();
  quiet_lists_ = was_quiet;
}

// A port row added as plain text still gets an entry in port_devices_, a default-made one, or each
// later port would be paired with the wrong row. The pairing relies on CB_ADDSTRING appending, so
// the list must not sort itself.
void FormWindow::AddItem(panel::List list, const std::string& text) {
  const std::wstring wide = Wide(text);
  Send(ListOf(list), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
  if (list == panel::List::kPorts) port_devices_.emplace_back();
}

// The list shows the device's name, with any bytes that are not UTF-8
// replaced; its exact bytes are kept beside it to open it by.
void FormWindow::AddPort(const panel::PortItem& port) {
  const std::wstring shown = Wide(port.device);
  Send(ListOf(panel::List::kPorts), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
  port_devices_.emplace_back(port.device);
}

void FormWindow::FitPortDropDown() {
  HWND list = ListOf(panel::List::kPorts);
  HDC dc = ::GetDC(list);
  // A fresh device context has the system font selected, so the form's own font goes in before
  // measuring. The old one goes back before the context is released.
  const HGDIOBJ previous = ::SelectObject(dc, FontFor(FontRole::kForm));
  int widest = 0;
  for (int i = 0; i < ItemCount(panel::List::kPorts); ++i) {
    const std::wstring text = Wide(ItemText(panel::List::kPorts, i));
    SIZE size{};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    widest = std::max<int>(widest, size.cx);
  }
  ::SelectObject(dc, previous);
  ::ReleaseDC(list, dc);
  // Room for both edges, a scroll bar and 8 pixels more: with edges of 2 and a scroll bar of 17
  // that is 4 + 17 + 8 = 29, so a widest text of 120 gives a width of 149.
  const int margins = 2 * ::GetSystemMetrics(SM_CXEDGE) + ::GetSystemMetrics(SM_CXVSCROLL) + 8;
  Send(list, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(widest + margins));
}

void FormWindow::SetListEnabled(panel::List list, bool enabled) {
  ::EnableWindow(ListOf(list), enabled ? TRUE : FALSE);
}

int FormWindow::ItemCount(panel::List list) const {
  return static_cast<int>(Send(ListOf(list), CB_GETCOUNT));
}

// With no row selected this is CB_ERR, which is -1.
int FormWindow::CurrentIndex(panel::List list) const {
  return static_cast<int>(Send(ListOf(list), CB_GETCURSEL));
}

// An index of -1 clears the selection. Asking for the row already selected sends nothing to the
// control.
void FormWindow::SelectIndex(panel::List list, int index) {
  if (CurrentIndex(list) == index) return;
  const bool was_quiet = std::exchange(quiet_lists_, true);
  Send(ListOf(list), CB_SETCURSEL, static_cast<WPARAM>(index));
  quiet_lists_ = was_quiet;
}

std::string FormWindow::ItemText(panel::List list, int index) const {
  HWND control = ListOf(list);
  const LRESULT length = Send(control, CB_GETLBTEXTLEN, static_cast<WPARAM>(index));
  if (length == CB_ERR) return {};
  // CB_GETLBTEXTLEN leaves out the terminating null that CB_GETLBTEXT writes, hence the extra
  // character.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const LRESULT copied = Send(control, CB_GETLBTEXT, static_cast<WPARAM>(index),
                              reinterpret_cast<LPARAM>(text.data()));
  // A failed copy returns CB_ERR, -1, which as a size would be enormous; it is raised to 0 and
  // gives an empty string.
  text.resize(static_cast<std::size_t>(std::max<LRESULT>(copied, 0)));
  return Utf8(text);
}

std::optional<std::string> FormWindow::ItemDevice(int index) const {
  // The negative test comes first because the cast would turn -1, CurrentIndex's answer for no
  // selection, into a huge number.
  if (index < 0 || static_cast<std::size_t>(index) >= port_devices_.size()) return std::nullopt;
  return port_devices_[static_cast<std::size_t>(index)];
}

std::string FormWindow::Text(panel::List list) const { return Utf8(WindowText(ListOf(list))); }

void FormWindow::SetText(panel::List list, const std::string& text) {
  const bool was_quiet = std::exchange(quiet_lists_, true);
  ::SetWindowTextW(ListOf(list), Wide(text).c_str());
  quiet_lists_ = was_quiet;
}

// Over the list's field too, which covers most of the list and takes the
// focus: a screen reader hears the hint from it.
void FormWindow::SetPortListHint(const std::string& hint) {
  HWND list = ListOf(panel::List::kPorts);
  for (HWND control : {list, FieldOf(list)}) {
    // FieldOf may have found no field; the list itself still gets its hint.
    if (control == nullptr) continue;
    accessible_.SetDescription(control, hint);
    if (tips_ != nullptr) AddHint(control, Wide(hint));
  }
}

// The pointers are borrowed: relay_slots_ keeps ownership, and the array follows its order.
std::array<RelaySlot*, kRelayCount> FormWindow::RelaySlots() {
  return {relay_slots_[0].get(), relay_slots_[1].get(), relay_slots_[2].get(),
          relay_slots_[3].get()};
}

}  // namespace relay::win32
