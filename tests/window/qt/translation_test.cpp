// Qt's own texts in the window's language: the panel loads Qt's Brazilian
// Portuguese catalogue at start, so the save dialog and the lists' context
// menus speak Portuguese, while the window's own texts stay as they are.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <functional>

#include "app/qt/qt_translations.h"
#include "tests/support/event_pump.h"
#include "tests/window/qt/panel_fixture.h"

namespace {

using namespace std::chrono_literals;

// As shown: without the mnemonic's "&" and the shortcut after a tab.
QString Shown(QString text) { return text.remove('&').section('\t', 0, 0); }

QStringList ActionTexts(const QMenu& menu) {
  QStringList texts;
  for (const QAction* action : menu.actions())
    if (!action->isSeparator()) texts << Shown(action->text());
  return texts;
}

// What the save dialog says.
struct DialogTexts {
  QStringList labels, buttons, file_types;
};

DialogTexts Read(const QFileDialog& dialog) {
  DialogTexts texts;
  for (const QLabel* label : dialog.findChildren<QLabel*>()) texts.labels << Shown(label->text());
  for (const auto* box : dialog.findChildren<QDialogButtonBox*>())
    for (const QAbstractButton* button : box->buttons()) texts.buttons << Shown(button->text());
  if (const auto* types = dialog.findChild<QComboBox*>("fileTypeCombo"))
    for (int i = 0; i < types->count(); ++i) texts.file_types << types->itemText(i);
  return texts;
}

// Runs `open`, which shows a file dialog and waits for it; the dialog is read
// and cancelled once up. A dialog not found within 5 s is cancelled unread.
DialogTexts ReadDialogOpenedBy(const std::function<void()>& open) {
  DialogTexts texts;
  QTimer poll;
  const auto until = std::chrono::steady_clock::now() + 5s;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QFileDialog*>(window);
      if (dialog == nullptr || !dialog->isVisible()) continue;
      if (dialog == QApplication::activeModalWidget()) texts = Read(*dialog);
      if (dialog == QApplication::activeModalWidget() || std::chrono::steady_clock::now() > until)
        dialog->reject();
    }
  });
  poll.start(10);
  open();
  return texts;
}

class QtInPortuguese : public PanelFixture {
 protected:
  // Before any window is built, as at the panel's start.
  static void SetUpTestSuite() { ASSERT_TRUE(LoadQtTranslations(*QCoreApplication::instance())); }
};

TEST_F(QtInPortuguese, SaveDialogSpeaksPortuguese) {
  const DialogTexts texts = ReadDialogOpenedBy([&] { form_->LogMenu().SaveAction()->trigger(); });
  for (const char* label : {"Procurar em:", "Nome do arquivo:", "Arquivos do tipo:"})
    EXPECT_TRUE(texts.labels.contains(QString::fromUtf8(label)))
        << label << " not in " << texts.labels.join(" | ").toStdString();
  for (const char* button : {"Salvar", "Cancelar"})
    EXPECT_TRUE(texts.buttons.contains(QString::fromUtf8(button))) << button;
  // The window's own words are untouched.
  EXPECT_EQ(texts.file_types, QStringList({QString::fromUtf8("Texto simples (*.txt)"),
                                           QString::fromUtf8("Texto com direção TX/RX (*.txt)")}));
}

TEST_F(QtInPortuguese, ListFieldsContextMenuSpeaksPortuguese) {
  for (QComboBox* list : {form_->PortList(), form_->BaudList()}) {
    SCOPED_TRACE(list->objectName().toStdString());
    QLineEdit* field = list->lineEdit();
    QContextMenuEvent event(QContextMenuEvent::Mouse, field->rect().center(),
                            field->mapToGlobal(field->rect().center()));
    QApplication::sendEvent(field, &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(ActionTexts(*menu), QStringList({"Desfazer", "Refazer", "Recortar", "Copiar", "Colar",
                                               "Excluir", "Selecionar tudo"}));
    menu->close();
    QApplication::processEvents();
  }
}

TEST_F(QtInPortuguese, WindowsOwnTextsStayAsTheyAre) {
  const std::pair<QPushButton*, const char*> captions[] = {
      {form_->SearchButton(), "Procurar Portas"}, {form_->OpenButton(), "Abrir Porta"},
      {form_->CloseButton(), "Fechar Porta"},     {form_->StatusButton(), "STATUS"},
      {form_->AllOnButton(), "TODOS ON"},         {form_->AllOffButton(), "TODOS OFF"},
      {form_->ClearButton(), "CLEAR RX"},         {form_->RelayButton(0), "ON"},
  };
  for (const auto& [button, caption] : captions)
    EXPECT_EQ(button->text(), QString::fromUtf8(caption));
  EXPECT_EQ(form_->PortList()->currentText(), "Portas COM:");
  EXPECT_EQ(form_->BaudList()->currentText(), "Baud Rate (bps)");
  EXPECT_EQ(form_->LogMenu().SaveAction()->text(), QString::fromUtf8("Salvar log como…"));
  EXPECT_EQ(form_->LogMenu().ClearAction()->text(), "Limpar");
}

}  // namespace
