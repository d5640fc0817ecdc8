// The updater's windows as Qt draws them: places, fonts, colours, pictures,
// pointers and the keyboard order of the stored layout.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "desk/qt/qt_window.h"
#include "desk/scripted_desk.h"
#include "desk/temp_folder.h"
#include "updater/frm_ubahistilah.h"
#include "updater/menu_seting.h"
#include "updater/qt/qt_support.h"
#include "updater/support.h"

namespace updater {
namespace {

// Drives frm_UbahIstilah through the Qt toolkit on a copy of the village folder; controls are
// found by object name, so the layout's control names must be the widgets' object names.
class TerminologyDialogOnQtTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_UNLESS_VILLAGE();
    updater_test::CopyVillage(folder_.path());
    desk_.set_program_folder(folder_.str());
    dialog_ = std::make_unique<frm_UbahIstilah>(desk_, toolkit_);
  }
  // The dialog is destroyed here, before any member of the fixture is.
  void TearDown() override { dialog_.reset(); }

  QWidget* Dialog() { return desk::WidgetOf(dialog_->window().peer()); }
  // The wait also ends once the desk has ended, since the dialog can end the program during
  // activation.
  void Activate() {
    updater_test::ShowAndActivate(*Dialog(), [this] { return desk_.ended(); });
  }
  QLineEdit* Box(const char* name) { return Dialog()->findChild<QLineEdit*>(name); }
  QComboBox* Combo(const char* name) { return Dialog()->findChild<QComboBox*>(name); }
  QPushButton* Button(const char* name) { return Dialog()->findChild<QPushButton*>(name); }

  nuvadri_test::TempFolder folder_;
  desk::ScriptedDesk desk_{"Sulvaro"};
  desk::QtToolkit toolkit_;
  std::unique_ptr<frm_UbahIstilah> dialog_;
};

// Pixel sizes are twips divided by 15: 6690 / 15 = 446 and 8775 / 15 = 585.
TEST_F(TerminologyDialogOnQtTest, MatchesTheStoredLayoutInPixels) {
  EXPECT_EQ(Dialog()->windowTitle(), "Seting Penyesuaian Istilah");
  EXPECT_EQ(Dialog()->size(), QSize(446, 585));  // 6690 x 8775 twips
  // tiprop at 2520, 360, 4095, 375 twips gives 168, 24, 273, 25 pixels.
  EXPECT_EQ(Box("tiprop")->geometry(), QRect(168, 24, 273, 25));
  EXPECT_EQ(Box("tsdus")->geometry(), QRect(168, 464, 65, 25));
  // Combos are 360 twips high, so 24 pixels against the boxes' 25.
  EXPECT_EQ(Combo("tides")->geometry(), QRect(168, 336, 273, 24));
  EXPECT_EQ(Button("Command2")->geometry(), QRect(8, 520, 209, 65));
  EXPECT_EQ(Button("Command1")->geometry(), QRect(232, 520, 209, 65));
  auto* heading = Dialog()->findChild<QLabel*>("Label7");
  EXPECT_EQ(heading->text(), "Wilayah yang di huni oleh sekumpulan penduduk");
  EXPECT_EQ(heading->geometry(), QRect(8, 312, 433, 25));
  EXPECT_EQ(Dialog()->findChild<QLabel*>("Label6")->text(), "Wilayah bagian");
  EXPECT_EQ(Button("Command1")->text(), "Simpan");
  EXPECT_EQ(Button("Command2")->text(), "Biarkan");

  EXPECT_EQ(heading->font().family(), "MS Sans Serif");
  EXPECT_TRUE(heading->font().bold());
  EXPECT_DOUBLE_EQ(heading->font().pointSizeF(), 12);
  EXPECT_FALSE(Dialog()->findChild<QLabel*>("Label1")->font().bold());
  EXPECT_DOUBLE_EQ(Box("tpkab")->font().pointSizeF(), 12);
  EXPECT_TRUE(Combo("tidus")->font().bold());
  // The combo's font is 9.75 points, not the 12 points of the boxes and labels.
  EXPECT_DOUBLE_EQ(Combo("tidus")->font().pointSizeF(), 9.75);
  EXPECT_TRUE(Button("Command1")->font().bold());
  EXPECT_DOUBLE_EQ(Button("Command1")->font().pointSizeF(), 18);
  // Before activation the boxes are empty and the combos hold no items.
  EXPECT_TRUE(Box("tiprop")->text().isEmpty());
  EXPECT_EQ(Combo("tides")->count(), 0);
}

// Every control of the dialog as its layout table lists it: kind, caption
// and place (left, top, width, height in twips; 15 to a pixel).
TEST_F(TerminologyDialogOnQtTest, EveryControlHasTheKindCaptionAndPlaceOfTheLayoutTable) {
  enum Kind { kHeading, kLabel, kBox, kCombo, kButton };
  struct Row {
    const char* name;
    Kind kind;
    const char* caption;  // labels and buttons
    int left, top, width, height;
  };
  const Row rows[] = {
      {"Label2", kHeading, "Propinsi", 120, 0, 6495, 375},
      {"Label1", kLabel, "Istilah", 120, 360, 2415, 375},
      {"tiprop", kBox, "", 2520, 360, 4095, 375},
      {"Label9", kLabel, "disingkat", 120, 720, 2415, 375},
      {"tsprop", kBox, "", 2520, 720, 975, 375},
      {"Label10", kLabel, "dipimpin oleh", 120, 1080, 2415, 375},
      {"tpprop", kBox, "", 2520, 1080, 4095, 375},
      {"Label3", kHeading, "Kabupaten", 120, 1560, 6495, 375},
      {"Label11", kLabel, "Istilah", 120, 1920, 2415, 375},
      {"tikab", kBox, "", 2520, 1920, 4095, 375},
      {"Label12", kLabel, "disingkat", 120, 2280, 2415, 375},
      {"tskab", kBox, "", 2520, 2280, 975, 375},
      {"Label13", kLabel, "dipimpin oleh", 120, 2640, 2415, 375},
      {"tpkab", kBox, "", 2520, 2640, 4095, 375},
      {"Label14", kHeading, "Kecamatan", 120, 3120, 6495, 375},
      {"Label4", kLabel, "Istilah", 120, 3480, 2415, 375},
      {"tikec", kBox, "", 2520, 3480, 4095, 375},
      {"Label15", kLabel, "disingkat", 120, 3840, 2415, 375},
      {"tskec", kBox, "", 2520, 3840, 975, 375},
      {"Label16", kLabel, "dipimpin oleh", 120, 4200, 2415, 375},
      {"tpkec", kBox, "", 2520, 4200, 4095, 375},
      {"Label7", kHeading, "Wilayah yang di huni oleh sekumpulan penduduk", 120, 4680, 6495, 375},
      {"Label5", kLabel, "Istilah", 120, 5040, 2415, 375},
      {"tides", kCombo, "", 2520, 5040, 4095, 360},
      {"Label17", kLabel, "disingkat", 120, 5400, 2415, 375},
      {"tsdes", kBox, "", 2520, 5400, 975, 375},
      {"Label18", kLabel, "dipimpin oleh", 120, 5760, 2415, 375},
      {"tpdes", kBox, "", 2520, 5760, 4095, 375},
      {"Label8", kHeading, "Wilayah bagian", 120, 6240, 6495, 375},
      {"Label6", kLabel, "Wilayah bagian", 120, 6600, 2415, 375},
      {"tidus", kCombo, "", 2520, 6600, 4095, 360},
      {"Label19", kLabel, "disingkat", 120, 6960, 2415, 375},
      {"tsdus", kBox, "", 2520, 6960, 975, 375},
      {"Label20", kLabel, "dipimpin oleh", 120, 7320, 2415, 375},
      {"tpdus", kBox, "", 2520, 7320, 4095, 375},
      {"Command2", kButton, "Biarkan", 120, 7800, 3135, 975},
      {"Command1", kButton, "Simpan", 3480, 7800, 3135, 975},
  };
  // Guards the table itself: 37 controls in all, so a dropped row fails here.
  ASSERT_EQ(std::size(rows), 37u);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Only direct children are searched, so each control must sit on the dialog itself and not
    // inside a container.
    auto* w = Dialog()->findChild<QWidget*>(row.name, Qt::FindDirectChildrenOnly);
    ASSERT_NE(w, nullptr);
    // Integer division is exact here because every twip value in the table is a multiple of 15;
    // for example, 6495 / 15 = 433.
    EXPECT_EQ(w->geometry(), QRect(row.left / 15, row.top / 15, row.width / 15, row.height / 15));
    switch (row.kind) {
      case kHeading:
      case kLabel: {
        auto* label = qobject_cast<QLabel*>(w);
        ASSERT_NE(label, nullptr) << w->metaObject()->className();
        EXPECT_EQ(label->text().toStdString(), row.caption);
        // Headings are bold and plain labels are not; both are 12 points.
        EXPECT_EQ(label->font().bold(), row.kind == kHeading);
        EXPECT_DOUBLE_EQ(label->font().pointSizeF(), 12);
        break;
      }
      case kBox:
        ASSERT_NE(qobject_cast<QLineEdit*>(w), nullptr) << w->metaObject()->className();
        EXPECT_TRUE(qobject_cast<QLineEdit*>(w)->text().isEmpty());
        break;
      case kCombo:
        ASSERT_NE(qobject_cast<QComboBox*>(w), nullptr) << w->metaObject()->className();
        EXPECT_TRUE(qobject_cast<QComboBox*>(w)->isEditable());
        break;
      case kButton:
        ASSERT_NE(qobject_cast<QPushButton*>(w), nullptr) << w->metaObject()->className();
        EXPECT_EQ(qobject_cast<QPushButton*>(w)->text().toStdString(), row.caption);
        break;
    }
  }
}

// Colours are read from a grab of the activated dialog a few pixels inside each control's top-left
// corner, clear of borders; Label14's red is checked through its palette.
TEST_F(TerminologyDialogOnQtTest, HeadingsLabelsAndButtonsShowTheirColours) {
  Activate();
  QImage shot = Dialog()->grab().toImage();
  // Geometry is in dialog coordinates, which matches the grab because the controls are direct
  // children of the dialog.
  auto at = [&](const char* name, int dx, int dy) {
    QWidget* w = Dialog()->findChild<QWidget*>(name);
    return shot.pixelColor(w->geometry().topLeft() + QPoint(dx, dy));
  };
  EXPECT_EQ(at("Label2", 3, 3), QColor(255, 255, 0));
  EXPECT_EQ(at("Label9", 3, 3), QColor(255, 255, 255));
  EXPECT_EQ(at("Command1", 6, 6), QColor(0, 255, 0));
  EXPECT_EQ(at("Command2", 6, 6), QColor(255, 128, 255));
  EXPECT_EQ(Dialog()->findChild<QLabel*>("Label14")->palette().color(QPalette::WindowText),
            QColor(192, 0, 0));
}

TEST_F(TerminologyDialogOnQtTest, ButtonsCarryTooltipsPicturesAndPointers) {
  EXPECT_EQ(Button("Command1")->toolTip(),
            "Setingan disimpan kemudian berlanjut keproses berikutnya");
  EXPECT_EQ(Button("Command2")->toolTip(),
            "Perubahan tidak disimpan namun tetap berlanjut ke proses berikutnya");
  for (const char* name : {"Command1", "Command2"}) {
    EXPECT_FALSE(Button(name)->icon().isNull()) << name;
    EXPECT_EQ(Button(name)->cursor().shape(), Qt::BitmapCursor) << name;
    EXPECT_FALSE(Button(name)->cursor().pixmap().isNull()) << name;
    // Neither button is a default button, so Return in a box does not press one.
    EXPECT_FALSE(Button(name)->isDefault()) << name;
    EXPECT_FALSE(Button(name)->autoDefault()) << name;
  }
  EXPECT_FALSE(Dialog()->windowIcon().isNull());
  // The two pointers differ: a red sign over "Biarkan", a black arrow over "Simpan".
  QImage simpan = Button("Command1")->cursor().pixmap().toImage();
  QImage biarkan = Button("Command2")->cursor().pixmap().toImage();
  EXPECT_EQ(biarkan.pixelColor(16, 6), QColor(255, 0, 0));
  EXPECT_EQ(biarkan.pixelColor(16, 16), QColor(255, 255, 255));
  EXPECT_EQ(simpan.pixelColor(16, 16), QColor(0, 0, 0));
}

TEST_F(TerminologyDialogOnQtTest, FocusStartsInTipropAndTabFollowsTheStoredOrder) {
  Activate();
  ASSERT_FALSE(desk_.ended());
  // Walks up from the focused widget to the first one with a name that is neither empty nor Qt's
  // own "qt_" prefix, so focus on a control's inner widget counts as that control.
  auto named = [this]() -> QString {
    for (QWidget* w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget()) {
      if (!w->objectName().isEmpty() && !w->objectName().startsWith("qt_")) return w->objectName();
      if (w == Dialog()) break;
    }
    return "";
  };
  EXPECT_EQ(named(), "tiprop");
  std::vector<QString> order;
  // 17 Tab presses go through the 17 focusable controls and come back to tiprop; labels take no
  // focus.
  for (int i = 0; i < 17; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    order.push_back(named());
  }
  std::vector<QString> want = {"tikab", "tikec",    "Command1", "tsprop", "tpprop", "tskab",
                               "tpkab", "tskec",    "tpkec",    "tsdes",  "tpdes",  "tsdus",
                               "tpdus", "Command2", "tidus",    "tides",  "tiprop"};
  EXPECT_EQ(order, want);
}

// Qt's combo boxes complete a typed word to a list word unless told not to.
TEST_F(TerminologyDialogOnQtTest, TypedWordsAreSavedAsTypedNotCompletedToAListWord) {
  SKIP_UNLESS_ENGINE_WRITES();
  Activate();
  // "Kampung" and "Dusun" are list words that start with what is typed.
  for (auto [name, typed] : {std::pair{"tides", "Kampu"}, std::pair{"tidus", "dus"}}) {
    QComboBox* combo = Combo(name);
    combo->setFocus();
    // Selecting all first makes the typed text replace whatever the combo showed.
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), typed);
    // Return and then Tab are the points where completion would replace the typed text.
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    QTest::keyClick(combo->lineEdit(), Qt::Key_Tab);
    EXPECT_EQ(combo->currentText(), typed) << name;
  }
  // Simpan saves into the IsdlmDesa table of Kanterul.dll, whose first row must have 15 fields,
  // with tides in field 2 and tidus in field 1.
  QTest::mouseClick(Button("Command1"), Qt::LeftButton);
  auto row = updater_test::FirstRow(folder_.path() / "Kanterul.dll", "IsdlmDesa");
  ASSERT_EQ(row.size(), 15u);
  EXPECT_EQ(row[2], jet::Value::Text("Kampu"));
  EXPECT_EQ(row[1], jet::Value::Text("dus"));
}

TEST(ProgressWindowOnQtTest, HasTwoBarsAtTheirStoredPlaces) {
  desk::ScriptedDesk desk("Sulvaro");
  desk::QtToolkit toolkit;
  Menu_Seting window(desk, toolkit);
  QWidget* w = desk::WidgetOf(window.window().peer());
  auto bar = [w](const char* name) { return w->findChild<QProgressBar*>(name); };
  EXPECT_EQ(w->windowTitle(), "Sedang memproses.....");
  // 7935 / 15 = 529 and 990 / 15 = 66; the two 33-pixel bars overlap by one pixel, Pbar1 starting
  // at 32.
  EXPECT_EQ(w->size(), QSize(529, 66));  // 7935 x 990 twips
  EXPECT_EQ(bar("pbar2")->geometry(), QRect(0, 0, 529, 33));
  EXPECT_EQ(bar("Pbar1")->geometry(), QRect(0, 32, 529, 33));
  for (const char* name : {"pbar2", "Pbar1"}) {
    EXPECT_EQ(bar(name)->minimum(), 0);
    EXPECT_EQ(bar(name)->maximum(), 100);
    EXPECT_EQ(bar(name)->value(), 0) << "empty when shown";
  }
  // close() returning false means the window refused to close.
  EXPECT_FALSE(w->close()) << "only the run closes the window";
}

}  // namespace
}  // namespace updater
