#include "desk/error_rules.h"

namespace desk {

bool Strict::Ok(const jet::Status& status) {
  // Once the program has been ended nothing more may happen, even where the
  // desk lets the call return (the scripted desk).
  if (failed_) return false;
  if (status.ok()) return true;
  failed_ = true;
  desk_.RunTimeError(status.number(), status.description());
  desk_.EndProgram();
  return false;
}

}  // namespace desk
