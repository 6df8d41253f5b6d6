#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "protocol/console_sink.h"

namespace relay::testing {

// The console as runs of one colour, merging consecutive inserts of one
// colour, and every call in order. Text goes to the end, since nothing here
// moves the caret.
struct FakeConsoleSink : ConsoleSink {
  struct Run {
    Colour colour;
    std::string text;
  };
  std::vector<Run> runs;
  std::vector<std::string> calls;
  Colour current{};

  void SetInsertColour(Colour colour) override {
    current = colour;
    calls.push_back("colour");
  }
  void InsertAtCaret(std::string_view text) override {
    calls.push_back("insert:" + std::string(text));
    if (text.empty()) return;
    if (runs.empty() || !(runs.back().colour == current)) runs.push_back({current, {}});
    runs.back().text += text;
  }

  // Everything inserted in `colour`, in order.
  std::string Text(Colour colour) const {
    std::string text;
    for (const Run& run : runs)
      if (run.colour == colour) text += run.text;
    return text;
  }
};

}  // namespace relay::testing
