#ifndef NUVADRI_REVIEW_FRM_CEKRECDATPIN_H_
#define NUVADRI_REVIEW_FRM_CEKRECDATPIN_H_

#include <QWidget>

#include "desk/desk.h"

namespace review {

// The newcomer review window.
class frm_Cekrecdatpin : public QWidget {
  Q_OBJECT
 public:
  explicit frm_Cekrecdatpin(desk::Desk& desk, QWidget* parent = nullptr);

 private:
  desk::Desk& desk_;
};

}  // namespace review

#endif  // NUVADRI_REVIEW_FRM_CEKRECDATPIN_H_
