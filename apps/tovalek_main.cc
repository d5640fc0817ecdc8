// Tovalek.exe: the newcomer review program.
#include <QApplication>

#include "desk/desk.h"
#include "review/frm_cekrecdatpin.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return 0;
}
