// Programs: starting another one, ending this one, and where this one lies.
//
// The system's side of Desk::StartProgram, EndProgram and ProgramFolder, for
// the desks of every window toolkit. Paths are UTF-8; on Windows they are
// handed to the system as UTF-16.

#ifndef NUVADRI_DESK_PROGRAMS_H_
#define NUVADRI_DESK_PROGRAMS_H_

#include <string>

namespace desk {

// Starts the program at path with no arguments, in its own folder, and does
// not wait for it: on Windows with a normal, focused window, whatever its
// name ends in (the updater is "Morunda.dll"); elsewhere any executable file,
// in a session of its own. The path is taken as it is, never looked up on a
// search path. False when there is no such file or it could not be started.
bool StartProgramDetached(const std::string& path);

// Ends this process at once with exit code 0, after flushing standard
// output and standard error: no event handler, destructor or atexit handler
// runs after it. Whatever must be on disk has to be written before the call.
[[noreturn]] void EndThisProgram();

// The folder of the running program's file, without a trailing separator;
// empty when the system does not tell.
std::string RunningProgramFolder();

}  // namespace desk

#endif  // NUVADRI_DESK_PROGRAMS_H_
