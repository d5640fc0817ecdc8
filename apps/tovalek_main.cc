// Tovalek.exe: the newcomer review program. Its one window opens at start;
// the program ends when the window unloads.
#include <QApplication>

#include "desk/qt/qt_desk.h"
#include "review/frm_cekrecdatpin.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  desk::QtDesk desk("Bintora");
  review::frm_Cekrecdatpin form(desk);
  form.show();
  return app.exec();
}
