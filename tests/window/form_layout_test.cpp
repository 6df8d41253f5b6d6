/*
 * Holds the form to a fixed picture of how it first appears: its controls and their order, places,
 * captions and fonts, the window frame, the focus and the tab order. One table lists the controls
 * and another the fonts that differ from the form's, and the tests walk the real widgets and
 * compare. Each form test gets a newly built form, shown under the application's style sheet, with
 * pending events run before the test looks at it. The last tests need no form: they check the
 * functions behind error texts, the application title and the choice of skin.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "window/console/console_font.h"
#include "window/error_box.h"
#include "window/skin.h"
#include "window/unit1.h"

using namespace relay::window;

namespace {

// One expected control. The kind is tested with inherits(), so a subclass passes too, and the
// geometry is x, y, width and height within the form.
struct Control {
  const char* name;
  const char* kind;
  QRect geometry;
  const char* text;  // button or label caption, list text; nullptr where none
  // Compared with isVisible(), which is true only once the form itself is shown; hence the show()
  // in SetUp.
  bool visible;
  bool enabled;
};

// Every control, in the order the form creates it.
const Control kControls[] = {
    {"Bevel2", "QFrame", {536, 32, 81, 89}, nullptr, true, true},
    {"Bevel4", "QFrame", {448, 32, 81, 89}, nullptr, true, true},
    {"Bevel6", "QFrame", {360, 32, 81, 89}, nullptr, true, true},
    {"Bevel7", "QFrame", {272, 32, 81, 89}, nullptr, true, true},
    {"Label2", "QLabel", {296, 40, 35, 15}, "Relé 0", true, true},
    {"Label3", "QLabel", {384, 40, 35, 15}, "Relé 1", true, true},
    {"Label4", "QLabel", {472, 40, 35, 15}, "Relé 2", true, true},
    {"Label5", "QLabel", {560, 40, 35, 15}, "Relé 3", true, true},
    {"sLabelFX1", "relay::window::ShadowLabel", {8, 8, 46, 28}, "TX ->", true, true},
    {"sLabelFX2", "relay::window::ShadowLabel", {136, 8, 49, 28}, "RX <-", true, true},
    {"botao1", "QPushButton", {176, 232, 105, 25}, "Enviando um Byte", false, true},
    {"botao2", "QPushButton", {296, 232, 105, 25}, "Enviando uma String", false, true},
    {"br4", "QPushButton", {544, 80, 65, 33}, "ON", true, true},
    {"br3", "QPushButton", {456, 80, 65, 33}, "ON", true, true},
    {"br2", "QPushButton", {368, 80, 65, 33}, "ON", true, true},
    {"br1", "QPushButton", {280, 80, 65, 33}, "ON", true, true},
    {"Button17", "QPushButton", {376, 136, 81, 25}, "TODOS ON", true, true},
    {"Button18", "QPushButton", {480, 136, 81, 25}, "TODOS OFF", true, true},
    {"P1", "QFrame", {280, 56, 25, 17}, nullptr, false, false},
    {"P2", "QFrame", {320, 56, 25, 17}, nullptr, true, true},
    {"P3", "QFrame", {368, 56, 25, 17}, nullptr, false, false},
    {"P5", "QFrame", {456, 56, 25, 17}, nullptr, false, false},
    {"P7", "QFrame", {544, 56, 25, 17}, nullptr, false, false},
    {"P4", "QFrame", {408, 56, 25, 17}, nullptr, true, true},
    {"P6", "QFrame", {496, 56, 25, 17}, nullptr, true, true},
    {"P8", "QFrame", {584, 56, 25, 17}, nullptr, true, true},
    {"Button1", "QPushButton", {5, 230, 75, 21}, "CLEAR RX", true, true},
    {"sButton1", "QPushButton", {272, 136, 81, 25}, "STATUS", true, true},
    {"sButton2", "QPushButton", {88, 232, 75, 25}, "Abrir / Fechar", false, true},
    {"sComboBox1", "QComboBox", {272, 216, 145, 22}, "Portas COM:", true, true},
    {"sComboBox2", "QComboBox", {432, 216, 145, 22}, "Baud Rate (bps)", true, true},
    {"sButton3", "QPushButton", {272, 176, 83, 25}, "Procurar Portas", true, true},
    {"sButton4", "QPushButton", {376, 176, 81, 25}, "Abrir Porta", true, false},
    {"sButton5", "QPushButton", {480, 176, 81, 25}, "Fechar Porta", true, false},
    {"Panel1", "QFrame", {52, 12, 25, 17}, nullptr, true, false},
    {"Panel2", "QFrame", {188, 12, 25, 17}, nullptr, true, false},
    {"RichEdit1", "relay::console::ConsoleView", {8, 32, 209, 193}, nullptr, true, true},
};

struct FontFace {
  const char* family;
  int point_size;
  bool bold;
};

constexpr FontFace kFormFont = {"MS Sans Serif", 8, false};

// Controls with a font of their own; every other control draws in the form's,
// but for the console, whose font is sized in pixels.
const std::pair<const char*, FontFace> kOwnFonts[] = {
    {"Label2", {"Arial", 9, true}},
    {"Label3", {"Arial", 9, true}},
    {"Label4", {"Arial", 9, true}},
    {"Label5", {"Arial", 9, true}},
    {"sLabelFX1", {"MS Sans Serif", 12, false}},
    {"sLabelFX2", {"MS Sans Serif", 12, false}},
    {"botao1", {"Arial", 8, false}},
    {"botao2", {"Arial", 8, false}},
};

// Looks the control up by object name and falls back to the form's font: "Label3" gives bold Arial
// 9, while "br1", which has no row, gives MS Sans Serif 8.
FontFace ExpectedFont(const QString& name) {
  for (const auto& [control, face] : kOwnFonts)
    if (name == control) return face;
  return kFormFont;
}

// Compares the font the widget asks for, not the one the system finds for it, so the test holds on
// a machine without these families.
void ExpectFont(const QWidget* w, const FontFace& face) {
  SCOPED_TRACE(w->objectName().toStdString() + " " + w->metaObject()->className());
  EXPECT_EQ(w->font().family(), face.family);
  EXPECT_EQ(w->font().pointSize(), face.point_size);
  EXPECT_EQ(w->font().bold(), face.bold);
}

QString TextOf(QWidget* w) {
  if (auto* b = qobject_cast<QPushButton*>(w)) return b->text();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  // An editable list reports the text in its edit line, so the port list can read "Portas COM:"
  // while its current index is -1.
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
  return {};
}

// The window in its skin, as the panel shows it: a style sheet may change
// what a control draws with.
struct SkinApplied {
  // The style sheet belongs to the whole application, so the destructor takes it off again and the
  // tests that follow start without it.
  SkinApplied() { qApp->setStyleSheet(LoadSkin({}).style_sheet); }
  ~SkinApplied() { qApp->setStyleSheet({}); }
};

class FormLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    form_.show();
    QApplication::processEvents();
  }
  void TearDown() override { form_.close(); }
  // Declared before form_, so the sheet is in place when the form is built and is removed only
  // after the form is destroyed.
  SkinApplied skin_;
  TForm1 form_;
};

// Relies on children() keeping the order in which the children were added: row i of the table must
// match the i-th named widget. Raising or lowering a widget in the form would change that order.
TEST_F(FormLayout, EveryControlInPlaceAndInItsInitialState) {
  std::vector<QWidget*> children;
  for (QObject* child : form_.children())
    if (auto* w = qobject_cast<QWidget*>(child); w && !w->objectName().isEmpty())
      children.push_back(w);

  // An ASSERT, because the loop below indexes children by table row and would run past the end of
  // a shorter list.
  ASSERT_EQ(children.size(), std::size(kControls)) << "one widget per control, and no more";
  for (std::size_t i = 0; i < std::size(kControls); ++i) {
    const Control& c = kControls[i];
    SCOPED_TRACE(c.name);
    QWidget* w = children[i];
    EXPECT_EQ(w->objectName(), c.name) << "created in order";
    EXPECT_TRUE(w->inherits(c.kind)) << w->metaObject()->className();
    EXPECT_EQ(w->geometry(), c.geometry);
    // Rows with nullptr, the frames and the console, have no caption to compare.
    if (c.text) {
      EXPECT_EQ(TextOf(w), QString::fromUtf8(c.text));
    }
    EXPECT_EQ(w->isVisible(), c.visible);
    EXPECT_EQ(w->isEnabled(), c.enabled);
  }
}

TEST_F(FormLayout, EveryControlDrawsInItsFont) {
  ExpectFont(&form_, kFormFont);
  for (QObject* child : form_.children()) {
    auto* w = qobject_cast<QWidget*>(child);
    // Leaves out unnamed children, and the console, whose font is compared as a whole at the end.
    if (!w || w->objectName().isEmpty() || w == form_.RichEdit1) continue;
    ExpectFont(w, ExpectedFont(w->objectName()));
  }
  // What the operator types and what the drop-down shows look the same.
  for (QComboBox* list : {form_.sComboBox1, form_.sComboBox2}) {
    // The edit line and the drop-down are widgets inside the list, not children of the form, so
    // the loop above does not reach them.
    ExpectFont(list->lineEdit(), kFormFont);
    ExpectFont(list->view(), kFormFont);
  }
  EXPECT_EQ(form_.RichEdit1->font(), relay::console::ConsoleFont());
}

TEST_F(FormLayout, MembersAreTheNamedControls) {
  // A control can be reached through its member and by its object name, and both ways must lead to
  // the same widget. One button, one lamp and one list stand for the rest.
  EXPECT_EQ(form_.br1, form_.findChild<QPushButton*>("br1"));
  EXPECT_EQ(form_.P8, form_.findChild<QFrame*>("P8"));
  EXPECT_EQ(form_.sComboBox2, form_.findChild<QComboBox*>("sComboBox2"));
  EXPECT_EQ(form_.objectName(), "Form1");
}

TEST_F(FormLayout, WindowIsAFixedCentredDialogWithoutMaximise) {
  EXPECT_EQ(form_.size(), QSize(628, 258));
  // Equal minimum and maximum sizes are what keep the window from being resized.
  EXPECT_EQ(form_.minimumSize(), form_.maximumSize());
  // Only the beginning is compared, so whatever the form puts after the last dash may vary.
  EXPECT_TRUE(form_.windowTitle().startsWith(
      QString::fromUtf8("Laboratório 04 - Sistemas Embarcados - QKT31 - Prof. Vantri - ")));
  const Qt::WindowFlags flags = form_.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(form_.windowIcon().isNull());
  // QIcon does not scale a bitmap up to the size asked for, so getting 64 by 64 back shows that
  // the icon holds a picture at least that large.
  EXPECT_EQ(form_.windowIcon().pixmap(64, 64).size(), QSize(64, 64));
}

TEST_F(FormLayout, HintsAndListItems) {
  const std::pair<QWidget*, const char*> hints[] = {
      {form_.br1, "Liga / Desliga o Relé 1"},   {form_.br2, "Liga / Desliga o Relé 2"},
      {form_.br3, "Liga / Desliga o Relé 3"},   {form_.br4, "Liga / Desliga o Relé 4"},
      {form_.Button17, "Liga todos os Relés "}, {form_.Button18, "Desliga todos os Relés"}};
  for (const auto& [widget, hint] : hints) EXPECT_EQ(widget->toolTip(), QString::fromUtf8(hint));

  QStringList bauds;
  for (int i = 0; i < form_.sComboBox2->count(); ++i) bauds << form_.sComboBox2->itemText(i);
  EXPECT_EQ(bauds,
            QStringList({"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"}));
  // Before a search the port list has a single item and neither list has a chosen one, although
  // both show a text.
  EXPECT_EQ(form_.sComboBox1->count(), 1);
  EXPECT_EQ(form_.sComboBox1->currentIndex(), -1);
  EXPECT_EQ(form_.sComboBox2->currentIndex(), -1);
  EXPECT_TRUE(form_.sComboBox1->isEditable());
}

TEST_F(FormLayout, RelaysStartShownOff) {
  for (int r = 0; r < relay::kRelayCount; ++r) EXPECT_TRUE(form_.Panel().IsShownOff(r)) << r;
}

TEST_F(FormLayout, FocusStartsOnTheSearchButton) {
  // Focus is reported only for the active window, so the form is activated and the events run
  // before asking.
  form_.activateWindow();
  QApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), form_.sButton3);
}

TEST_F(FormLayout, TabVisitsTheControlsInReadingOrder) {
  form_.activateWindow();
  QApplication::processEvents();
  // Reading order from the search button on; hidden, disabled and
  // frame-only controls are passed over.
  const std::vector<QWidget*> expected = {form_.sComboBox1, form_.sComboBox2, form_.RichEdit1,
                                          form_.Button1,    form_.br1,        form_.br2,
                                          form_.br3,        form_.br4,        form_.sButton1,
                                          form_.Button17,   form_.Button18,   form_.sButton3};
  // Each Tab goes to whichever widget has the focus now, so the walk depends on every stop before
  // it. It begins on the search button and ends there after twelve steps, which shows that the
  // order closes into a ring.
  for (QWidget* next : expected) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* focused = QApplication::focusWidget();
    // Climbs from an inner widget to the control that sits directly on the form, since the table
    // names only those. If the focus were on the form itself, the climb would end at nullptr and
    // the message would say "none".
    while (focused && focused->focusProxy() == nullptr && focused->parentWidget() != &form_)
      focused = focused->parentWidget();  // the line edit inside a list
    EXPECT_EQ(focused, next) << next->objectName().toStdString() << " expected, got "
                             << (focused ? focused->objectName().toStdString() : "none");
  }
}

TEST(ErrorBox, FullStopRule) {
  // A full stop is added when the last character sorts above '.', which is 46: '-' at 45 gets none
  // and '/' at 47 does. An empty message has no last character and stays empty.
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
  // The folder and the last suffix go, the first letter keeps its case and the rest turns lower
  // case. So "Relay.Panel.bin" loses ".bin" and becomes "Relay.panel", and a small first letter is
  // not raised.
  EXPECT_EQ(ApplicationTitle("/usr/local/bin/relay-panel"), "relay-panel");
  EXPECT_EQ(ApplicationTitle("/opt/RELAY-PANEL.exe"), "Relay-panel");
  EXPECT_EQ(ApplicationTitle("Relay.Panel.bin"), "Relay.panel");
}

// Adds the sources to one folder from the weakest to the strongest, so that each load must prefer
// the new one while the older ones are still there.
TEST(SkinChoice, ExternalFileThenFolderThenInternal) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  Skin skin = LoadSkin(dir.path());
  EXPECT_EQ(skin.name, "Office2010 Blue (internal)");
  EXPECT_TRUE(skin.style_sheet.contains("QPushButton"));

  QDir(dir.path()).mkdir("Office2010 Blue");
  QFile folder_skin(dir.filePath("Office2010 Blue/style.qss"));
  ASSERT_TRUE(folder_skin.open(QIODevice::WriteOnly));
  folder_skin.write("/* folder */");
  // Closing writes the buffered bytes out, so the load that follows reads the full file.
  folder_skin.close();
  skin = LoadSkin(dir.path());
  EXPECT_EQ(skin.name, "Office2010 Blue");
  EXPECT_EQ(skin.style_sheet, "/* folder */");

  QFile file_skin(dir.filePath("Office2010 Blue.qss"));
  ASSERT_TRUE(file_skin.open(QIODevice::WriteOnly));
  file_skin.write("/* file */");
  file_skin.close();
  EXPECT_EQ(LoadSkin(dir.path()).style_sheet, "/* file */");

  // Both outside skins still exist here, so only the different case of the name can lead back to
  // the internal one.
  EXPECT_EQ(LoadSkin(dir.path(), "office2010 blue").name, "Office2010 Blue (internal)")
      << "names are case-sensitive";
}

}  // namespace
