// The native window as the form describes it, and as the form's behaviour
// sees it through the view.
#include <gtest/gtest.h>

#include <string>
#include <system_error>

#include "tests/window/win32/form_fixture.h"
#include "window/win32/form_window.h"
#include "window/win32/wide_text.h"

namespace relay::win32 {
namespace {

// Takes at most 255 characters, since the buffer's last place is for the terminator; longer text
// comes back cut. GetWindowTextW returns the length without the terminator, and 0 for no text,
// which gives an empty string. The result is UTF-8, so it compares directly with the narrow
// literals and the layout table's text.
std::string TextOf(HWND window) {
  wchar_t text[256] = {};
  const int length = ::GetWindowTextW(window, text, 256);
  return Utf8(std::wstring_view(text, static_cast<std::size_t>(length)));
}

// Gives the rectangle in the parent's client coordinates, the ones the layout table uses. The null
// source window means screen coordinates, and the count of 2 makes MapWindowPoints take the RECT
// as its two corner points.
RECT PlaceInClient(HWND control) {
  RECT rect{};
  ::GetWindowRect(control, &rect);
  ::MapWindowPoints(nullptr, ::GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

using FormTest = relay::testing::FormFixture;

TEST_F(FormTest, EveryControlIsWhereTheFormPutsItWithItsTextAndFirstState) {
  RECT client{};
  ::GetClientRect(form_->Handle(), &client);
  EXPECT_EQ(client.right, kClientWidth);
  EXPECT_EQ(client.bottom, kClientHeight);
  EXPECT_EQ(TextOf(form_->Handle()), kWindowCaption);
  for (const ControlEntry& entry : Controls()) {
    SCOPED_TRACE(std::string(entry.name));
    HWND control = form_->Control(entry.id);
    const RECT place = PlaceInClient(control);
    EXPECT_EQ(place.left, entry.place.x);
    EXPECT_EQ(place.top, entry.place.y);
    EXPECT_EQ(place.right - place.left, entry.place.width);
    EXPECT_EQ(place.bottom - place.top, entry.place.height);
    // Reads the control's own style bit. IsWindowVisible would also ask whether the parent is
    // visible, and so would answer false for every control of a hidden form.
    EXPECT_EQ((::GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0, entry.visible);
    EXPECT_EQ(::IsWindowEnabled(control) != FALSE, entry.enabled);
    if (entry.kind == ControlKind::kButton || entry.kind == ControlKind::kList) {
      EXPECT_EQ(TextOf(control), entry.text);
    }
  }
}

TEST_F(FormTest, ListsHoldTheirItemsAndSelectWithoutChangingTypedText) {
  using panel::List;
  EXPECT_EQ(form_->ItemCount(List::kBauds), 8);
  EXPECT_EQ(form_->ItemText(List::kBauds, 7), "115200");
  // -1 is no selection: the list has its items, but none is chosen yet.
  EXPECT_EQ(form_->CurrentIndex(List::kBauds), -1);
  form_->ClearItems(List::kPorts);
  form_->AddItem(List::kPorts, "Portas COM:");
  form_->AddPort({"\\\\.\\COM7", "Porta serial"});
  // Item 0 is plain text and has no device, item 1 came from AddPort with one, and 2 is past the
  // end. A heading and an index out of range both give nullopt.
  EXPECT_EQ(form_->ItemDevice(0), std::nullopt);
  EXPECT_EQ(form_->ItemDevice(1), "\\\\.\\COM7");
  EXPECT_EQ(form_->ItemDevice(2), std::nullopt);
  form_->SelectIndex(List::kPorts, 1);
  EXPECT_EQ(form_->Text(List::kPorts), "\\\\.\\COM7");
  // No item reads COM12, so selecting item 1 afresh would put COM7 back in the field and fail the
  // last check.
  form_->SetText(List::kPorts, "\\\\.\\COM12");
  form_->SelectIndex(List::kPorts, 1);  // already there: the typed text stays
  EXPECT_EQ(form_->Text(List::kPorts), "\\\\.\\COM12");
}

// The relays' controls follow their state once the window's pending
// messages have run.
TEST_F(FormTest, ARelaySlotsCaptionAndLampsFollowItsState) {
  RelaySlot& relay2 = *form_->RelaySlots()[2];
  relay2.SetCaption("OFF");
  relay2.SetOnLampVisible(true);
  relay2.SetOffLampVisible(false);
  // The slot answers with the new caption at once, before ProcessMessages has brought it to the
  // button.
  EXPECT_EQ(relay2.Caption(), "OFF");
  form_->HandOff().ProcessMessages();
  EXPECT_EQ(TextOf(form_->Control(ControlId::kRelay2)), "OFF");
  EXPECT_NE(::GetWindowLongW(form_->Control(ControlId::kOnLamp2), GWL_STYLE) & WS_VISIBLE, 0);
  EXPECT_EQ(::GetWindowLongW(form_->Control(ControlId::kOffLamp2), GWL_STYLE) & WS_VISIBLE, 0);
  // The neighbouring relay was given nothing, so its button keeps its first caption.
  EXPECT_EQ(TextOf(form_->Control(ControlId::kRelay1)), "ON");
}

bool Shown(HWND control) { return (::GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0; }

// Each relay's slot drives that relay's button and lamps, by the form's
// names in the layout table, and no other relay's: one relay at a time is
// shown on while the rest stay off.
TEST_F(FormTest, EachRelaysSlotDrivesItsOwnButtonAndLamps) {
  struct RelayControls {
    std::string_view button, on_lamp, off_lamp;
  };
  // Written out by hand, so the check doesn't lean on the slots' own pairing. Counting from 0,
  // relay r has on lamp P(2r+1) and off lamp P(2r+2): relay 2 has P5 and P6.
  constexpr RelayControls kOfRelay[kRelayCount] = {
      {"br1", "P1", "P2"}, {"br2", "P3", "P4"}, {"br3", "P5", "P6"}, {"br4", "P7", "P8"}};
  const auto control = [this](std::string_view name) {
    return form_->Control(EntryNamed(name).id);
  };
  const auto show = [this](int relay, bool on) {
    RelaySlot& slot = *form_->RelaySlots()[static_cast<std::size_t>(relay)];
    slot.SetCaption(on ? kCaptionWhenOn : kCaptionWhenOff);
    slot.SetOnLampVisible(on);
    slot.SetOffLampVisible(!on);
  };
  for (int on = 0; on < kRelayCount; ++on) {
    // Every slot is set before the messages run once. With on = 2, relay 2 is set on and the
    // others off, so a slot wired to another relay's control shows up as a mismatch on one of
    // them.
    for (int relay = 0; relay < kRelayCount; ++relay) show(relay, relay == on);
    form_->HandOff().ProcessMessages();
    for (int relay = 0; relay < kRelayCount; ++relay) {
      SCOPED_TRACE(::testing::Message() << "relay " << relay << " of " << on << " on");
      const RelayControls& controls = kOfRelay[relay];
      EXPECT_EQ(TextOf(control(controls.button)), relay == on ? kCaptionWhenOn : kCaptionWhenOff);
      EXPECT_EQ(Shown(control(controls.on_lamp)), relay == on);
      EXPECT_EQ(Shown(control(controls.off_lamp)), relay != on);
    }
  }
}

// A list's field shows its selection only while it has the keys, as the
// Linux window's do: leaving it for a button leaves nothing highlighted.
TEST_F(FormTest, AListsFieldLetsGoOfItsSelectionWithTheFocus) {
  form_->Show(SW_SHOWNOACTIVATE);
  for (ControlId id : {ControlId::kPortList, ControlId::kBaudList}) {
    // The focus and the EM_ messages go to the field inside the list, not to the list's own
    // window.
    HWND field = FieldOf(form_->Control(id));
    ::SetFocus(field);
    ASSERT_EQ(::GetFocus(), field) << "no focus to give here";
    ::SendMessageW(field, EM_SETSEL, 0, -1);
    DWORD from = 0;
    DWORD to = 0;
    ::SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&from),
                   reinterpret_cast<LPARAM>(&to));
    // Guards the last check: an empty field would give 0 and 0 even after selecting all, and the
    // test would then pass without having had a selection to lose.
    ASSERT_LT(from, to);
    ::SetFocus(form_->Control(ControlId::kSearch));
    ::SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&from),
                   reinterpret_cast<LPARAM>(&to));
    // Equal ends mean a bare caret, wherever it stands.
    EXPECT_EQ(from, to) << "the field still shows a selection";
  }
}

}  // namespace
}  // namespace relay::win32
