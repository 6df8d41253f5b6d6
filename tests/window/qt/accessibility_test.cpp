// The window as keyboard and screen-reader users meet it, read through Qt's
// accessibility interface (what a screen reader is told), never through the
// widgets' own state.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <chrono>

#include "tests/support/event_pump.h"
#include "tests/window/qt/panel_fixture.h"

namespace {

using namespace std::chrono_literals;

QString AccessibleText(QWidget* widget, QAccessible::Text which) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
  return accessible != nullptr ? accessible->text(which) : QString();
}

QString Name(QWidget* widget) { return AccessibleText(widget, QAccessible::Name); }
QString Description(QWidget* widget) { return AccessibleText(widget, QAccessible::Description); }

// What has the focus, by the name a screen reader announces.
QString FocusedName(QWidget& window) {
  QAccessibleInterface* focused = QAccessible::queryAccessibleInterface(&window)->focusChild();
  return focused != nullptr ? focused->text(QAccessible::Name) : QStringLiteral("(nothing)");
}

bool ShownToReader(QWidget* widget) {
  return !QAccessible::queryAccessibleInterface(widget)->state().invisible;
}

class Accessibility : public PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    form_->activateWindow();
    QApplication::processEvents();
  }

  // The lamps and captions follow the relays on the next turn of the loop.
  void LetTheWindowCatchUp() { relay::testing::PumpEventsFor(20ms); }
};

TEST_F(Accessibility, EveryControlHasAName) {
  QList<QWidget*> controls = form_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  controls.push_back(form_->PortList()->lineEdit());
  controls.push_back(form_->BaudList()->lineEdit());
  for (QWidget* control : controls)
    EXPECT_FALSE(Name(control).trimmed().isEmpty()) << control->objectName().toStdString();
  EXPECT_EQ(Name(form_->PortList()->lineEdit()), "Portas COM");
  EXPECT_EQ(Name(form_->BaudList()->lineEdit()), "Baud Rate (bps)");
  EXPECT_EQ(Name(form_->Console()), "Console");
}

// Each relay as the captions number them, in every state the panel shows:
// the lamp a reader finds says the state, and the button what a press does.
TEST_F(Accessibility, LampsAndRelayButtonsFollowTheRelays) {
  const struct {
    const char* step;
    std::function<void(relay::RelayPanel&)> apply;
    const char* states;  // relay 0 first, '1' for on
  } steps[] = {
      {"start", [](relay::RelayPanel&) {}, "0000"},
      {"relay 0 on", [](relay::RelayPanel& panel) { panel.ShowOn(0); }, "1000"},
      {"relay 2 on", [](relay::RelayPanel& panel) { panel.ShowOn(2); }, "1010"},
      {"all on", [](relay::RelayPanel& panel) { panel.ShowAll(relay::RelayState::kOn); }, "1111"},
      {"relay 3 off", [](relay::RelayPanel& panel) { panel.ShowOff(3); }, "1110"},
      {"all off", [](relay::RelayPanel& panel) { panel.ShowAll(relay::RelayState::kOff); }, "0000"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.step);
    step.apply(form_->Panel());
    LetTheWindowCatchUp();
    for (int r = 0; r < relay::kRelayCount; ++r) {
      const bool on = step.states[r] == '1';
      const QString state = QStringLiteral("Relé %1: %2").arg(r).arg(on ? "ligado" : "desligado");
      QWidget* shown_lamp = on ? form_->OnLamp(r) : form_->OffLamp(r);
      QWidget* hidden_lamp = on ? form_->OffLamp(r) : form_->OnLamp(r);
      EXPECT_TRUE(ShownToReader(shown_lamp)) << r;
      EXPECT_FALSE(ShownToReader(hidden_lamp)) << r;
      EXPECT_EQ(Description(shown_lamp), state);
      EXPECT_EQ(Description(hidden_lamp), state) << "a hidden lamp must not contradict";
      EXPECT_EQ(Description(form_->RelayButton(r)), state);
      EXPECT_EQ(Name(form_->RelayButton(r)),
                QStringLiteral("%1 o Relé %2").arg(on ? "Desligar" : "Ligar").arg(r));
    }
  }
}

// The same through the board: the reply switches the lamps, and the reader
// hears of it as the lamps change.
TEST_F(Accessibility, ABoardsReplyReachesTheReader) {
  OpenBoard();
  ASSERT_TRUE(form_->Connection().PortOpen());
  QTest::mouseClick(form_->RelayButton(1), Qt::LeftButton);
  EXPECT_TRUE(relay::testing::PumpEventsUntil(
      [&] { return Description(form_->OnLamp(1)) == QStringLiteral("Relé 1: ligado"); }));
  EXPECT_TRUE(ShownToReader(form_->OnLamp(1)));
  EXPECT_EQ(Name(form_->RelayButton(1)), QStringLiteral("Desligar o Relé 1"));
  EXPECT_EQ(Description(form_->OffLamp(0)), QStringLiteral("Relé 0: desligado"));
}

// What a reader announces while Tab walks the window in the form's order,
// from the search button round to it again, and back.
TEST_F(Accessibility, TabWalksTheNamedControlsInTheFormsOrder) {
  form_->SearchButton()->setFocus();
  const QStringList expected = {
      "CLEAR RX",       "Ligar o Relé 3",  "Ligar o Relé 2", "Ligar o Relé 1",
      "Ligar o Relé 0", "TODOS ON",        "TODOS OFF",      "STATUS",
      "Portas COM",     "Baud Rate (bps)", "Console",        "Procurar Portas",
  };
  EXPECT_EQ(FocusedName(*form_), "Procurar Portas");
  for (const QString& next : expected) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(FocusedName(*form_), next);
  }
  for (auto it = expected.rbegin() + 1; it != expected.rend(); ++it) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(FocusedName(*form_), *it) << "going back";
  }
}

// The port commands disable themselves; the keyboard's place stays where the
// operator goes on from, not on whatever control comes next.
TEST_F(Accessibility, PortCommandsKeepTheKeyboardsPlace) {
  AddBoard("ttyUSB0");
  form_->SearchButton()->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  EXPECT_EQ(FocusedName(*form_), "Procurar Portas");
  form_->OpenButton()->setFocus();
  ASSERT_EQ(FocusedName(*form_), "Abrir Porta");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  ASSERT_TRUE(form_->Connection().PortOpen());
  EXPECT_EQ(FocusedName(*form_), "Fechar Porta");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_FALSE(form_->Connection().PortOpen());
  EXPECT_EQ(FocusedName(*form_), "Abrir Porta");
}

TEST_F(Accessibility, SpaceAndEnterPressTheFocusedButton) {
  for (QPushButton* button : form_->findChildren<QPushButton*>()) {
    if (!button->isVisible() || !button->isEnabled()) continue;
    const std::pair<Qt::Key, const char*> keys[] = {
        {Qt::Key_Space, "Space"}, {Qt::Key_Return, "Enter"}, {Qt::Key_Enter, "keypad Enter"}};
    for (const auto& [key, key_name] : keys) {
      SCOPED_TRACE(button->objectName().toStdString() + ", " + key_name);
      button->setFocus();
      ASSERT_EQ(FocusedName(*form_), Name(button));
      QSignalSpy clicked(button, &QPushButton::clicked);
      QTest::keyClick(button, key);
      EXPECT_EQ(clicked.count(), 1);
      LetTheWindowCatchUp();
    }
  }
}

}  // namespace
