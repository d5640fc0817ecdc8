#ifndef NUVADRI_UPDATER_FRM_UBAHISTILAH_H_
#define NUVADRI_UPDATER_FRM_UBAHISTILAH_H_

#include <QWidget>

#include "desk/desk.h"

namespace updater {

// The region terminology dialog.
class frm_UbahIstilah : public QWidget {
  Q_OBJECT
 public:
  explicit frm_UbahIstilah(desk::Desk& desk, QWidget* parent = nullptr);

 private:
  desk::Desk& desk_;
};

}  // namespace updater

#endif  // NUVADRI_UPDATER_FRM_UBAHISTILAH_H_
