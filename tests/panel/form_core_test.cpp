// The form's behaviour with no toolkit at all: a fake view whose controls are
// flags and whose window thread is the test's own. What a window of any
// platform relies on: which controls the handlers enable, what they echo in
// which colour, what the lamps show, and how failures reach the error box.
#include "panel/form_core.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "panel/form_handlers.h"
#include "sim/simulated_board.h"
#include "tests/panel/fake_view.h"
#include "tests/support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using relay::panel::Control;
using relay::panel::FormCore;
using relay::panel::List;

// The fake console keeps a colour with its runs, so asking for the text in one colour reads one
// direction of the traffic.
constexpr relay::Colour kPurple = relay::ConsoleSent;
constexpr relay::Colour kGreen = relay::ConsoleReceived;

// Gives a test its own device folders under a temporary root and a fake view. The core is not
// built in SetUp, because a test may want to choose the prober through MakeCore.
class FormCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    places_ = {root_ / "dev", root_ / "ports"};
    fs::create_directory(places_.device_dir);
    fs::create_directory(places_.published_dir);
    // Replacing the mode drops any group and other bits the umask left, so the folder belongs to
    // its owner alone.
    fs::permissions(places_.published_dir, fs::perms::owner_all, fs::perm_options::replace);
  }
  void TearDown() override {
    // The core is closed and destroyed while the board it may be talking to still exists. core_ is
    // null when a test skips before MakeCore.
    if (core_) core_->FormClose();
    core_.reset();
    board_.reset();
  }

  void MakeCore(relay::serial::PortDiscovery::Prober prober = relay::serial::CanOpenExclusive) {
    core_ = std::make_unique<FormCore>(view_, places_, std::move(prober));
  }
  // Links a name in the device folder to the simulated board's terminal, so the core finds it like
  // a plugged-in adapter. There is one board_: a second call destroys the earlier board but leaves
  // its link in the folder.
  std::string AddBoard(const std::string& name, relay::sim::BoardOptions options = {}) {
    board_ = std::make_unique<relay::sim::SimulatedBoard>(options);
    fs::create_symlink(board_->SlavePath(), places_.device_dir / name);
    return (places_.device_dir / name).string();
  }
  // The window's thread until `received` has been shown in green.
  bool ShowsReceived(const std::string& received) {
    // Compares all the green text on the console, not the latest reply, so expectations grow:
    // "@TSE", then "@TSE@R01".
    return view_.hand_off.RunStepsUntil([&] { return view_.console.Text(kGreen) == received; }, 3s);
  }
  std::string Lamps() const {
    std::string lamps;
    // Relay 0 comes first. A relay counts as on only with its on lamp lit and its off lamp dark,
    // so both lit or both dark gives '0'.
    for (const auto& relay : view_.relays) lamps += relay.on_lamp && !relay.off_lamp ? '1' : '0';
    return lamps;
  }

  relay::testing::TemporaryFolder temporary_{"relay-core-test"};
  const std::filesystem::path root_ = temporary_.Path();
  relay::serial::DiscoveryPlaces places_;
  relay::testing::FakeView view_;
  std::unique_ptr<relay::sim::SimulatedBoard> board_;
  std::unique_ptr<FormCore> core_;
};

TEST_F(FormCoreTest, TheSearchListsThePortsAndPreselectsTheFirstAt115200) {
  const std::string device = AddBoard("ttyUSB0");
  MakeCore();
  // 115200 is deliberately not the first speed, so finding it selected below shows a choice and
  // not a default to row 0.
  for (const char* baud : {"300", "1200", "2400", "4800", "9600", "19200", "38400", "115200"})
    view_.AddItem(List::kBauds, baud);
  // Starts disabled so that the later check proves the search enabled it.
  view_.SetEnabled(Control::kOpen, false);
  view_.focus = Control::kSearch;

  core_->Run([&] { core_->sButton3Click(); });

  // The prompt takes row 0, so the port preselected is row 1.
  EXPECT_EQ(view_.lists[List::kPorts].items, (std::vector<std::string>{"Portas COM:", device}));
  EXPECT_EQ(core_->Selection().PortName, device);
  EXPECT_EQ(core_->Selection().BaudText, "115200");
  EXPECT_TRUE(view_.Enabled(Control::kOpen));
  EXPECT_TRUE(view_.Enabled(Control::kSearch));
  EXPECT_EQ(view_.focus, Control::kSearch) << "the operator's place is kept";
  EXPECT_TRUE(view_.errors.empty());
}

TEST_F(FormCoreTest, OpeningAsksForTheStateAndTheLampsFollowTheBoardsReplies) {
  // The mask reads left to right as Lamps() does: 0b0101 lights relays 1 and 3, shown as "0101".
  // Switching relay 0 on later gives "1101".
  const std::string device = AddBoard("ttyUSB0", {.initial_mask = 0b0101});
  MakeCore();
  view_.focus = Control::kOpen;
  core_->sComboBox1Change(device);
  core_->sComboBox2Change("115200");

  core_->Run([&] { core_->sButton4Click(); });
  ASSERT_TRUE(core_->PortOpen());
  EXPECT_FALSE(view_.Enabled(Control::kOpen));
  EXPECT_TRUE(view_.Enabled(Control::kClose));
  EXPECT_EQ(view_.focus, Control::kClose);
  // Opening sends the status request by itself; no button for it was clicked.
  EXPECT_EQ(view_.console.Text(kPurple), "#TST");
  // The lamps follow replies, so they are checked only after the reply has been shown.
  ASSERT_TRUE(ShowsReceived("@TSE"));
  EXPECT_EQ(Lamps(), "0101");

  core_->Run([&] { core_->br1Click(); });
  EXPECT_EQ(view_.console.Text(kPurple), "#TST#R01");
  ASSERT_TRUE(ShowsReceived("@TSE@R01"));
  EXPECT_EQ(Lamps(), "1101");
  EXPECT_EQ(view_.relays[0].caption, relay::kCaptionWhenOn);

  core_->Run([&] { core_->sButton5Click(); });
  EXPECT_FALSE(core_->PortOpen());
  EXPECT_TRUE(view_.Enabled(Control::kOpen));
  EXPECT_FALSE(view_.Enabled(Control::kClose));
  EXPECT_TRUE(view_.errors.empty());
}

// Standard error, kept while it lives.
class CapturedErrors {
 public:
  // rdbuf returns the buffer it replaces, which is kept for the destructor. text_ is declared
  // before before_, so it already exists when this initialiser uses it.
  CapturedErrors() : before_(std::cerr.rdbuf(text_.rdbuf())) {}
  // The old buffer must go back before text_ is destroyed, or std::cerr would be left writing to a
  // dead one.
  ~CapturedErrors() { std::cerr.rdbuf(before_); }
  CapturedErrors(const CapturedErrors&) = delete;
  CapturedErrors& operator=(const CapturedErrors&) = delete;
  // Returns what was written so far and starts again empty. Moving a string stream moves its
  // contents, not its buffer object, so std::cerr still points at text_ afterwards.
  std::string Take() { return std::exchange(text_, {}).str(); }

 private:
  std::ostringstream text_;
  std::streambuf* before_;
};

// An open that opens nothing tells the terminal why, by the device's name;
// the list's prompt, picked, and an empty text are no device's name.
TEST_F(FormCoreTest, AnOpenThatFailsTellsTheTerminalWhyAndTakesThePromptForNoDevice) {
  AddBoard("ttyUSB0");
  MakeCore();
  // Fills the port list, so the prompt is there at row 0 for the first case to pick.
  core_->Run([&] { core_->sButton3Click(); });
  const std::string missing = (root_ / "no-such-device").string();
  const std::string none =
      "relay-panel: no port chosen: pick one in the port list or type its name\n";
  const std::string none_hint =
      "Nenhuma porta escolhida: escolha uma na lista ou digite o nome dela";
  const struct {
    const char* what;
    std::function<void()> choose;
    std::string says;  // what standard error starts with
    std::string hint;  // the port list's hint
  } cases[] = {
      {"the prompt picked",
       [&] {
         // Selecting in the fake view tells the core nothing, so the change handler is called by
         // hand with the text the row shows.
         view_.SelectIndex(List::kPorts, 0);
         core_->sComboBox1Change(view_.Text(List::kPorts));
       },
       none, none_hint},
      {"nothing typed", [&] { core_->sComboBox1Change(""); }, none, none_hint},
      {"a missing device", [&] { core_->sComboBox1Change(missing); },
       "relay-panel: " + missing + ": ",
       "Não foi possível abrir " + missing +
           ": a porta não existe (o cabo ou o adaptador está ligado?)"},
  };
  for (const auto& row : cases) {
    row.choose();
    // Begun after the choice, so the text taken is what the failed open wrote.
    CapturedErrors errors;
    core_->Run([&] { core_->sButton4Click(); });
    const std::string said = errors.Take();
    EXPECT_FALSE(core_->PortOpen()) << row.what;
    // Just the start is compared, since for a missing device the cause follows the name and is
    // worded elsewhere.
    EXPECT_TRUE(said.starts_with(row.says)) << row.what << ": " << said;
    EXPECT_EQ(said.find("Portas COM:"), std::string::npos) << row.what << ": " << said;
    EXPECT_EQ(view_.port_hint, row.hint) << row.what;
  }
  // A failed open is told through standard error and the hint, and must not raise the error box
  // too.
  EXPECT_TRUE(view_.errors.empty());
  EXPECT_TRUE(view_.console.runs.empty()) << "the console shows traffic only";
}

// The hint stays while opens fail, and goes with the first one that succeeds.
TEST_F(FormCoreTest, AFailedOpensHintLastsUntilAnOpenSucceeds) {
  const std::string device = AddBoard("ttyUSB0");
  MakeCore();
  core_->Run([&] { core_->sButton3Click(); });
  core_->sComboBox1Change((root_ / "gone").string());
  {
    // Keeps the expected failure line out of the test's own output.
    const CapturedErrors quiet;
    core_->Run([&] { core_->sButton4Click(); });
  }
  EXPECT_NE(view_.port_hint, "");
  core_->Run([&] { core_->sButton3Click(); });  // a search alone changes nothing
  EXPECT_NE(view_.port_hint, "");
  // The search has put the real port back in place of the missing name, so this open succeeds.
  core_->Run([&] { core_->sButton4Click(); });
  ASSERT_TRUE(core_->PortOpen());
  EXPECT_EQ(view_.port_hint, "");
}

TEST_F(FormCoreTest, AHandlersFailureIsShownOnceInTheErrorBoxAndTheFormGoesOn) {
  AddBoard("ttyUSB0");
  // A second port gives the search something more to probe, so a count of 1 shows that it stopped.
  // The boards are never opened, as the prober throws first.
  AddBoard("ttyUSB1");
  int probes = 0;
  MakeCore([&](const std::string&) -> bool {
    ++probes;
    throw std::runtime_error("Porta ocupada");
  });

  core_->Run([&] { core_->sButton3Click(); });
  EXPECT_EQ(probes, 1) << "the first failure ends the search";
  // The box shows the exception's text with a full stop added: "Porta ocupada" becomes "Porta
  // ocupada."
  EXPECT_EQ(view_.errors, (std::vector<std::string>{"Porta ocupada."}));

  // An int has no what() to show, so the box still appears but with an empty text. It also shows
  // that Run works again after a failure.
  core_->Run([] { throw 42; });
  EXPECT_EQ(view_.errors.size(), 2u);
  EXPECT_EQ(view_.errors.back(), "") << "a failure that is no standard exception";
}

// Every window dispatches through the form's table, so each row must name
// its own control's handler: each button sends its own command, the lists
// set the port and the speed, "CLEAR RX" empties the console, "Fechar Porta"
// closes and "Procurar Portas" lists the ports. ("Abrir / Fechar" probes
// without a trace of its own; a row swapped with it shows in the other's.)
TEST_F(FormCoreTest, TheFormsTableRunsEachControlsOwnHandler) {
  using relay::panel::Change;
  using relay::panel::Click;
  const std::string device = AddBoard("ttyUSB0");
  MakeCore();
  Change(*core_, List::kPorts, device);
  Change(*core_, List::kBauds, "115200");
  EXPECT_EQ(core_->Selection().PortName, device);
  EXPECT_EQ(core_->Selection().BaudText, "115200");

  Click(*core_, Control::kOpen);
  ASSERT_TRUE(core_->PortOpen());
  // The four bytes of "#TST" sent on opening must arrive first, or they would be counted as part
  // of the first button's command.
  ASSERT_TRUE(board_->WaitForReceived(4, 3s));
  EXPECT_EQ(board_->Received(), "#TST");
  // No reply is shown meanwhile, so every relay is still shown off.
  const struct {
    Control control;
    std::string_view sent;
  } kSends[] = {
      {Control::kRelay0, "#R01"}, {Control::kRelay1, "#R11"}, {Control::kRelay2, "#R21"},
      {Control::kRelay3, "#R31"}, {Control::kAllOn, "#TX1"},  {Control::kAllOff, "#TX0"},
      {Control::kStatus, "#TST"}, {Control::kTestByte, "#"},  {Control::kTestLine, "AT\r\n"},
  };
  for (const auto& [control, sent] : kSends) {
    // Received() accumulates, so a command is the part after the earlier length. The first row
    // starts at 4 and waits for 8; after the last, the total is 37.
    const std::size_t before = board_->Received().size();
    Click(*core_, control);
    ASSERT_TRUE(board_->WaitForReceived(before + sent.size(), 3s)) << sent;
    EXPECT_EQ(board_->Received().substr(before), sent);
  }

  // The echoes of the commands above must be there, or the empty console after the clear would
  // prove nothing.
  ASSERT_FALSE(view_.console.runs.empty());
  Click(*core_, Control::kClear);
  EXPECT_TRUE(view_.console.runs.empty());
  Click(*core_, Control::kClose);
  EXPECT_FALSE(core_->PortOpen());
  Click(*core_, Control::kSearch);
  EXPECT_EQ(view_.lists[List::kPorts].items, (std::vector<std::string>{"Portas COM:", device}));
  EXPECT_TRUE(view_.errors.empty());
}

TEST_F(FormCoreTest, AClickThroughTheTableIsGuarded) {
  AddBoard("ttyUSB0");
  MakeCore([](const std::string&) -> bool { throw std::runtime_error("Porta ocupada"); });
  // Called without core_->Run around it, so it is Click that has to catch the exception and pass
  // its text to the error box.
  EXPECT_NO_THROW(relay::panel::Click(*core_, Control::kSearch));
  EXPECT_EQ(view_.errors, (std::vector<std::string>{"Porta ocupada."}));
}

TEST_F(FormCoreTest, ARecordingsWriteFailureReachesTheWindowThreadAndEndsTheRecording) {
  // Linux's /dev/full opens normally and fails every write with "no space left", which gives a
  // full disk on demand.
  if (!fs::is_character_file("/dev/full")) GTEST_SKIP() << "this system has no /dev/full";
  const std::string device = AddBoard("ttyUSB0");
  MakeCore();
  core_->sComboBox1Change(device);
  core_->sComboBox2Change("115200");
  core_->Run([&] { core_->sButton4Click(); });
  // The reply to the opening's request is waited for, so that exchange is over before recording
  // starts.
  ASSERT_TRUE(ShowsReceived("@TX0"));
  // Queued before the toggle, which asks for the file at once; with no answer waiting, the view
  // would return nullopt.
  view_.answers.push_back(relay::panel::FileAnswer{"/dev/full", 0});
  core_->Run([&] { core_->Log().ToggleRecording(); });
  // Opening the file succeeded, so the recording is active until a write fails.
  ASSERT_TRUE(core_->Recording().Active());
  EXPECT_EQ(view_.questions.at(0).folder, view_.home);

  // Sends a command, which gives the recording traffic to write.
  core_->Run([&] { core_->sButton1Click(); });
  ASSERT_TRUE(view_.hand_off.RunStepsUntil(
      [&] {
        // The failure arrives as work for the window's thread, so the queue is pumped here until
        // the error shows or five seconds pass.
        view_.hand_off.ProcessMessages();
        return !view_.errors.empty();
      },
      5s));
  EXPECT_FALSE(core_->Recording().Active());
  // One failure gives one box, although the command and its reply may both have been due for
  // writing.
  ASSERT_EQ(view_.errors.size(), 1u);
  EXPECT_NE(view_.errors[0].find("o disco está cheio"), std::string::npos) << view_.errors[0];
  EXPECT_EQ(core_->Log().RecordCaption(), relay::panel::LogActions::kRecordText);
}

}  // namespace
