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

class TerminologyDialogOnQtTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_UNLESS_VILLAGE();
    updater_test::CopyVillage(folder_.path());
    desk_.set_program_folder(folder_.str());
    dialog_ = std::make_unique<frm_UbahIstilah>(desk_, toolkit_);
  }
  void TearDown() override { dialog_.reset(); }

  QWidget* Dialog() { return desk::WidgetOf(dialog_->window().peer()); }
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

TEST_F(TerminologyDialogOnQtTest, MatchesTheStoredLayoutInPixels) {
  EXPECT_EQ(Dialog()->windowTitle(), "Seting Penyesuaian Istilah");
  EXPECT_EQ(Dialog()->size(), QSize(446, 585));  // 6690 x 8775 twips
  EXPECT_EQ(Box("tiprop")->geometry(), QRect(168, 24, 273, 25));
  EXPECT_EQ(Box("tsdus")->geometry(), QRect(168, 464, 65, 25));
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
  EXPECT_DOUBLE_EQ(Combo("tidus")->font().pointSizeF(), 9.75);
  EXPECT_TRUE(Button("Command1")->font().bold());
  EXPECT_DOUBLE_EQ(Button("Command1")->font().pointSizeF(), 18);
  EXPECT_TRUE(Box("tiprop")->text().isEmpty());
  EXPECT_EQ(Combo("tides")->count(), 0);
}

TEST_F(TerminologyDialogOnQtTest, HeadingsLabelsAndButtonsShowTheirColours) {
  Activate();
  QImage shot = Dialog()->grab().toImage();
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
  auto named = [this]() -> QString {
    for (QWidget* w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget()) {
      if (!w->objectName().isEmpty() && !w->objectName().startsWith("qt_")) return w->objectName();
      if (w == Dialog()) break;
    }
    return "";
  };
  EXPECT_EQ(named(), "tiprop");
  std::vector<QString> order;
  for (int i = 0; i < 17; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    order.push_back(named());
  }
  std::vector<QString> want = {"tikab", "tikec",    "Command1", "tsprop", "tpprop", "tskab",
                               "tpkab", "tskec",    "tpkec",    "tsdes",  "tpdes",  "tsdus",
                               "tpdus", "Command2", "tidus",    "tides",  "tiprop"};
  EXPECT_EQ(order, want);
}

TEST(ProgressWindowOnQtTest, HasTwoBarsAtTheirStoredPlaces) {
  desk::ScriptedDesk desk("Sulvaro");
  desk::QtToolkit toolkit;
  Menu_Seting window(desk, toolkit);
  QWidget* w = desk::WidgetOf(window.window().peer());
  auto bar = [w](const char* name) { return w->findChild<QProgressBar*>(name); };
  EXPECT_EQ(w->windowTitle(), "Sedang memproses.....");
  EXPECT_EQ(w->size(), QSize(529, 66));  // 7935 x 990 twips
  EXPECT_EQ(bar("pbar2")->geometry(), QRect(0, 0, 529, 33));
  EXPECT_EQ(bar("Pbar1")->geometry(), QRect(0, 32, 529, 33));
  for (const char* name : {"pbar2", "Pbar1"}) {
    EXPECT_EQ(bar(name)->minimum(), 0);
    EXPECT_EQ(bar(name)->maximum(), 100);
    EXPECT_EQ(bar(name)->value(), 0) << "empty when shown";
  }
  EXPECT_FALSE(w->close()) << "only the run closes the window";
}

}  // namespace
}  // namespace updater
