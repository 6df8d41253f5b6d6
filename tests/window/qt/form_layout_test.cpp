// The window as the operator first sees it: the captions, fonts, hints and
// lists, which controls are shown and usable, every control whole inside the
// window and clear of the others, each relay's caption, lamps and button in
// its own frame, and the order the Tab key follows. Where each control sits
// to the pixel is the form description's own business (window/qt/unit1.ui) and
// is not written down a second time here.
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
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <set>
#include <vector>

#include "app/qt/run_panel.h"
#include "tests/support/event_pump.h"
#include "window/qt/console/console_font.h"
#include "window/qt/skin.h"
#include "window/qt/unit1.h"

using namespace relay::window;

namespace {

struct FontFace {
  const char* family;
  int point_size;
  bool bold;
};

constexpr FontFace kFormFont = {"MS Sans Serif", 8, false};

// Shown controls with a font of their own; every other control draws in the
// form's, but for the console, whose font is sized in pixels.
const std::pair<const char*, FontFace> kOwnFonts[] = {
    {"Label2", {"Arial", 9, true}},
    {"Label3", {"Arial", 9, true}},
    {"Label4", {"Arial", 9, true}},
    {"Label5", {"Arial", 9, true}},
    {"sLabelFX1", {"MS Sans Serif", 12, false}},
    {"sLabelFX2", {"MS Sans Serif", 12, false}},
};

FontFace ExpectedFont(const QString& name) {
  for (const auto& [control, face] : kOwnFonts)
    if (name == control) return face;
  return kFormFont;
}

void ExpectFont(const QWidget* w, const FontFace& face) {
  SCOPED_TRACE(w->objectName().toStdString() + " " + w->metaObject()->className());
  EXPECT_EQ(w->font().family(), face.family);
  EXPECT_EQ(w->font().pointSize(), face.point_size);
  EXPECT_EQ(w->font().bold(), face.bold);
}

QString TextOf(QWidget* w) {
  if (auto* b = qobject_cast<QPushButton*>(w)) return b->text();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
  return {};
}

std::string NameOf(const QWidget* w) { return w->objectName().toStdString(); }

// Where a button's caption may go, inside its border and padding.
QRect CaptionRoom(QPushButton* button) {
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
}

// Where a list shows its text, beside its drop-down arrow.
QRect TextRoom(QComboBox* list) {
  QStyleOptionComboBox option;
  option.initFrom(list);
  option.editable = list->isEditable();
  return list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField,
                                       list);
}

// What a control covers of the window: a label only its text, which may
// reach over the label's edge into a neighbour's (a legend beside its lamp);
// any other control the whole of its place.
QRect Covered(QWidget* w) {
  auto* label = qobject_cast<QLabel*>(w);
  if (!label) return w->geometry();
  const QFontMetrics metrics = label->fontMetrics();
  const QSize text(metrics.horizontalAdvance(label->text()), metrics.height());
  return QStyle::alignedRect(label->layoutDirection(), label->alignment(), text,
                             label->contentsRect())
      .translated(label->pos());
}

// The window in its fonts and skin, as the panel shows it: a style sheet may
// change what a control draws with, and how much room it leaves for its text.
struct SkinApplied {
  SkinApplied() {
    SubstituteFonts();
    qApp->setStyleSheet(LoadSkin({}).style_sheet);
  }
  ~SkinApplied() { qApp->setStyleSheet({}); }
};

class FormLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    form_.show();
    QApplication::processEvents();
  }
  void TearDown() override { form_.close(); }

  // The form's controls, those the window shows first.
  std::vector<QWidget*> ShownControls() {
    std::vector<QWidget*> shown;
    for (QObject* child : form_.children())
      if (auto* w = qobject_cast<QWidget*>(child);
          w && !w->objectName().isEmpty() && w->isVisible())
        shown.push_back(w);
    return shown;
  }

  SkinApplied skin_;
  TForm1 form_;
};

TEST_F(FormLayout, CaptionsAndWhatIsShownAtTheStart) {
  const std::pair<QWidget*, const char*> captions[] = {
      {form_.sLabelFX1, "TX ->"},
      {form_.sLabelFX2, "RX <-"},
      {form_.Button1, "CLEAR RX"},
      {form_.sButton1, "STATUS"},
      {form_.Button17, "TODOS ON"},
      {form_.Button18, "TODOS OFF"},
      {form_.sButton3, "Procurar Portas"},
      {form_.sButton4, "Abrir Porta"},
      {form_.sButton5, "Fechar Porta"},
      {form_.sComboBox1, "Portas COM:"},
      {form_.sComboBox2, "Baud Rate (bps)"},
  };
  for (const auto& [control, caption] : captions) {
    EXPECT_EQ(TextOf(control), QString::fromUtf8(caption)) << NameOf(control);
    EXPECT_TRUE(control->isVisible()) << NameOf(control);
  }
  for (QWidget* shown :
       std::initializer_list<QWidget*>{form_.Panel1, form_.Panel2, form_.RichEdit1})
    EXPECT_TRUE(shown->isVisible()) << NameOf(shown);
  for (QWidget* hidden :
       std::initializer_list<QWidget*>{form_.botao1, form_.botao2, form_.sButton2})
    EXPECT_FALSE(hidden->isVisible()) << NameOf(hidden);
}

// Until a search finds a port there is nothing to open or close.
TEST_F(FormLayout, EveryShownControlStartsUsableButOpenAndClose) {
  const std::set<QWidget*> disabled = {form_.sButton4, form_.sButton5};
  for (QWidget* w : ShownControls()) {
    const bool takes_input =
        qobject_cast<QPushButton*>(w) || qobject_cast<QComboBox*>(w) || w == form_.RichEdit1;
    if (takes_input) {
      EXPECT_EQ(w->isEnabled(), disabled.count(w) == 0) << NameOf(w);
    }
  }
}

// Relay 0 leftmost: each relay's caption, lamps and button sit in that
// relay's frame, so no button switches a relay shown under another's name.
TEST_F(FormLayout, EachRelayHasItsCaptionLampsAndButtonInItsOwnFrame) {
  const std::array<QFrame*, relay::kRelayCount> frames = {form_.Bevel7, form_.Bevel6, form_.Bevel4,
                                                          form_.Bevel2};
  const std::array<QLabel*, relay::kRelayCount> captions = {form_.Label2, form_.Label3,
                                                            form_.Label4, form_.Label5};
  for (int r = 0; r < relay::kRelayCount; ++r) {
    SCOPED_TRACE(r);
    const QRect frame = frames[r]->geometry();
    EXPECT_EQ(captions[r]->text(), QString::fromUtf8("Relé %1").arg(r));
    const std::array<QWidget*, 4> parts = {captions[r], form_.RelayButton(r), form_.OnLamp(r),
                                           form_.OffLamp(r)};
    for (QWidget* part : parts)
      EXPECT_TRUE(frame.contains(part->geometry())) << NameOf(part) << " outside its frame";
    if (r > 0) {
      EXPECT_LT(frames[r - 1]->x(), frame.x()) << "relays out of order";
    }
    EXPECT_EQ(form_.RelayButton(r)->text(), "ON");
    EXPECT_EQ(form_.RelayButton(r)->toolTip(),
              QString::fromUtf8("Liga / Desliga o Relé %1").arg(r + 1));
    EXPECT_FALSE(form_.OnLamp(r)->isVisible());
    EXPECT_TRUE(form_.OffLamp(r)->isVisible());
    EXPECT_TRUE(form_.Panel().IsShownOff(r));
  }
}

// Frames enclose what they frame; any other two controls share no pixel.
TEST_F(FormLayout, EveryControlIsWhollyInsideTheWindowAndClearOfTheOthers) {
  const std::vector<QWidget*> shown = ShownControls();
  ASSERT_FALSE(shown.empty());
  const std::set<QWidget*> frames = {form_.Bevel2, form_.Bevel4, form_.Bevel6, form_.Bevel7};
  std::vector<QWidget*> covering;
  for (QWidget* w : shown) {
    EXPECT_TRUE(form_.rect().contains(w->geometry())) << NameOf(w) << " reaches out of the window";
    if (frames.count(w) == 0) covering.push_back(w);
  }
  for (std::size_t i = 0; i < covering.size(); ++i)
    for (std::size_t j = i + 1; j < covering.size(); ++j)
      EXPECT_FALSE(Covered(covering[i]).intersects(Covered(covering[j])))
          << NameOf(covering[i]) << " and " << NameOf(covering[j]) << " overlap";
}

// In the fonts the window really has (its named fonts may be stood in for).
TEST_F(FormLayout, NoCaptionIsCutOff) {
  for (QWidget* w : ShownControls()) {
    SCOPED_TRACE(NameOf(w));
    const QFontMetrics metrics = w->fontMetrics();
    if (auto* button = qobject_cast<QPushButton*>(w)) {
      const QRect room = CaptionRoom(button);
      EXPECT_LE(metrics.horizontalAdvance(button->text()), room.width())
          << button->text().toStdString();
      EXPECT_LE(metrics.height(), room.height());
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
      EXPECT_TRUE(label->geometry().contains(Covered(label))) << label->text().toStdString();
    } else if (auto* list = qobject_cast<QComboBox*>(w)) {
      const QRect room = TextRoom(list);
      QStringList texts = {list->currentText()};
      for (int i = 0; i < list->count(); ++i) texts << list->itemText(i);
      for (const QString& text : texts)
        EXPECT_LE(metrics.horizontalAdvance(text), room.width()) << text.toStdString();
      EXPECT_LE(metrics.height(), room.height());
    }
  }
}

TEST_F(FormLayout, EveryControlDrawsInItsFont) {
  ExpectFont(&form_, kFormFont);
  for (QWidget* w : ShownControls())
    if (w != form_.RichEdit1) ExpectFont(w, ExpectedFont(w->objectName()));
  // What the operator types and what the drop-down shows look the same.
  for (QComboBox* list : {form_.sComboBox1, form_.sComboBox2}) {
    ExpectFont(list->lineEdit(), kFormFont);
    ExpectFont(list->view(), kFormFont);
  }
  EXPECT_EQ(form_.RichEdit1->font(), relay::console::ConsoleFont());
}

TEST_F(FormLayout, WindowIsAFixedSizeDialogWithoutMaximise) {
  EXPECT_EQ(form_.minimumSize(), form_.maximumSize());
  EXPECT_EQ(form_.size(), form_.minimumSize());
  EXPECT_TRUE(form_.windowTitle().startsWith(
      QString::fromUtf8("Laboratório 04 - Sistemas Embarcados - QKT31 - Prof. Vantri - ")));
  const Qt::WindowFlags flags = form_.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  // The icon comes right after the window's first frame.
  EXPECT_TRUE(relay::testing::PumpEventsUntil([&] { return !form_.windowIcon().isNull(); }));
  EXPECT_EQ(form_.windowIcon().pixmap(64, 64).size(), QSize(64, 64));
  EXPECT_EQ(form_.objectName(), "Form1") << "the skin paints the window by this name";
}

TEST_F(FormLayout, HintsAndListItems) {
  const std::pair<QWidget*, const char*> hints[] = {{form_.Button17, "Liga todos os Relés "},
                                                    {form_.Button18, "Desliga todos os Relés"}};
  for (const auto& [widget, hint] : hints) EXPECT_EQ(widget->toolTip(), QString::fromUtf8(hint));

  QStringList bauds;
  for (int i = 0; i < form_.sComboBox2->count(); ++i) bauds << form_.sComboBox2->itemText(i);
  EXPECT_EQ(bauds,
            QStringList({"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"}));
  EXPECT_EQ(form_.sComboBox1->count(), 1);
  EXPECT_EQ(form_.sComboBox1->currentIndex(), -1);
  EXPECT_EQ(form_.sComboBox2->currentIndex(), -1);
  EXPECT_TRUE(form_.sComboBox1->isEditable());
}

TEST_F(FormLayout, FocusStartsOnTheSearchButton) {
  form_.activateWindow();
  QApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), form_.sButton3);
}

TEST_F(FormLayout, TabVisitsTheControlsInTheFormsOrder) {
  form_.activateWindow();
  QApplication::processEvents();
  // The form's own tab order from the search button on; hidden, disabled
  // and frame-only controls are passed over.
  const std::vector<QWidget*> expected = {form_.Button1,    form_.br4,       form_.br3,
                                          form_.br2,        form_.br1,       form_.Button17,
                                          form_.Button18,   form_.sButton1,  form_.sComboBox1,
                                          form_.sComboBox2, form_.RichEdit1, form_.sButton3};
  for (QWidget* next : expected) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* focused = QApplication::focusWidget();
    while (focused && focused->focusProxy() == nullptr && focused->parentWidget() != &form_)
      focused = focused->parentWidget();  // the line edit inside a list
    EXPECT_EQ(focused, next) << next->objectName().toStdString() << " expected, got "
                             << (focused ? focused->objectName().toStdString() : "none");
  }
}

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
  folder_skin.close();
  skin = LoadSkin(dir.path());
  EXPECT_EQ(skin.name, "Office2010 Blue");
  EXPECT_EQ(skin.style_sheet, "/* folder */");

  QFile file_skin(dir.filePath("Office2010 Blue.qss"));
  ASSERT_TRUE(file_skin.open(QIODevice::WriteOnly));
  file_skin.write("/* file */");
  file_skin.close();
  EXPECT_EQ(LoadSkin(dir.path()).style_sheet, "/* file */");

  EXPECT_EQ(LoadSkin(dir.path(), "office2010 blue").name, "Office2010 Blue (internal)")
      << "names are case-sensitive";
}

}  // namespace
