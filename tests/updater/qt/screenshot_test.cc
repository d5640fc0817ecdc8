// Pictures of both windows for a person to look at: written only when
// NUVADRI_SCREENSHOT_DIR names a folder (istilah.png, menu_seting.png).

#include <gtest/gtest.h>

#include <QPixmap>
#include <QProgressBar>
#include <cstdlib>
#include <memory>

#include "desk/qt/qt_window.h"
#include "desk/scripted_desk.h"
#include "desk/temp_folder.h"
#include "updater/frm_ubahistilah.h"
#include "updater/menu_seting.h"
#include "updater/qt/qt_support.h"
#include "updater/support.h"

namespace updater {
namespace {

class ScreenshotTest : public ::testing::Test {
 protected:
  // SetUp skips unless NUVADRI_SCREENSHOT_DIR names a folder and the village fixture exists, then
  // copies the fixture into a temporary program folder so the windows open on copies.
  void SetUp() override {
    const char* dir = std::getenv("NUVADRI_SCREENSHOT_DIR");
    // An empty value counts as unset, so the test skips rather than saving pictures under bare
    // relative names.
    if (dir == nullptr || *dir == '\0') GTEST_SKIP() << "NUVADRI_SCREENSHOT_DIR not set";
    SKIP_UNLESS_VILLAGE();
    out_ = dir;
    updater_test::CopyVillage(folder_.path());
    desk_.set_program_folder(folder_.str());
  }
  std::filesystem::path out_;
  nuvadri_test::TempFolder folder_;
  desk::ScriptedDesk desk_{"Sulvaro"};
  desk::QtToolkit toolkit_;
};

TEST_F(ScreenshotTest, BothWindows) {
  frm_UbahIstilah dialog(desk_, toolkit_);
  QWidget* shown = desk::WidgetOf(dialog.window().peer());
  updater_test::ShowAndActivate(*shown, [this] { return desk_.ended(); });
  // grab() paints the widget into a pixmap; checking save makes a folder that cannot be written
  // fail the test.
  EXPECT_TRUE(shown->grab().save(QString::fromStdString((out_ / "istilah.png").string())));

  // The progress window part-way through the village table.
  Menu_Seting menu(desk_, toolkit_);
  QWidget& window = *desk::WidgetOf(menu.window().peer());
  bool taken = false;
  // The observer runs on each bar change and saves once, when Pbar1 has reached 60 and pbar2
  // exists and shows 30, so the picture catches both bars part-way; taken stops later saves.
  menu.set_bar_observer([&](Menu_Seting::Bar bar, float value) {
    if (!taken && bar == Menu_Seting::Bar::kPbar1 && value >= 60 &&
        window.findChild<QWidget*>("pbar2") != nullptr) {
      auto* pbar2 = window.findChild<QProgressBar*>("pbar2");
      if (pbar2 != nullptr && pbar2->value() == 30) {
        taken = window.grab().save(QString::fromStdString((out_ / "menu_seting.png").string()));
      }
    }
  });
  updater_test::ShowAndActivate(window, [this] { return desk_.ended(); });
  // If that state never came, the window is still saved as it ends, without checking the result.
  if (!taken) window.grab().save(QString::fromStdString((out_ / "menu_seting.png").string()));
}

}  // namespace
}  // namespace updater
