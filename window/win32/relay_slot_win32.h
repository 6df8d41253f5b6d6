#pragma once

#include <windows.h>

#include <string>

#include "protocol/relay_panel.h"
#include "window/win32/wide_text.h"

namespace relay::win32 {

// One relay as the window draws it: the button's caption and the lamp pair.
// The caption is kept as set, so reading it costs no call to the window.
class RelaySlotWin32 : public relay::RelaySlot {
 public:
  RelaySlotWin32(HWND button, HWND on_lamp, HWND off_lamp)
      : button_(button), on_lamp_(on_lamp), off_lamp_(off_lamp) {}

  std::string Caption() const override { return caption_; }
  void SetCaption(std::string_view caption) override {
    if (caption == caption_) return;
    caption_ = caption;
    ::SetWindowTextW(button_, Wide(caption_).c_str());
  }
  void SetOnLampVisible(bool visible) override { Show(on_lamp_, on_lamp_visible_, visible); }
  void SetOffLampVisible(bool visible) override { Show(off_lamp_, off_lamp_visible_, visible); }

 private:
  // The lamp's own state, not IsWindowVisible's, which is false for every
  // control while the window is hidden.
  static void Show(HWND lamp, bool& shown, bool visible) {
    if (shown == visible) return;
    shown = visible;
    ::ShowWindow(lamp, visible ? SW_SHOWNA : SW_HIDE);
  }

  HWND button_;
  HWND on_lamp_;
  HWND off_lamp_;
  // Every relay starts shown off, as the form does.
  std::string caption_{relay::kCaptionWhenOff};
  bool on_lamp_visible_ = false;
  bool off_lamp_visible_ = true;
};

}  // namespace relay::win32
