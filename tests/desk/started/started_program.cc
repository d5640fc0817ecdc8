// A program the desk's tests start: writes "started" into the folder it was
// started in, holding the folder its own file lies in.
#include <fstream>

#include "desk/programs.h"

int main() {
  std::ofstream("started", std::ios::binary) << desk::RunningProgramFolder();
  return 0;
}
