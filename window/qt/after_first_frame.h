#pragma once

#include <functional>

class QWidget;

namespace relay::window {

// Runs `step` on the window's thread once `window` has drawn its first frame:
// for what the operator does not see in it (the icon the window manager
// shows), so that the window comes up without waiting for it. A window that
// is never drawn never runs it; the step goes with the window.
void AfterFirstFrame(QWidget& window, std::function<void()> step);

}  // namespace relay::window
