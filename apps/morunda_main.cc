// Morunda.dll: the settings updater, a program despite its name. It shows the
// terminology dialog; the dialog goes on to the update run, and every way out
// of either window ends the program through the desk.
#include <QApplication>

#include "desk/qt/qt_desk.h"
#include "updater/frm_ubahistilah.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Between the dialog closing and the progress window showing no window is
  // open; the program must not end there.
  QApplication::setQuitOnLastWindowClosed(false);
  desk::QtDesk desk("Sulvaro");
  updater::frm_UbahIstilah dialog(desk);
  dialog.show();
  // Ask for the focus: its activation loads the dialog, and a display
  // without a window manager activates nothing by itself.
  dialog.activateWindow();
  return QApplication::exec();
}
