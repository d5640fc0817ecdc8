// One QApplication for every updater test.
#include <gtest/gtest.h>

#include <QApplication>

namespace {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (QApplication::instance() == nullptr) {
      static int argc = 1;
      static char name[] = "updater_tests";
      static char* argv[] = {name, nullptr};
      app_ = new QApplication(argc, argv);
      QApplication::setQuitOnLastWindowClosed(false);
    }
  }

 private:
  QApplication* app_ = nullptr;  // lives until the process ends
};

[[maybe_unused]] ::testing::Environment* const kQt =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
