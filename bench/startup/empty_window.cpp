// The floor the panel's start-up is measured against: Qt Widgets' own start
// and one empty top-level window of the panel's size and caption, nothing
// else.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.resize(628, 258);
  window.setWindowTitle(
      QString::fromUtf8("Laboratório 04 - Sistemas Embarcados - QKT31 - Prof. Vantri - "
                        "https://relay-panel.example.org"));
  window.show();
  return app.exec();
}
