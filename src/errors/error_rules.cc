#include "errors/error_rules.h"

#include "errors/in_use.h"

namespace errors {

bool Strict::Ok(const jet::Status& status) {
  // Once the program has been ended nothing more may happen, even where the
  // desk lets the call return (the scripted desk).
  if (failed_) return false;
  if (status.ok()) return true;
  failed_ = true;
  // A database another program has open is no fault of ours: the operator
  // learns which file it is, in words.
  if (const auto file = FileInUse(status)) {
    desk_.MessageBox(FileInUseMessage(*file));
  } else {
    desk_.RunTimeError(status.number(), status.description());
  }
  desk_.EndProgram();
  return false;
}

}  // namespace errors
