#include "desk/error_rules.h"

namespace desk {

bool Strict::Ok(const jet::Status& status) {
  if (status.ok()) return true;
  if (!failed_) {
    failed_ = true;
    desk_.RunTimeError(status.number(), status.description());
    desk_.EndProgram();
  }
  return false;
}

}  // namespace desk
