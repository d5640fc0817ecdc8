#include "desk/programs.h"

#include <cstdio>
#include <cstdlib>

namespace desk {

void EndThisProgram() {
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace desk
