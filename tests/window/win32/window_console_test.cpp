// The console: echoes at the caret in their colour, replacing the selection,
// whatever waits to be laid out; the operator's keys; and the history's bound.
#include <gtest/gtest.h>

#include <string>
#include <system_error>
#include <vector>

#include "window/win32/cell_console.h"

namespace relay::panel {

bool operator==(const ConsoleRun& a, const ConsoleRun& b) {
  return a.utf8 == b.utf8 && a.rgb == b.rgb;
}

void PrintTo(const ConsoleRun& run, std::ostream* out) {
  *out << '"' << run.utf8 << "\" " << std::hex << run.rgb;
}

}  // namespace relay::panel

namespace relay::win32 {
namespace {

constexpr std::uint32_t kPurple = 0x800080;
constexpr std::uint32_t kGreen = 0x008000;

// The console at the form's size and in its font, in a message-only window.
class ConsoleTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(console_) << failure_; }

  ConsoleTest() try {
    parent_ = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 300, 300, HWND_MESSAGE, nullptr,
                                ::GetModuleHandleW(nullptr), nullptr);
    font_ =
        ::CreateFontW(-19, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"Courier New");
    console_ = std::make_unique<CellConsole>(parent_, 1, RECT{8, 32, 217, 225}, font_);
  } catch (const std::system_error& error) {
    failure_ = error.what();
  }
  ~ConsoleTest() override {
    console_.reset();
    ::DestroyWindow(parent_);
    ::DeleteObject(font_);
  }

  void Echo(std::uint32_t rgb, const std::string& text) {
    console_->SetInsertColour({rgb});
    console_->InsertAtCaret(text);
  }
  // As the operator's click would, through the control.
  void Select(std::int64_t from, std::int64_t to) { console_->SetSelection(from, to); }
  // A key as the window's thread gets it, with its character if it has one.
  void Press(WPARAM key, wchar_t typed = 0) {
    ::SendMessageW(console_->Handle(), WM_KEYDOWN, key, 0);
    if (typed != 0) ::SendMessageW(console_->Handle(), WM_CHAR, typed, 0);
  }

  HWND parent_ = nullptr;
  HFONT font_ = nullptr;
  std::unique_ptr<CellConsole> console_;
  std::string failure_;
};

TEST_F(ConsoleTest, EchoesGoInAtTheCaretInTheirColours) {
  Echo(kPurple, "#TST");
  Echo(kGreen, "@");
  Echo(kGreen, "TX0");
  Select(1, 1);  // the operator puts the caret after "#"
  Echo(kPurple, "R01");
  EXPECT_EQ(console_->Runs(),
            (std::vector<panel::ConsoleRun>{{"#R01TST", kPurple}, {"@TX0", kGreen}}));
}

TEST_F(ConsoleTest, AnEchoReplacesTheSelectionAndKeepsLineBreaksAndAccents) {
  Echo(kGreen, "ABCDEF\nRelé");
  Select(1, 3);
  Echo(kPurple, "x");
  EXPECT_EQ(console_->Runs(),
            (std::vector<panel::ConsoleRun>{{"A", kGreen}, {"x", kPurple}, {"DEF\nRelé", kGreen}}));
}

TEST_F(ConsoleTest, ClearEmptiesTheConsoleAndWhatWaitsToBeLaidOut) {
  Echo(kGreen, "shown");
  console_->Flush();
  Echo(kGreen, "waiting");
  console_->Clear();
  EXPECT_TRUE(console_->Runs().empty());
  EXPECT_EQ(console_->Length(), 0);
}

// Whole lines go from the front, the newest text stays, and the operator's
// selection stays on the same characters.
TEST_F(ConsoleTest, TheHistoryKeepsTheNewestWholeLinesWithinItsLimit) {
  constexpr std::int64_t kLimit = 2000;
  console_->SetHistoryLimit(kLimit);
  std::string last_line;
  for (int i = 0; i < 1000; ++i) {
    last_line = "line " + std::to_string(10000 + i) + "\n";
    Echo(i % 2 == 0 ? kGreen : kPurple, last_line);
    if (i % 50 == 0) console_->Flush();
  }
  const std::wstring text = console_->PlainText();
  EXPECT_LE(console_->Length(), kLimit + kLimit / 32);
  EXPECT_GE(console_->Length(), kLimit / 2);
  EXPECT_EQ(text.substr(0, 5), L"line ");
  const std::wstring wide_last(last_line.begin(), last_line.end());
  EXPECT_EQ(text.substr(text.size() - wide_last.size()), wide_last);
}

// The operator edits with the keys a text box has; what is typed takes the
// insertion colour, as in a rich edit.
TEST_F(ConsoleTest, TheOperatorTypesDeletesAndMovesWithTheKeys) {
  Echo(kGreen, "ABC\nDEF");
  Press(VK_HOME);
  Press('X', L'x');
  Press(VK_DELETE);
  Press(VK_END);
  Press(VK_BACK);
  Press(VK_UP);
  console_->SetInsertColour({kPurple});
  Press('1', L'!');
  Press(VK_RETURN, L'\r');
  EXPECT_EQ(console_->PlainText(), L"AB!\nC\nxE");
  EXPECT_EQ(console_->Runs(),
            (std::vector<panel::ConsoleRun>{{"AB", kGreen}, {"!\n", kPurple}, {"C\nxE", kGreen}}));
}

// A flood with no line breaks wraps inside the word at the pane's width.
TEST_F(ConsoleTest, AnUnbrokenFloodWrapsIntoFullLines) {
  ASSERT_GT(console_->Columns(), 8);
  const std::string three_lines(static_cast<std::size_t>(3 * console_->Columns()), 'U');
  Echo(kGreen, three_lines);
  EXPECT_EQ(console_->VisualLineCount(), 3);
  Echo(kGreen, "U");
  EXPECT_EQ(console_->VisualLineCount(), 4);
}

// The end of the log stays in sight as echoes come, unless the operator has
// scrolled up to read; going back to the caret follows it again.
TEST_F(ConsoleTest, TheViewFollowsTheCaretUnlessTheOperatorScrolledAway) {
  for (int i = 0; i < 100; ++i) Echo(kGreen, "line\n");
  console_->Flush();
  const std::int64_t bottom = console_->FirstVisibleLine();
  EXPECT_GT(bottom, 80);
  ::SendMessageW(console_->Handle(), WM_VSCROLL, SB_TOP, 0);
  for (int i = 0; i < 10; ++i) Echo(kGreen, "more\n");
  console_->Flush();
  EXPECT_EQ(console_->FirstVisibleLine(), 0);
  Press(VK_RIGHT);
  EXPECT_EQ(console_->FirstVisibleLine(), bottom + 10);
}

// The default bound holds for a flood twice its size with no line break.
TEST_F(ConsoleTest, AFloodKeepsTheHistoryBound) {
  const std::string chunk(64 * 1024, 'U');
  for (std::int64_t sent = 0; sent < 2 * console::Editor::kHistoryLimit; sent += chunk.size())
    Echo(kGreen, chunk);
  EXPECT_LE(console_->Length(),
            console::Editor::kHistoryLimit + console::Editor::kHistoryLimit / 32);
  EXPECT_GE(console_->Length(), console::Editor::kHistoryLimit - console_->Columns());
}

}  // namespace
}  // namespace relay::win32
