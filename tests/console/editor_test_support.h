#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "console/editor.h"
#include "protocol/console_sink.h"
#include "protocol/received_text.h"

namespace relay::testing {

inline constexpr std::uint32_t kPurple = relay::ConsoleSent.rgb;
inline constexpr std::uint32_t kGreen = relay::ConsoleReceived.rgb;

inline std::string Utf8(std::u32string_view chars) {
  std::string out;
  for (const char32_t ch : chars) {
    if (ch < 0x80) {
      out += static_cast<char>(ch);
    } else if (ch < 0x800) {
      out += static_cast<char>(0xC0 | (ch >> 6));
      out += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
      out += static_cast<char>(0xE0 | (ch >> 12));
      out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (ch >> 18));
      out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (ch & 0x3F));
    }
  }
  return out;
}

// One run of one colour, as UTF-8.
struct TextRun {
  std::string text;
  std::uint32_t rgb = 0;
  friend bool operator==(const TextRun&, const TextRun&) = default;
  friend void PrintTo(const TextRun& run, std::ostream* out) {
    *out << '"' << run.text << "\" " << std::hex << run.rgb;
  }
};
using TextRuns = std::vector<TextRun>;

inline std::string Text(const console::Editor& editor) {
  return Utf8(editor.Chars(0, editor.Size()));
}

inline std::string SelectedText(const console::Editor& editor) {
  return Utf8(editor.Chars(editor.SelectionStart(), editor.SelectionEnd()));
}

// The cells of one visual line, without its line break.
inline std::string LineText(const console::Editor& editor, std::int64_t line) {
  const console::LineCells cells = editor.Line(line);
  return Utf8(editor.Chars(cells.start, cells.start + cells.shown));
}

inline TextRuns Runs(const console::Editor& editor) {
  TextRuns runs;
  for (const console::ColourRun& run : editor.Runs())
    runs.push_back({Utf8(editor.Chars(run.from, run.to)), run.rgb});
  return runs;
}

// One console echo of text, as the command set makes it.
inline void Echo(console::Editor& editor, std::uint32_t rgb, std::string_view utf8) {
  editor.SetInsertColour(rgb);
  editor.Echo(utf8);
}

// Echoes each character as a received byte would arrive: one per call.
inline void EchoEach(console::Editor& editor, std::uint32_t rgb, std::string_view ascii) {
  for (char ch : ascii) Echo(editor, rgb, std::string_view(&ch, 1));
}

// Echoes each byte as the reply recogniser does: its text, and the byte.
inline void Receive(console::Editor& editor, std::string_view bytes) {
  relay::ReceivedTextStream stream;
  editor.SetInsertColour(kGreen);
  for (const char ch : bytes) {
    const auto byte = static_cast<std::uint8_t>(ch);
    editor.Echo(stream.Next(byte), byte);
  }
}

// An editor measured as the form's pane: 16 cells a line, 8 lines a page.
class EditorTest : public ::testing::Test {
 protected:
  static constexpr int kColumns = 16;
  static constexpr int kPageLines = 8;

  EditorTest() {
    editor_.SetColumns(kColumns);
    editor_.SetPageLines(kPageLines);
  }

  console::Editor editor_;
};

}  // namespace relay::testing
