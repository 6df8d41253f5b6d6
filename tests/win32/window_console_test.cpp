// The rich-edit console: echoes at the caret in their colour, replacing the
// selection, whatever waits to go in; and the history's bound.
#include <gtest/gtest.h>
#include <richedit.h>

#include <string>
#include <system_error>
#include <vector>

#include "window/win32/rich_console.h"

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
// Wine makes a rich edit only with a display (its X11 driver); without one
// the tests are skipped, saying so.
class ConsoleTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!console_) GTEST_SKIP() << "no rich edit without a display: " << failure_;
  }

  ConsoleTest() try {
    parent_ = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 300, 300, HWND_MESSAGE, nullptr,
                                ::GetModuleHandleW(nullptr), nullptr);
    font_ =
        ::CreateFontW(-19, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"Courier New");
    console_ = std::make_unique<RichConsole>(parent_, 1, RECT{8, 32, 217, 225}, font_);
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
  void Select(LONG from, LONG to) {
    CHARRANGE range{from, to};
    ::SendMessageW(console_->Handle(), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
  }

  HWND parent_ = nullptr;
  HFONT font_ = nullptr;
  std::unique_ptr<RichConsole> console_;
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

TEST_F(ConsoleTest, ClearEmptiesTheConsoleAndWhatWaitsToGoIn) {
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

}  // namespace
}  // namespace relay::win32
