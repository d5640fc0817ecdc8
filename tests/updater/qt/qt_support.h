// What the updater's Qt tests share: showing a window and waiting for its
// activation.

#ifndef NUVADRI_TESTS_UPDATER_QT_QT_SUPPORT_H_
#define NUVADRI_TESTS_UPDATER_QT_QT_SUPPORT_H_

#include <QCoreApplication>
#include <QTest>
#include <QWidget>

namespace updater_test {

// Shows w and lets the event loop run until it has been activated (its
// activation handler has run) or until done() holds.
template <typename Done>
void ShowAndActivate(QWidget& w, Done done) {
  w.show();
  w.activateWindow();
  static_cast<void>(
      QTest::qWaitFor([&] { return done() || w.isActiveWindow() || !w.isVisible(); }, 3000));
  QCoreApplication::processEvents();
}

}  // namespace updater_test

#endif  // NUVADRI_TESTS_UPDATER_QT_QT_SUPPORT_H_
