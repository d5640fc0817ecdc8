// A picture of the review window on the village folder, taken on request:
// NUVADRI_REVIEW_SCREENSHOT=path.png saves it there.
#include <cstdlib>

#include "review/support.h"

namespace review_test {
namespace {

class ScreenshotTest : public VillageTest {};

TEST_F(ScreenshotTest, SavesTheWindowOnRequest) {
  const char* path = std::getenv("NUVADRI_REVIEW_SCREENSHOT");
  if (path == nullptr || *path == '\0')
    GTEST_SKIP() << "set NUVADRI_REVIEW_SCREENSHOT to a .png path";
  SKIP_UNLESS_ENGINE_READS();
  auto& f = Open();
  Choose(f.t_prop7, 0);
  Choose(f.t_kab7, "KABUPATEN SIMEULUE");
  Choose(f.t_kec7, "TEUPAH SELATAN");
  Choose(f.t_desa7, 0);
  f.t_rt7->setText("002");
  f.t_rw7->setText("005");
  f.t_al7->setPlainText("Jl. Merapi 5");
  f.t_pos7an->setText("23891");
  QApplication::processEvents();
  ASSERT_TRUE(f.grab().save(path));
}

}  // namespace
}  // namespace review_test
