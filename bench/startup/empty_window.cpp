// The floor the panel's start-up is measured against: Qt Widgets' own start
// and one empty top-level window of the panel's size and caption, nothing
// else.
//
//   bench_empty_window          the empty window
//   bench_empty_window --text   the same with one editable line of text where
//                               the panel has its port list: the floor of a
//                               first frame that shows text, which needs the
//                               font database and one font before the window
//                               maps (an edit field lays its text out when made)
#include <QApplication>
#include <QComboBox>
#include <QWidget>
#include <cstring>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.resize(628, 258);
  window.setWindowTitle(
      QString::fromUtf8("Laboratório 04 - Sistemas Embarcados - QKT31 - Prof. Vantri - "
                        "https://relay-panel.example.org"));
  if (argc > 1 && std::strcmp(argv[1], "--text") == 0) {
    auto* list = new QComboBox(&window);
    list->setEditable(true);
    list->setGeometry(272, 216, 145, 22);
    list->setEditText(QStringLiteral("Portas COM:"));
  }
  window.show();
  return app.exec();
}
