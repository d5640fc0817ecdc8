#include "desk/error_rules.h"

#include "desk/in_use.h"

namespace desk {

std::string RunTimeErrorText(int number, const std::string& description) {
  return "Run-time error '" + std::to_string(number) + "':\n\n" + description;
}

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

}  // namespace desk
