#include "window/qt/accessible_controls.h"

#include <QLineEdit>
#include <QPushButton>

#include "ui_unit1.h"

namespace relay::window {
namespace {

void Name(QWidget* widget, const QString& name, const QString& description = {}) {
  widget->setAccessibleName(name);
  if (!description.isEmpty()) widget->setAccessibleDescription(description);
}

}  // namespace

// A list's edit field takes the focus, so it carries the list's name too.
void NameControlsForScreenReaders(Ui_TForm1& form) {
  const QString port_list = QStringLiteral("Portas COM");
  const QString baud_list = QStringLiteral("Baud Rate (bps)");
  Name(form.sComboBox1, port_list);
  Name(form.sComboBox1->lineEdit(), port_list);
  Name(form.sComboBox2, baud_list);
  Name(form.sComboBox2->lineEdit(), baud_list);
  Name(form.RichEdit1, QStringLiteral("Console"),
       QStringLiteral("Comandos enviados em roxo, bytes recebidos em verde"));
  Name(form.Panel1, QStringLiteral("TX: cor do texto enviado"));
  Name(form.Panel2, QStringLiteral("RX: cor do texto recebido"));
  QFrame* const frames[] = {form.Bevel7, form.Bevel6, form.Bevel4, form.Bevel2};
  for (int relay = 0; relay < 4; ++relay) Name(frames[relay], QStringLiteral("Relé %1").arg(relay));
}

void PressButtonsWithEnter(QWidget& window) {
  for (QPushButton* button : window.findChildren<QPushButton*>()) button->setAutoDefault(true);
}

}  // namespace relay::window
