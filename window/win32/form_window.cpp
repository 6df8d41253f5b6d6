// The window, its controls and its procedure.
#include "window/win32/form_window.h"

#include <commctrl.h>

#include <algorithm>
#include <system_error>

#include "panel/accessible_names.h"
#include "panel/form_core.h"
#include "panel/form_handlers.h"
#include "window/win32/skin_paint.h"
#include "window/win32/wide_text.h"

namespace relay::win32 {

namespace {

// Builds the form's window from the Controls() table and turns its messages into calls on the
// core. WindowProcedure finds the object in the window's user data, and OnMessage hands each
// message to a handler. Button presses, from mouse or Enter, meet in Click, and list edits meet in
// ListChanged; both do nothing while core_ is null. Work that must wait goes through the window's
// own message queue: Post queues steps for RunPostedSteps, and ApplyRelaysSoon folds many requests
// into one ApplyRelays. BetweenBatches does the same refreshing directly when the hand-off calls
// it.
constexpr UINT_PTR kButtonSubclass = 0x52425554;
// Room below a list's field for its drop-down.
constexpr int kDropDownHeight = 200;
constexpr int kListFieldHeight = 16;  // 22 with the field's border
constexpr int kHintWidth = 360;

// Reads the thread's last error itself, so it must directly follow the call that failed; another
// API call in between could replace the code.
[[noreturn]] void ThrowLastError(const char* what) {
  throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(), what);
}

HICON LoadWindowIcon(HINSTANCE instance, int size) {
  auto* icon = static_cast<HICON>(
      ::LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
  // A program without an icon resource 1 falls back to the system's stock application icon.
  return icon != nullptr ? icon : ::LoadIconW(nullptr, IDI_APPLICATION);
}

void RegisterWindowClass(HINSTANCE instance, WNDPROC procedure) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = instance;
  window_class.hIcon = LoadWindowIcon(instance, ::GetSystemMetrics(SM_CXICON));
  window_class.hIconSm = LoadWindowIcon(instance, ::GetSystemMetrics(SM_CXSMICON));
  window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  // Once the class is registered the system owns this brush, so no Brush object holds it here.
  window_class.hbrBackground = ::CreateSolidBrush(Bgr(kFormBackground));
  window_class.lpszClassName = FormWindow::kClassName;
  // A class that is already registered counts as success, so a second FormWindow in the same
  // process can still be created.
  if (::RegisterClassExW(&window_class) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    ThrowLastError("RegisterClassExW");
}

// The application's title, as the taskbar shows it: the program's file name
// without folder and extension, all but its first letter in lower case.
std::wstring TitleOfProgram() {
  std::wstring path(MAX_PATH, L'\0');
  // The call returns the number of characters it wrote, and the resize cuts the buffer to that. On
  // failure it returns 0, the path becomes empty and the fallback title below is used.
  path.resize(::GetModuleFileNameW(nullptr, path.data(), MAX_PATH));
  // "C:\Tools\RELAY.Box.exe" gives "RELAY.Box.exe", then "RELAY.Box", and at the end "Relay.box".
  // Without a separator, npos + 1 wraps to 0 and the whole string is kept; without a dot, npos
  // keeps the whole name.
  std::wstring name = path.substr(path.find_last_of(L"\\/") + 1);
  name = name.substr(0, name.find_last_of(L'.'));
  // This return also protects the two calls below: with an empty name, size() - 1 would wrap to a
  // huge count.
  if (name.empty()) return L"Relay-panel";
  ::CharLowerBuffW(name.data() + 1, static_cast<DWORD>(name.size() - 1));
  ::CharUpperBuffW(name.data(), 1);
  return name;
}

// A negative height asks for the height of the characters without internal leading; a positive one
// would mean the whole cell and give smaller letters.
Font MakeFont(int height, int weight, const wchar_t* face, DWORD charset) {
  return Font(::CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, charset,
                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                            DEFAULT_PITCH | FF_DONTCARE, face));
}

// A RECT holds edges, not sizes: x 10, y 20, width 30, height 40 become {10, 20, 40, 60}.
RECT RectOf(const Place& place) {
  return {place.x, place.y, place.x + place.width, place.y + place.height};
}

}  // namespace

// The order matters. CreateControl sends each control its font, so the fonts come first; the
// window is the controls' parent, so it precedes them; the hand-off is attached last because
// BetweenBatches uses the console and the relay slots.
FormWindow::FormWindow() : title_(TitleOfProgram()) {
  INITCOMMONCONTROLSEX common{sizeof common, ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&common);
  // FontFor looks roles up with at(), which throws for a missing key, so a new FontRole used in
  // the layout table needs its entry here.
  fonts_.emplace(FontRole::kForm, MakeFont(-10, FW_NORMAL, L"MS Sans Serif", DEFAULT_CHARSET));
  fonts_.emplace(FontRole::kTestButton, MakeFont(-11, FW_NORMAL, L"Arial", DEFAULT_CHARSET));
  fonts_.emplace(FontRole::kRelayLabel, MakeFont(-12, FW_BOLD, L"Arial", ANSI_CHARSET));
  fonts_.emplace(FontRole::kLegend, MakeFont(-16, FW_NORMAL, L"MS Sans Serif", DEFAULT_CHARSET));
  fonts_.emplace(FontRole::kConsole, MakeFont(-19, FW_BOLD, L"Courier New", ANSI_CHARSET));
  list_brush_ = Brush(::CreateSolidBrush(Bgr(kListBackground)));
  CreateWindowFrame();
  CreateControls();
  hand_off_.Attach(window_, [this] { BetweenBatches(); });
}

// DestroyWindow sends messages while it runs. Clearing core_ first makes Click, ListChanged and
// RunHandler ignore whatever those messages start, and destroying the window here keeps the
// members alive until the procedures are done with them. After a normal close window_ is already
// null.
FormWindow::~FormWindow() {
  core_ = nullptr;
  if (window_ != nullptr) ::DestroyWindow(window_);
}

void FormWindow::CreateWindowFrame() {
  const HINSTANCE instance = ::GetModuleHandleW(nullptr);
  RegisterWindowClass(instance, WindowProcedure);
  // There is no sizing border and no maximize box, as the layout is fixed. WS_CLIPCHILDREN keeps
  // OnPaint and the background from drawing over the controls, and without WS_VISIBLE the window
  // stays hidden until Show.
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
  // The client size is grown to the outer size. Left and top turn negative on the way, which is
  // why the width and height passed below are differences of edges.
  RECT frame{0, 0, kClientWidth, kClientHeight};
  ::AdjustWindowRectEx(&frame, style, FALSE, 0);
  // The last argument, this, comes back in WM_NCCREATE, where WindowProcedure stores it. window_
  // is set only when this call returns, so messages sent during creation get the default handling.
  window_ = ::CreateWindowExW(0, kClassName, Wide(kWindowCaption).c_str(), style, CW_USEDEFAULT,
                              CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top,
                              nullptr, nullptr, instance, this);
  if (window_ == nullptr) ThrowLastError("CreateWindowExW(Form1)");
}

void FormWindow::CreateControls() {
  for (const ControlEntry& entry : Controls()) {
    // The console makes its own window; its handle joins the same map, so Control() finds it like
    // the others.
    if (entry.kind == ControlKind::kCellConsole) {
      console_ = std::make_unique<CellConsole>(window_, static_cast<int>(entry.id),
                                               RectOf(entry.place), FontFor(entry.font));
      controls_[entry.id] = console_->Handle();
    } else {
      controls_[entry.id] = CreateControl(entry);
    }
  }
  // Naming and the relay slots look controls up with Control(), which throws for an id not yet in
  // the map, so they must come after the loop.
  NameControls();
  using enum ControlId;
  const auto slot = [this](int relay, ControlId button, ControlId on_lamp, ControlId off_lamp) {
    return std::make_unique<RelaySlotWin32>(relay, Control(button), Control(on_lamp),
                                            Control(off_lamp), accessible_,
                                            [this] { ApplyRelaysSoon(); });
  };
  // The position in the array is the relay's number, although the form creates the buttons from
  // relay 3 down to 0.
  relay_slots_ = {slot(0, kRelay0, kOnLamp0, kOffLamp0), slot(1, kRelay1, kOnLamp1, kOffLamp1),
                  slot(2, kRelay2, kOnLamp2, kOffLamp2), slot(3, kRelay3, kOnLamp3, kOffLamp3)};
  BindButtons();
  FillLists();
  AddHints();
  last_focus_ = Control(kSearch);
}

// Fills the table that Click searches in reverse: the position is the control's index in the
// form's table, the value its child-window id. A handler whose name matches no control makes
// EntryNamed throw, so a mismatch shows when the window is built, not at the first press.
void FormWindow::BindButtons() {
  for (const panel::ButtonHandler& entry : panel::ButtonHandlers())
    button_ids_[panel::IndexOf(entry.control)] = EntryNamed(entry.name).id;
}

HWND FormWindow::CreateControl(const ControlEntry& entry) {
  const wchar_t* window_class = L"BUTTON";
  DWORD style = WS_CHILD | (entry.visible ? WS_VISIBLE : 0) | (entry.enabled ? 0 : WS_DISABLED);
  int height = entry.place.height;
  switch (entry.kind) {
    case ControlKind::kButton:
      style |= WS_TABSTOP | BS_OWNERDRAW;
      break;
    case ControlKind::kList:
      window_class = L"COMBOBOX";
      style |= WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL;
      // A combo box's window height includes its opened drop-down: a place 22 high is created 222
      // high, while the closed field keeps its own height. Without the extra room the list would
      // have little or no space to open.
      height += kDropDownHeight;
      break;
    // Only colour panels reach this case, since CreateControls makes the console itself.
    default:
      window_class = L"STATIC";
      style |= SS_OWNERDRAW;
      break;
  }
  // For a child window the menu argument carries its id, which later returns in WM_COMMAND, in
  // WM_DRAWITEM and from GetDlgCtrlID, and which FindEntry turns back into the table's entry.
  HWND control = ::CreateWindowExW(0, window_class, Wide(entry.text).c_str(), style, entry.place.x,
                                   entry.place.y, entry.place.width, height, window_,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(entry.id)),
                                   ::GetModuleHandleW(nullptr), nullptr);
  if (control == nullptr) ThrowLastError("CreateWindowExW(control)");
  ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(FontFor(entry.font)), FALSE);
  // The subclass lets ButtonProcedure see the mouse enter and leave; this travels along as its
  // reference data.
  if (entry.kind == ControlKind::kButton)
    ::SetWindowSubclass(control, ButtonProcedure, kButtonSubclass,
                        reinterpret_cast<DWORD_PTR>(this));
  return control;
}

// Both lists start with no item selected and show their prompt instead; the
// port list holds one empty item, as designed.
void FormWindow::FillLists() {
  // The former value is kept and put back at the end, so a caller that had already silenced the
  // lists finds them still silent.
  const bool was_quiet = std::exchange(quiet_lists_, true);
  // Index -1 sets the height of the closed field, index 0 that of the items in the drop-down.
  for (ControlId id : {ControlId::kPortList, ControlId::kBaudList}) {
    HWND list = Control(id);
    ::SendMessageW(list, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), kListFieldHeight);
    ::SendMessageW(list, CB_SETITEMHEIGHT, 0, kListFieldHeight);
  }
  AddItem(panel::List::kPorts, "");
  for (std::string_view baud : BaudItems()) AddItem(panel::List::kBauds, std::string(baud));
  SetText(panel::List::kPorts, std::string(EntryOf(ControlId::kPortList).text));
  SetText(panel::List::kBauds, std::string(EntryOf(ControlId::kBaudList).text));
  quiet_lists_ = was_quiet;
}

// As the Linux window names them (panel/accessible_names.h). A control with
// a hint is described by it, as Qt describes a widget by its tooltip; the
// relays' slots describe their buttons and lamps by the relays' states. The
// relays' frames have no window to name: the form paints them.
void FormWindow::NameControls() {
  for (const ControlEntry& entry : Controls()) {
    if (!entry.hint.empty()) accessible_.SetDescription(Control(entry.id), entry.hint);
  }
  for (const panel::AccessibleText& text : panel::FixedAccessibleTexts()) {
    const ControlEntry* entry = FindEntryNamed(text.control);
    // A text whose control is not in this window's table is passed over, not treated as an error.
    if (entry == nullptr) continue;
    // A list is two windows, and its inner edit field is the one that takes the focus, so both get
    // the name and the description.
    std::vector<HWND> named{Control(entry->id)};
    if (HWND field = FieldOf(named[0]); entry->kind == ControlKind::kList && field != nullptr)
      named.push_back(field);
    // A colour panel's text is painted by nobody; the console's is its own.
    if (entry->kind == ControlKind::kColourPanel)
      ::SetWindowTextW(named[0], Wide(text.name).c_str());
    for (HWND control : named) {
      accessible_.SetName(control, text.name);
      if (!text.description.empty()) accessible_.SetDescription(control, text.description);
    }
  }
}

void FormWindow::AddHints() {
  tips_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_,
                            nullptr, ::GetModuleHandleW(nullptr), nullptr);
  if (tips_ == nullptr) return;  // the hints are a help, not a part of the work
  // Wide enough for a reason on one line or two, as the form's own hints fit.
  ::SendMessageW(tips_, TTM_SETMAXTIPWIDTH, 0, kHintWidth);
  for (const ControlEntry& entry : Controls()) {
    if (!entry.hint.empty()) AddHint(Control(entry.id), Wide(entry.hint));
  }
}

// Replaces the control's hint or, given an empty one, removes it. The old tool is deleted first
// because adding does not replace; it is found by hwnd and uId alone, so the text need not be set
// yet.
void FormWindow::AddHint(HWND control, const std::wstring& hint) {
  TTTOOLINFOW tool{};
  // This size leaves out the structure's last field, which common controls before version 6 do not
  // know; they refuse the full size.
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  // TTF_IDISHWND says that uId is a window handle, and TTF_SUBCLASS lets the tooltip watch that
  // control's mouse messages itself, so the window need not relay them.
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = window_;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  ::SendMessageW(tips_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  if (hint.empty()) return;
  // lpszText wants a writable pointer, hence the copy, which has to live until the message below
  // has been sent.
  std::wstring text = hint;
  tool.lpszText = text.data();
  ::SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void FormWindow::Attach(panel::FormCore* core) {
  core_ = core;
  if (core_ == nullptr) return;
  // The menu's clear takes the same path as the clear button, and saving and recording run through
  // the core's guard. The actions read core_ when they are called, so they follow a later Attach
  // to another core.
  console_->SetMenuActions({
      [this] { Click(ControlId::kClear); },
      [this] { RunHandler([this] { core_->Log().SaveLogAs(); }); },
      [this] { RunHandler([this] { core_->Log().ToggleRecording(); }); },
      [this] { return core_->Log().RecordCaption(); },
      [this] { return core_->Log().RecordEnabled(); },
  });
}

void FormWindow::Show(int how) {
  RECT frame{};
  ::GetWindowRect(window_, &frame);
  RECT work{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // With a work area from 0 to 1920 and a frame 634 wide, the left edge is (1920 - 634) / 2 = 643.
  // Adding work.left and work.top keeps it centred when the taskbar is at the left or the top.
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  ::SetWindowPos(window_, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ::ShowWindow(window_, how);
  ::UpdateWindow(window_);
  ::SetFocus(last_focus_);
}

HWND FormWindow::Control(ControlId id) const { return controls_.at(id); }

HFONT FormWindow::FontFor(FontRole role) const { return fonts_.at(role).Get(); }

LRESULT CALLBACK FormWindow::WindowProcedure(HWND window, UINT message, WPARAM wparam,
                                             LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<FormWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  // The object is unknown before WM_NCCREATE, and window_ is null until creation returns and again
  // after WM_DESTROY. In those spans the default procedure answers, using the handle it was given.
  if (self == nullptr || self->window_ == nullptr)
    return ::DefWindowProcW(window, message, wparam, lparam);
  return self->OnMessage(message, wparam, lparam);
}

LRESULT FormWindow::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(wparam), HIWORD(wparam), reinterpret_cast<HWND>(lparam));
      return 0;
    case WM_DRAWITEM:
      OnDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
      return TRUE;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      return OnListColour(reinterpret_cast<HDC>(wparam));
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_DESTROY:
      // Cleared here so that the destructor does not destroy the window again and Post drops later
      // steps.
      window_ = nullptr;
      ::PostQuitMessage(0);
      return 0;
    case WM_ACTIVATE:
      // Remembers the control that had the focus, so that WM_SETFOCUS can give it back when the
      // window is active again.
      if (LOWORD(wparam) == WA_INACTIVE) last_focus_ = ::GetFocus();
      break;
    case WM_SETFOCUS:
      // A control disabled in the meantime cannot take the focus; it then stays with the window.
      if (last_focus_ != nullptr && ::IsWindowEnabled(last_focus_)) ::SetFocus(last_focus_);
      return 0;
    case WM_TIMER:
      if (wparam != Win32HandOff::kResumeTimer) break;
      hand_off_.OnWake();
      return 0;
    case Win32HandOff::kWakeMessage:
      hand_off_.OnWake();
      return 0;
    case kPostedStepMessage:
      RunPostedSteps();
      return 0;
    case kApplyRelaysMessage:
      ApplyRelays();
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(window_, message, wparam, lparam);
}

// A notification code means something only for the class of control that
// sent it: a button's BN_DOUBLECLICKED and a list's CBN_EDITCHANGE are both 5.
void FormWindow::OnCommand(int id, int code, HWND control) {
  if (control == nullptr) {
    // Enter, as the dialog keys give it, presses the focused button.
    if (id == IDOK) PressFocusedButton();
    return;
  }
  const ControlEntry* entry = FindEntry(id);
  if (entry == nullptr) return;
  if (entry->kind == ControlKind::kButton) OnButtonCommand(entry->id, code);
  if (entry->kind == ControlKind::kList) OnListCommand(entry->id, code, control);
}

// A double click on an owner-drawn button is its own notification; it is two
// presses all the same.
void FormWindow::OnButtonCommand(ControlId id, int code) {
  if (code == BN_CLICKED || code == BN_DOUBLECLICKED) Click(id);
}

void FormWindow::OnListCommand(ControlId id, int code, HWND control) {
  // Handled before the quiet test, because it changes only how the field looks and tells the core
  // nothing.
  if (code == CBN_KILLFOCUS) {
    LetGoOfSelection(control);
    return;
  }
  if (quiet_lists_) return;
  const auto list = id == ControlId::kPortList ? panel::List::kPorts : panel::List::kBauds;
  if (code == CBN_SELCHANGE) {
    // When this notification comes the field still shows the old text, so the new one is read from
    // the chosen item. A negative index means that no item is selected.
    const int index = static_cast<int>(::SendMessageW(control, CB_GETCURSEL, 0, 0));
    if (index >= 0) ListChanged(list, ItemText(list, index));
  } else if (code == CBN_EDITCHANGE) {
    ListChanged(list, Text(list));
  }
}

// A list's field keeps its selection shown when the focus leaves it (the
// system makes it so, ES_NOHIDESEL), and looks as if it still had the keys;
// the Linux window's fields let go of it, as here.
void FormWindow::LetGoOfSelection(HWND list) {
  // A start of -1 removes the selection.
  if (HWND field = FieldOf(list)) ::SendMessageW(field, EM_SETSEL, static_cast<WPARAM>(-1), 0);
}

void FormWindow::PressFocusedButton() {
  HWND focused = ::GetFocus();
  // In a list the focus is on the inner edit field, whose parent is the combo box and not this
  // window, so Enter there presses nothing.
  if (focused == nullptr || ::GetParent(focused) != window_) return;
  const ControlEntry* entry = FindEntry(::GetDlgCtrlID(focused));
  if (entry != nullptr && entry->kind == ControlKind::kButton) Click(entry->id);
}

void FormWindow::Click(ControlId id) {
  // The position found is the control's index in the form's table. Casting it back holds only
  // while panel::IndexOf gives the enumerator's own value. A button without a handler is not found
  // and does nothing.
  const auto button = std::ranges::find(button_ids_, id);
  if (core_ == nullptr || button == button_ids_.end()) return;
  panel::Click(*core_, static_cast<panel::Control>(button - button_ids_.begin()));
}

void FormWindow::ListChanged(panel::List list, const std::string& text) {
  if (core_ != nullptr) panel::Change(*core_, list, text);
}

void FormWindow::RunHandler(const std::function<void()>& handler) {
  if (core_ != nullptr) core_->Run(handler);
}

void FormWindow::OnDrawItem(const DRAWITEMSTRUCT& item) {
  const ControlEntry* entry = FindEntry(static_cast<int>(item.CtlID));
  if (entry == nullptr) return;
  if (entry->kind == ControlKind::kColourPanel) {
    PaintColourPanel(item.hDC, item.rcItem, entry->rgb);
    return;
  }
  // Room for 63 characters and the terminator; a longer caption is drawn cut off.
  wchar_t text[64] = {};
  const int length = ::GetWindowTextW(item.hwndItem, text, static_cast<int>(std::size(text)));
  // Pressed, focused and disabled come with the message; hover does not, so it is taken from
  // hot_button_, which OnButtonHover keeps.
  const ButtonLook look{(item.itemState & ODS_SELECTED) != 0, item.hwndItem == hot_button_,
                        (item.itemState & ODS_FOCUS) != 0, (item.itemState & ODS_DISABLED) != 0};
  const std::wstring_view caption(text, static_cast<std::size_t>(length));
  PaintBuffered(item.hDC, item.rcItem, [&](HDC dc, const RECT& rect) {
    PaintButton(dc, rect, caption, FontFor(entry->font), look);
  });
}

LRESULT FormWindow::OnListColour(HDC dc) {
  ::SetTextColor(dc, RGB(0, 0, 0));
  ::SetBkColor(dc, Bgr(kListBackground));
  // The system paints with this brush after the return and does not free it, so it is a member and
  // not a local.
  return reinterpret_cast<LRESULT>(list_brush_.Get());
}

void FormWindow::OnPaint() {
  PAINTSTRUCT paint;
  // BeginPaint also marks the area as painted; without it Windows would go on sending WM_PAINT.
  HDC dc = ::BeginPaint(window_, &paint);
  for (const Place& frame : Frames()) PaintFrame(dc, frame);
  for (const PaintedText& caption : RelayCaptions())
    PaintCaption(dc, caption.place, Wide(caption.text), FontFor(caption.font));
  for (const PaintedText& legend : Legends())
    PaintLegend(dc, legend.place, Wide(legend.text), FontFor(legend.font));
  ::EndPaint(window_, &paint);
}

// The close handler lets the port go; the window then goes and ends the loop.
void FormWindow::OnClose() {
  // The core's handler is called while the window still exists; DestroyWindow then brings
  // WM_DESTROY, which clears window_ and posts the quit message.
  RunHandler([this] { core_->FormClose(); });
  ::DestroyWindow(window_);
}

LRESULT CALLBACK FormWindow::ButtonProcedure(HWND button, UINT message, WPARAM wparam,
                                             LPARAM lparam, UINT_PTR, DWORD_PTR self) {
  auto* form = reinterpret_cast<FormWindow*>(self);
  switch (message) {
    case WM_MOUSEMOVE:
      // Only the first move over a button counts, so later moves do not ask for tracking and
      // repaint again.
      if (form->hot_button_ != button) form->OnButtonHover(button, true);
      break;
    case WM_MOUSELEAVE:
      form->OnButtonHover(button, false);
      break;
    case WM_NCDESTROY:
      ::RemoveWindowSubclass(button, ButtonProcedure, kButtonSubclass);
      break;
    default:
      break;
  }
  return ::DefSubclassProc(button, message, wparam, lparam);
}

void FormWindow::OnButtonHover(HWND button, bool hot) {
  if (hot) {
    // One request yields one WM_MOUSELEAVE and then ends, so each new hover has to ask again.
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, button, 0};
    ::TrackMouseEvent(&track);
    // The mouse can reach the next button before the last one gets its leave message, so the last
    // one is repainted here. Its late leave then fails the test below and does not clear the new
    // hot button.
    if (hot_button_ != nullptr) ::InvalidateRect(hot_button_, nullptr, FALSE);
    hot_button_ = button;
  } else if (hot_button_ == button) {
    hot_button_ = nullptr;
  }
  ::InvalidateRect(button, nullptr, FALSE);
}

// The step waits in posted_ and the message only says that something is there. Steps run in the
// order they were posted; once the window is gone they are dropped.
void FormWindow::Post(std::function<void()> step) {
  if (window_ == nullptr) return;
  {
    std::lock_guard lock(posted_mutex_);
    posted_.push_back(std::move(step));
  }
  ::PostMessageW(window_, kPostedStepMessage, 0, 0);
}

// Empties the whole queue on one message, so messages left over from other posts find it empty and
// return. The lock is released before each step runs: a step may call Post without a deadlock, and
// what it posts runs in this same loop.
void FormWindow::RunPostedSteps() {
  for (;;) {
    std::function<void()> step;
    {
      std::lock_guard lock(posted_mutex_);
      if (posted_.empty()) return;
      step = std::move(posted_.front());
      posted_.pop_front();
    }
    RunHandler(step);
  }
}

void FormWindow::ApplyRelaysSoon() {
  // However many slots ask before the message is handled, only one message is posted.
  if (std::exchange(relays_apply_posted_, true)) return;
  ::PostMessageW(window_, kApplyRelaysMessage, 0, 0);
}

void FormWindow::ApplyRelays() {
  // Cleared before the slots are applied, so that a change arriving during Apply posts a new
  // message and is not lost.
  relays_apply_posted_ = false;
  for (const auto& slot : relay_slots_) slot->Apply();
}

// Under a flood the window's thread is too busy for timers and paints to come
// by themselves; they get their turn between batches, once a frame, and less
// often when they take long, so that showing the bytes never takes more than
// a quarter of the time that reading them does.
void FormWindow::BetweenBatches() {
  using Clock = std::chrono::steady_clock;
  const auto started = Clock::now();
  // Called between batches, so most calls should cost no more than this look at the clock.
  if (started < next_refresh_) return;
  ApplyRelays();
  console_->Flush();
  ::RedrawWindow(window_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  const auto finished = Clock::now();
  // The wait is three times the time just spent, but at least 16 ms: a refresh of 10 ms waits 30,
  // a quarter of the 40 in all, while one of 2 ms waits 16 and not 6.
  next_refresh_ =
      finished + std::max<Clock::duration>(std::chrono::milliseconds(16), 3 * (finished - started));
}

}  // namespace relay::win32
