// The one QApplication a Qt test program needs, made before its first test.
#ifndef NUVADRI_TESTS_COMMON_QT_ENVIRONMENT_H_
#define NUVADRI_TESTS_COMMON_QT_ENVIRONMENT_H_

#include <gtest/gtest.h>

#include <QApplication>
#include <cstring>

namespace nuvadri_test {

class QtEnvironment : public ::testing::Environment {
 public:
  // program: the name the application gets as argv[0].
  explicit QtEnvironment(const char* program) : program_(program) {}

  void SetUp() override {
    if (QApplication::instance() == nullptr) {
      // QApplication keeps argc and argv: they must outlive it.
      static int argc = 1;
      static char name[64];
      std::strncpy(name, program_, sizeof name - 1);
      static char* argv[] = {name, nullptr};
      new QApplication(argc, argv);  // lives until the process ends
      QApplication::setQuitOnLastWindowClosed(false);
    }
  }

 private:
  const char* program_;
};

// Registers a QtEnvironment with gtest; for a namespace-scope constant.
inline ::testing::Environment* AddQtEnvironment(const char* program) {
  return ::testing::AddGlobalTestEnvironment(new QtEnvironment(program));
}

}  // namespace nuvadri_test

#endif  // NUVADRI_TESTS_COMMON_QT_ENVIRONMENT_H_
