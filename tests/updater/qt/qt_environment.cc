// One QApplication for every updater test.
#include "common/qt_environment.h"

namespace {

[[maybe_unused]] ::testing::Environment* const kQt =
    nuvadri_test::AddQtEnvironment("updater_tests");

}  // namespace
