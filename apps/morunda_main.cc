// Morunda.dll: the settings updater, a program despite its name.
#include <QApplication>

#include "updater/frm_ubahistilah.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return 0;
}
