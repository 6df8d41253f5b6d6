// The native window and the form's behaviour together, driven through the
// window's own messages as the operator's keys and clicks give them: what is
// typed into a list is what "Abrir Porta" opens. Under Wine, on the COM port
// that scripts/test-wine.sh maps to a simulated board (RELAY_WINE_PORT,
// RELAY_WINE_PTY, RELAY_WINE_STTY as in com_port_win32_test.cpp); without
// them every test here skips.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <system_error>

#include "panel/form_core.h"
#include "serial/port_discovery.h"
#include "serial/serial_port.h"
#include "tests/support/win32/run_program.h"
#include "tests/window/win32/form_fixture.h"
#include "window/win32/form_window.h"
#include "window/win32/wide_text.h"

namespace relay::win32 {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

class WindowOpen : public relay::testing::FormFixture {
 protected:
  void SetUp() override {
    pty_ = Environment("RELAY_WINE_PTY");
    stty_ = Environment("RELAY_WINE_STTY");
    if (Environment("RELAY_WINE_PORT").empty() || pty_.empty() || stty_.empty())
      GTEST_SKIP() << "no COM port mapped to a simulated board; scripts/test-wine.sh maps one";
    FormFixture::SetUp();
    if (IsSkipped()) return;
    core_ = std::make_unique<panel::FormCore>(*form_, relay::serial::SystemDiscoveryPlaces(),
                                              relay::serial::CanOpenExclusive);
    form_->Attach(core_.get());
  }

  void TearDown() override {
    if (form_ != nullptr) form_->Attach(nullptr);
    core_.reset();
    form_.reset();
  }

  // Over the whole of what the list's field shows, one key at a time, as the
  // edit field receives them from the keyboard.
  void TypeInto(ControlId list, const std::string& text) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(::GetComboBoxInfo(form_->Control(list), &info));
    ::SendMessageW(info.hwndItem, EM_SETSEL, 0, -1);
    for (wchar_t key : Wide(text)) ::SendMessageW(info.hwndItem, WM_CHAR, key, 1);
  }

  void Press(ControlId button) { ::SendMessageW(form_->Control(button), BM_CLICK, 0, 0); }

  // The hint the tooltip control shows over `control`; empty for none.
  std::string HintOver(HWND control) {
    wchar_t text[512] = {};
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = form_->Handle();
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = text;
    ::SendMessageW(form_->Hints(), TTM_GETTEXTW, std::size(text), reinterpret_cast<LPARAM>(&tool));
    return Utf8(text);
  }

  HWND PortField() {
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    ::GetComboBoxInfo(form_->Control(ControlId::kPortList), &info);
    return info.hwndItem;
  }

  // The line's speed as the board's end of it sees it.
  std::string LineSpeed() {
    const auto result = relay::testing::RunLinuxCommand(stty_ + " -F " + pty_ + " speed");
    EXPECT_TRUE(result.started) << "Wine did not start Linux's sh";
    std::string speed = result.output;
    while (!speed.empty() && (speed.back() == '\n' || speed.back() == '\r')) speed.pop_back();
    return speed;
  }

  std::string pty_;
  std::string stty_;
  std::unique_ptr<panel::FormCore> core_;
};

// The search preselects COM7 at 115200; what the operator types over either
// list then decides the open, whichever list it was typed into.
TEST_F(WindowOpen, TypedPortAndBaudAreWhatTheOpenUses) {
  const struct {
    const char* port;  // nothing typed: the search's COM7
    const char* baud;
    const char* speed;
  } cases[] = {
      {nullptr, "9600", "9600"},
      {"COM7", "19200", "19200"},
      {"com7", nullptr, "115200"},
  };
  for (const auto& typed : cases) {
    SCOPED_TRACE(std::string(typed.port ? typed.port : "-") + " " +
                 (typed.baud ? typed.baud : "-"));
    Press(ControlId::kSearch);
    ASSERT_TRUE(::IsWindowEnabled(form_->Control(ControlId::kOpen)));
    if (typed.port) {
      ASSERT_NO_FATAL_FAILURE(TypeInto(ControlId::kPortList, typed.port));
    }
    if (typed.baud) {
      ASSERT_NO_FATAL_FAILURE(TypeInto(ControlId::kBaudList, typed.baud));
    }
    Press(ControlId::kOpen);
    ASSERT_TRUE(core_->PortOpen()) << core_->Connection().LastOpenError().message();
    EXPECT_EQ(core_->Connection().ModeString(), std::string(typed.speed) + ",N,8,1");
    EXPECT_EQ(LineSpeed(), typed.speed);
    Press(ControlId::kClose);
    EXPECT_FALSE(core_->PortOpen());
  }
}

// With two boards on one PC, the listed one opening instead of the typed one
// switches relays on the wrong board: a typed port that is absent opens
// nothing, and it is the port the open tried.
TEST_F(WindowOpen, ATypedAbsentPortIsWhatTheOpenTries) {
  Press(ControlId::kSearch);
  ASSERT_EQ(form_->Text(panel::List::kPorts), "\\\\.\\COM7");
  ASSERT_NO_FATAL_FAILURE(TypeInto(ControlId::kPortList, "COM3"));
  EXPECT_EQ(core_->Selection().PortName, "COM3");
  Press(ControlId::kOpen);
  EXPECT_FALSE(core_->PortOpen()) << "the listed COM7 opened instead";
  EXPECT_TRUE(core_->Connection().LastOpenError());
  EXPECT_TRUE(::IsWindowEnabled(form_->Control(ControlId::kOpen)));
  EXPECT_EQ(form_->Text(panel::List::kPorts), "COM3");
}

// The form shows no box and no console text of its own: why the open failed
// is the port list's hint, over the list and its field, until an open
// succeeds.
TEST_F(WindowOpen, AFailedOpenIsThePortListsHintUntilAnOpenSucceeds) {
  ASSERT_NE(form_->Hints(), nullptr);
  HWND list = form_->Control(ControlId::kPortList);
  Press(ControlId::kSearch);
  EXPECT_EQ(HintOver(list), "");
  ASSERT_NO_FATAL_FAILURE(TypeInto(ControlId::kPortList, "COM3"));
  Press(ControlId::kOpen);
  ASSERT_FALSE(core_->PortOpen());
  const std::string hint =
      "Não foi possível abrir COM3: a porta não existe (o cabo ou o adaptador está ligado?)";
  EXPECT_EQ(HintOver(list), hint);
  EXPECT_EQ(HintOver(PortField()), hint);
  EXPECT_TRUE(form_->ConsoleRuns().empty());

  ASSERT_NO_FATAL_FAILURE(TypeInto(ControlId::kPortList, "COM7"));
  Press(ControlId::kOpen);
  ASSERT_TRUE(core_->PortOpen());
  EXPECT_EQ(HintOver(list), "");
  EXPECT_EQ(HintOver(PortField()), "");
  Press(ControlId::kClose);
}

}  // namespace
}  // namespace relay::win32
