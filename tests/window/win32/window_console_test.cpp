// The console: echoes at the caret in their colour, replacing the selection,
// whatever waits to be laid out; the operator's keys; and the history's bound.
#include <gtest/gtest.h>

#include <string>
#include <system_error>
#include <vector>

#include "protocol/received_text.h"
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

// What the pane draws for received bytes that have no character of their
// own, painted into memory as the window would paint it on the screen.
class ConsolePaintTest : public ConsoleTest {
 protected:
  // Every byte that shows as a placeholder: the control bytes but for tab,
  // CR and LF (NUL shows nothing), DEL, and the code page's five holes.
  static std::vector<std::uint8_t> PlaceholderBytes() {
    std::vector<std::uint8_t> bytes;
    for (std::uint8_t b = 0x01; b < 0x20; ++b)
      if (b != 0x09 && b != 0x0A && b != 0x0D) bytes.push_back(b);
    for (std::uint8_t b : {0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D}) bytes.push_back(b);
    return bytes;
  }

  void Receive(const std::string& bytes) {
    relay::ReceivedTextStream stream;
    console_->SetInsertColour(relay::ConsoleReceived);
    for (const char ch : bytes) {
      const auto byte = static_cast<std::uint8_t>(ch);
      console_->InsertReceivedByte(byte, stream.Next(byte));
    }
  }

  // The client area's pixels (0xRRGGBB), row by row.
  std::vector<std::uint32_t> Picture() {
    RECT client{};
    ::GetClientRect(console_->Handle(), &client);
    width_ = client.right;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = client.right;
    info.bmiHeader.biHeight = -client.bottom;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = ::CreateCompatibleDC(nullptr);
    HBITMAP bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ previous = ::SelectObject(dc, bitmap);
    ::SendMessageW(console_->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    ::GdiFlush();
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    std::vector<std::uint32_t> picture(pixels, pixels + client.right * client.bottom);
    for (std::uint32_t& pixel : picture) pixel &= 0xFFFFFF;
    ::SelectObject(dc, previous);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    return picture;
  }

  std::vector<std::uint32_t> AfterReceiving(const std::string& bytes) {
    console_->Clear();
    Receive(bytes);
    console_->Flush();
    return Picture();
  }

  RECT FirstCell() const {
    return {CellConsole::kMargin, 0, CellConsole::kMargin + console_->CellWidth(),
            console_->LineHeight()};
  }

  int width_ = 0;
};

std::string Hex(std::uint8_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

// Two digits, one in each half of the cell, and nothing outside it.
TEST_F(ConsolePaintTest, EachPlaceholderByteDrawsAsTwoDigitsWithinItsCell) {
  const RECT cell = FirstCell();
  const int middle = (cell.top + cell.bottom) / 2;
  for (const std::uint8_t byte : PlaceholderBytes()) {
    const std::vector<std::uint32_t> picture =
        AfterReceiving(std::string(1, static_cast<char>(byte)));
    int high = 0;
    int low = 0;
    int strayed = 0;
    for (std::size_t i = 0; i < picture.size(); ++i) {
      const POINT at{static_cast<LONG>(i % width_), static_cast<LONG>(i / width_)};
      // Darker than the tint: the digits' ink.
      const bool ink = (picture[i] & 0xFF00) < 0xC000;
      if (picture[i] == 0xFFFFFF) continue;
      if (!::PtInRect(&cell, at)) {
        ++strayed;
      } else if (ink) {
        ++(at.y < middle ? high : low);
      }
    }
    EXPECT_GT(high, 0) << Hex(byte) << " has no high digit";
    EXPECT_GT(low, 0) << Hex(byte) << " has no low digit";
    EXPECT_EQ(strayed, 0) << Hex(byte) << " reaches out of its cell";
  }
}

// The high digit over the low: bytes with the same high digit look the same
// in the cell's upper half and not in its lower, and the other way round.
TEST_F(ConsolePaintTest, TheHighDigitIsOverTheLow) {
  const RECT cell = FirstCell();
  const int middle = (cell.top + cell.bottom) / 2;
  const auto half = [&](std::uint8_t byte, bool upper) {
    const std::vector<std::uint32_t> picture =
        AfterReceiving(std::string(1, static_cast<char>(byte)));
    std::vector<std::uint32_t> pixels;
    for (int y = upper ? cell.top : middle; y < (upper ? middle : cell.bottom); ++y)
      for (int x = cell.left; x < cell.right; ++x) pixels.push_back(picture[y * width_ + x]);
    return pixels;
  };
  const struct {
    std::uint8_t a, b;
    bool same_high, same_low;
  } pairs[] = {
      {0x01, 0x02, true, false}, {0x01, 0x11, false, true},  {0x81, 0x8F, true, false},
      {0x8D, 0x9D, false, true}, {0x1B, 0x7F, false, false},
  };
  for (const auto& pair : pairs) {
    SCOPED_TRACE(Hex(pair.a) + " and " + Hex(pair.b));
    EXPECT_EQ(half(pair.a, true) == half(pair.b, true), pair.same_high);
    EXPECT_EQ(half(pair.a, false) == half(pair.b, false), pair.same_low);
  }
}

// 0x01, 0x02 and 0x7F once showed as three alike blocks, and the five holes
// of the code page as one sign.
TEST_F(ConsolePaintTest, DistinctPlaceholderBytesLookDistinct) {
  const std::vector<std::uint8_t> bytes = PlaceholderBytes();
  std::vector<std::vector<std::uint32_t>> pictures;
  for (const std::uint8_t byte : bytes)
    pictures.push_back(AfterReceiving(std::string(1, static_cast<char>(byte))));
  for (std::size_t i = 0; i < bytes.size(); ++i)
    for (std::size_t j = i + 1; j < bytes.size(); ++j)
      EXPECT_NE(pictures[i], pictures[j]) << Hex(bytes[i]) << " and " << Hex(bytes[j]);
}

// Only placeholders draw as digits: a byte with a character of its own draws
// as that character, as the same text echoed would.
TEST_F(ConsolePaintTest, ReadableBytesDrawAsTheirCharacters) {
  for (const char* bytes : {"ok", "Rel\xE9", "\x80", " \t"}) {
    const std::vector<std::uint32_t> received = AfterReceiving(bytes);
    console_->Clear();
    relay::ReceivedTextStream stream;
    console_->SetInsertColour(relay::ConsoleReceived);
    for (const char* b = bytes; *b != 0; ++b)
      console_->InsertAtCaret(stream.Next(static_cast<std::uint8_t>(*b)));
    console_->Flush();
    EXPECT_EQ(received, Picture()) << bytes;
  }
}

}  // namespace
}  // namespace relay::win32
