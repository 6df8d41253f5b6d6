#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "panel/form_view.h"
#include "protocol/console_sink.h"

namespace relay::win32 {

// What the console's context menu adds to copying and selecting.
struct ConsoleMenuActions {
  std::function<void()> clear;
  std::function<void()> save_log;
  std::function<void()> toggle_recording;
  std::function<std::string()> record_caption;
  std::function<bool()> record_enabled;
};

// The log pane over a rich-edit control: an editable console whose echoes
// land at the caret in their colour, replacing any selection.
//
// Principles of operation. Every received byte is one echo, and the rich edit
// lays out a whole paragraph again for each change to it (Wine's does, and a
// day's log with no line breaks is one paragraph), so an edit per byte would
// cost more as the log grows. Echoes therefore wait in a short queue and go in
// together, at most once a frame and less often when a flush takes long, so
// the layout's share of the time stays bounded however long the log is. The
// queue is emptied before anything can move the caret or read the text (a key,
// a mouse button, a menu, a read of the runs), so each echo still lands where
// the caret was when it came.
//
// The log is bounded as on Linux: past kHistoryLimit characters and a little
// more, the oldest whole visual lines go.
class RichConsole : public relay::ConsoleSink {
 public:
  // As relay::console::ConsoleView::kHistoryLimit, the Linux console's.
  static constexpr std::int64_t kHistoryLimit = 4 * 1024 * 1024;

  // Creates the control as a child of `parent`; throws std::system_error
  // when no rich-edit library is found.
  RichConsole(HWND parent, int id, RECT place, HFONT font);
  RichConsole(const RichConsole&) = delete;
  RichConsole& operator=(const RichConsole&) = delete;

  HWND Handle() const { return edit_; }
  void SetMenuActions(ConsoleMenuActions actions) { menu_ = std::move(actions); }
  void SetHistoryLimit(std::int64_t characters) { history_limit_ = characters; }

  void SetInsertColour(Colour colour) override { colour_ = colour.rgb; }
  void InsertAtCaret(std::string_view utf8) override;

  // Puts waiting echoes in now.
  void Flush();
  // Puts them in if the last flush was long enough ago; for a window thread
  // too busy for timers.
  void FlushIfDue();
  void Clear();
  // Maximal runs of one colour, '\n' for each line break.
  std::vector<panel::ConsoleRun> Runs();
  std::wstring PlainText();
  std::int64_t Length() const;

 private:
  struct PendingRun {
    std::wstring text;
    std::uint32_t rgb;
  };
  using Clock = std::chrono::steady_clock;

  static LRESULT CALLBACK Subclass(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                   UINT_PTR id, DWORD_PTR self);
  LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void ScheduleFlush();
  void InsertRun(const PendingRun& run);
  void DropOldestBeyondHistory();
  void ShowMenu(LPARAM at);
  // Runs `reads` with the selection and scroll position put back after.
  void KeepingView(const std::function<void()>& reads);
  bool Uniform(std::int64_t from, std::int64_t to, std::uint32_t* rgb);
  std::int64_t RunEnd(std::int64_t from, std::int64_t length, std::uint32_t* rgb);
  std::wstring TextRange(std::int64_t from, std::int64_t to);

  HWND edit_ = nullptr;
  ConsoleMenuActions menu_;
  std::uint32_t colour_ = 0;
  std::vector<PendingRun> pending_;
  bool timer_set_ = false;
  Clock::time_point next_flush_{};
  std::int64_t history_limit_ = kHistoryLimit;
};

}  // namespace relay::win32
