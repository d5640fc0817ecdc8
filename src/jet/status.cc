#include "jet/status.h"

namespace jet {

std::string Status::ToString() const {
  if (ok()) return "OK";
  return std::to_string(number()) + ": " + description_;
}

}  // namespace jet
