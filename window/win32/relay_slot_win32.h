#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "panel/accessible_names.h"
#include "protocol/relay_panel.h"
#include "window/win32/accessible_controls.h"
#include "window/win32/wide_text.h"

namespace relay::win32 {

// One relay as the window draws it: the button's caption and the lamp pair,
// and what a screen reader is told of them (panel/accessible_names.h).
//
// The relay's state is what this holds; the controls follow it when Apply
// runs, which the window does once its current work is done. Under a flood of
// frames the state changes every few bytes, and every change of a caption or
// a lamp repaints a control and moves a window, many times the cost of a
// display step; the operator sees the window only as it is painted, so nothing
// visible is lost.
class RelaySlotWin32 : public relay::RelaySlot {
 public:
  // `changed` asks the window to run Apply soon. The lamps' window texts are
  // their names, which nothing paints.
  RelaySlotWin32(int relay, HWND button, HWND on_lamp, HWND off_lamp,
                 AccessibleControls& accessible, std::function<void()> changed)
      : relay_(relay),
        button_(button),
        on_lamp_(on_lamp),
        off_lamp_(off_lamp),
        accessible_(accessible),
        changed_(std::move(changed)) {
    for (const auto& [lamp, name] : {std::pair(on_lamp_, panel::OnLampName(relay)),
                                     std::pair(off_lamp_, panel::OffLampName(relay))}) {
      ::SetWindowTextW(lamp, Wide(name).c_str());
      accessible_.SetName(lamp, name);
    }
    NameButton();
    DescribeState();
  }

  std::string Caption() const override { return caption_; }
  void SetCaption(std::string_view caption) override {
    caption_ = caption;
    changed_();
  }
  void SetOnLampVisible(bool visible) override {
    on_lamp_visible_ = visible;
    changed_();
  }
  void SetOffLampVisible(bool visible) override {
    off_lamp_visible_ = visible;
    changed_();
  }

  // Brings the controls in line with the state now.
  void Apply() {
    if (caption_ != shown_caption_) {
      shown_caption_ = caption_;
      ::SetWindowTextW(button_, Wide(caption_).c_str());
      NameButton();
    }
    const bool on_changed = Show(on_lamp_, on_lamp_shown_, on_lamp_visible_);
    const bool off_changed = Show(off_lamp_, off_lamp_shown_, off_lamp_visible_);
    if (on_changed || off_changed) DescribeState();
  }

 private:
  // Named after what a press does; the state is the one the lamps show.
  void NameButton() {
    accessible_.SetName(button_, panel::RelayButtonName(relay_, caption_ == kCaptionWhenOn));
  }
  void DescribeState() {
    const std::string state = panel::RelayStateText(relay_, on_lamp_visible_);
    for (HWND control : {button_, on_lamp_, off_lamp_}) accessible_.SetDescription(control, state);
  }

  // The lamp's own record, not IsWindowVisible's, which is false for every
  // control while the window is hidden.
  static bool Show(HWND lamp, bool& shown, bool visible) {
    if (shown == visible) return false;
    shown = visible;
    ::ShowWindow(lamp, visible ? SW_SHOWNA : SW_HIDE);
    return true;
  }

  int relay_;
  HWND button_;
  HWND on_lamp_;
  HWND off_lamp_;
  AccessibleControls& accessible_;
  std::function<void()> changed_;
  // Every relay starts shown off, as the form does.
  std::string caption_{relay::kCaptionWhenOff};
  std::string shown_caption_{relay::kCaptionWhenOff};
  bool on_lamp_visible_ = false;
  bool off_lamp_visible_ = true;
  bool on_lamp_shown_ = false;
  bool off_lamp_shown_ = true;
};

}  // namespace relay::win32
