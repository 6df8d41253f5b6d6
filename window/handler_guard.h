#pragma once

#include <exception>
#include <string_view>
#include <utility>

namespace relay::window {

// Shows the error box for a handler's failure; `message` is the exception's
// message, empty for an exception that is no std::exception.
void ShowHandlerFailure(std::string_view message);

// Runs one of the window's handlers and lets no exception out: one that
// escapes the handler is shown in the error box here, and the window goes on.
// Qt, which delivers the clicks and changes, is not built to be unwound
// through, so the failure must stop before it gets back there.
//
// A handler that another handler calls directly (the open sequence runs the
// close and the status handlers) runs inside the caller's guard: its failure
// ends the caller too and is shown once. A handler whose event Qt delivers
// while another handler lets messages run has a guard of its own.
template <typename Handler>
void RunHandler(Handler&& handler) {
  try {
    std::forward<Handler>(handler)();
  } catch (const std::exception& error) {
    ShowHandlerFailure(error.what());
  } catch (...) {
    ShowHandlerFailure({});
  }
}

// `object`'s `handler` as a guarded slot, to connect to a control's signal.
template <typename Object, typename... Args>
auto Guarded(Object* object, void (Object::*handler)(Args...)) {
  return [object, handler](Args... args) { RunHandler([&] { (object->*handler)(args...); }); };
}

}  // namespace relay::window
