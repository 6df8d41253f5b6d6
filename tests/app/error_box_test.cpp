// A handler's exception reaches the operator in the error box, and the
// program goes on.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <stdexcept>

#include "app/relay_application.h"

namespace {

struct SeenBox {
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttons = 0;
};

// Reads the error box once it is up, then closes it as the operator would.
void CloseNextBox(SeenBox& seen) {
  QTimer::singleShot(50, [&seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    seen = {box->windowTitle(), box->text(), box->icon(), static_cast<int>(box->buttons().size())};
    box->accept();
  });
}

TEST(HandlerExceptions, AreShownInTheErrorBoxAndTheProgramGoesOn) {
  QPushButton button;
  int clicks = 0;
  QObject::connect(&button, &QPushButton::clicked, [&] {
    if (++clicks == 1) throw std::runtime_error("Porta ocupada");
  });
  button.show();

  SeenBox seen;
  CloseNextBox(seen);
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(seen.text, "Porta ocupada.");
  EXPECT_EQ(seen.title, "app_test");
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
  EXPECT_EQ(seen.buttons, 1);

  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(clicks, 2) << "the window still answers after the error";
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  RelayApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
