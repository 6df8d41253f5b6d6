// The error box: a handler's exception reaches the operator in it, and the
// program goes on; and its wording. The box comes from the handler's own
// guard: the one test main's application object is a plain QApplication that
// catches nothing, so an exception that got past a handler would come out of
// the click itself.
#include "window/qt/error_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <stdexcept>

#include "tests/support/error_boxes.h"
#include "window/qt/unit1.h"

using namespace relay::window;

namespace {

// A window whose search finds two candidates in a folder of the test's own,
// and whose probes fail with `failure`.
class FailingProbe : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    QDir(root_.path()).mkpath("dev");
    QDir(root_.path()).mkpath("ports");
    // Candidates by their names; the failing probe never opens them.
    for (const char* name : {"dev/ttyUSB0", "dev/ttyUSB1"})
      ASSERT_TRUE(QFile::link(root_.filePath("no-such-board"), root_.filePath(name)));
  }

  std::unique_ptr<TForm1> MakeForm(std::function<void()> failure) {
    auto form = std::make_unique<TForm1>(
        relay::serial::DiscoveryPlaces{root_.filePath("dev").toStdString(),
                                       root_.filePath("ports").toStdString()},
        [failure = std::move(failure), this](const std::string&) {
          ++probes_;
          failure();
          return false;
        });
    form->show();
    QApplication::processEvents();
    return form;
  }

  QTemporaryDir root_;
  int probes_ = 0;
};

TEST_F(FailingProbe, HandlerExceptionsAreShownInTheErrorBoxAndTheProgramGoesOn) {
  const auto form = MakeForm([] { throw std::runtime_error("Porta ocupada"); });
  ErrorBoxes boxes;

  EXPECT_NO_THROW(QTest::mouseClick(form->SearchButton(), Qt::LeftButton))
      << "the failure went past the handler, into Qt";
  // The search runs the probe handler itself: the first failure ends the
  // search, and is shown once.
  EXPECT_EQ(probes_, 1);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Porta ocupada.");
  EXPECT_EQ(boxes.Shown()[0].title, "error_box_test");
  EXPECT_EQ(boxes.Shown()[0].icon, QMessageBox::Critical);
  EXPECT_EQ(boxes.Shown()[0].buttons, 1);

  QTest::mouseClick(form->StatusButton(), Qt::LeftButton);
  EXPECT_EQ(form->Console()->PlainText(), "#TST") << "the window still answers after the error";
  EXPECT_EQ(boxes.Shown().size(), 1u);
}

TEST_F(FailingProbe, AFailureThatIsNoStandardExceptionShowsAnEmptyBox) {
  const auto form = MakeForm([] { throw 42; });
  ErrorBoxes boxes;
  EXPECT_NO_THROW(emit form->ProbeButton()->clicked());
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "");
  EXPECT_EQ(boxes.Shown()[0].icon, QMessageBox::Critical);
}

TEST(ErrorBox, FullStopRule) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"Port busy", "Port busy."},
      {"Port busy.", "Port busy."},
      {"Port busy!", "Port busy!"},  // '!' sorts below '.'
      {"Port busy -", "Port busy -"},
      {"Erro 5", "Erro 5."},    // '5' sorts above '.'
      {"Porta /", "Porta /."},  // '/' is the first character above '.'
      {"Relé", "Relé."},
  };
  for (const auto& [message, text] : cases)
    EXPECT_EQ(ErrorBoxText(QString::fromUtf8(message)), QString::fromUtf8(text)) << message;
}

TEST(ErrorBox, TitleIsTheExecutableNameInLowerCaseButTheFirstLetter) {
  EXPECT_EQ(ApplicationTitle("/usr/local/bin/relay-panel"), "relay-panel");
  EXPECT_EQ(ApplicationTitle("/opt/RELAY-PANEL.exe"), "Relay-panel");
  EXPECT_EQ(ApplicationTitle("Relay.Panel.bin"), "Relay.panel");
}

}  // namespace
