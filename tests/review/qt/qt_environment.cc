// One QApplication for every review test.
#include "common/qt_environment.h"

namespace {

[[maybe_unused]] ::testing::Environment* const kQt = nuvadri_test::AddQtEnvironment("review_tests");

}  // namespace
