// Morunda.dll: the settings updater, a program despite its name. It shows the
// terminology dialog; the dialog goes on to the update run, and every way out
// of either window ends the program through the desk.
#include <QApplication>
#include <QWidget>

#include "desk/qt/qt_desk.h"
#include "desk/qt/qt_window.h"
#include "updater/frm_ubahistilah.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Between the dialog closing and the progress window showing no window is
  // open; the program must not end there.
  QApplication::setQuitOnLastWindowClosed(false);
  desk::QtDesk desk("Sulvaro");
  desk::QtToolkit toolkit;
  updater::frm_UbahIstilah dialog(desk, toolkit);
  // Its activation loads the dialog. Ask for the focus: a display without a
  // window manager gives it to no window by itself.
  dialog.Show();
  desk::WidgetOf(dialog.window().peer())->activateWindow();
  return QApplication::exec();
}
