#include "review/frm_cekrecdatpin.h"

namespace review {

frm_Cekrecdatpin::frm_Cekrecdatpin(desk::Desk& desk, QWidget* parent)
    : QWidget(parent), desk_(desk) {
  setWindowTitle("Ceking Data Pendatang");
}

}  // namespace review
