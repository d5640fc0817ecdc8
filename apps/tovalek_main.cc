// Tovalek.exe: the newcomer review program. Its one window opens at start;
// the program ends when the window unloads.
#include <QApplication>

#include "desk/qt/qt_desk.h"
#include "desk/qt/qt_window.h"
#include "review/frm_cekrecdatpin.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  desk::QtDesk desk("Bintora");
  desk::QtToolkit toolkit;
  review::frm_Cekrecdatpin form(desk, toolkit);
  form.Show();
  return app.exec();
}
