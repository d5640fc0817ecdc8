// One QApplication for every chain test.
#include <gtest/gtest.h>

#include <QApplication>

namespace {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (QApplication::instance() == nullptr) {
      static int argc = 1;
      static char name[] = "chain_tests";
      static char* argv[] = {name, nullptr};
      new QApplication(argc, argv);  // lives until the process ends
      QApplication::setQuitOnLastWindowClosed(false);
    }
  }
};

[[maybe_unused]] ::testing::Environment* const kQt =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
