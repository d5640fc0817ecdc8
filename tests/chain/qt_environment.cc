// One QApplication for every chain test.
#include "common/qt_environment.h"

namespace {

[[maybe_unused]] ::testing::Environment* const kQt = nuvadri_test::AddQtEnvironment("chain_tests");

}  // namespace
