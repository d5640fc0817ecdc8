#include "updater/frm_ubahistilah.h"

namespace updater {

frm_UbahIstilah::frm_UbahIstilah(desk::Desk& desk, QWidget* parent)
    : QWidget(parent), desk_(desk) {
  setWindowTitle("Seting Penyesuaian Istilah");
}

}  // namespace updater
