// Starting this build's own programs from a test.
//
// A build whose programs run under an emulator (the 32-bit Linux build runs
// under qemu-i386-static, NUVADRI_PROGRAM_EMULATOR) must start them through
// it too: the emulator runs the test program, not what that program starts,
// and the machine itself may not run them.
#ifndef NUVADRI_TESTS_COMMON_OWN_PROGRAMS_H_
#define NUVADRI_TESTS_COMMON_OWN_PROGRAMS_H_

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace nuvadri_test {

// Whether this build's programs run under an emulator.
constexpr bool kProgramsEmulated =
#ifdef NUVADRI_PROGRAM_EMULATOR
    true;
#else
    false;
#endif

// The shell command (for popen and system) that runs program, quoted, then
// the arguments as they are given.
inline std::string ProgramCommand(const std::string& program, const std::string& arguments = "") {
  std::string command = "'" + program + "'";
#ifdef NUVADRI_PROGRAM_EMULATOR
  command = "'" NUVADRI_PROGRAM_EMULATOR "' " + command;
#endif
  return arguments.empty() ? command : command + " " + arguments;
}

// The words (for posix_spawn or exec) that run program with arguments.
inline std::vector<std::string> ProgramWords(const std::string& program,
                                             const std::vector<std::string>& arguments) {
  std::vector<std::string> words;
#ifdef NUVADRI_PROGRAM_EMULATOR
  words.push_back(NUVADRI_PROGRAM_EMULATOR);
#endif
  words.push_back(program);
  words.insert(words.end(), arguments.begin(), arguments.end());
  return words;
}

// Puts program at `to`, for a test that starts `to` as a program would:
// a copy of the file; with an emulator, a script that runs a copy beside it
// (`to`.run, the same folder) through the emulator.
inline void CopyProgram(const std::filesystem::path& program, const std::filesystem::path& to) {
#ifdef NUVADRI_PROGRAM_EMULATOR
  std::filesystem::path copy = to;
  copy += ".run";
  std::filesystem::copy_file(program, copy);
  std::ofstream(to, std::ios::binary)
      << "#!/bin/sh\nexec '" NUVADRI_PROGRAM_EMULATOR "' \"$0.run\" \"$@\"\n";
  std::filesystem::permissions(to, std::filesystem::perms::owner_all);
#else
  std::filesystem::copy_file(program, to);
#endif
}

}  // namespace nuvadri_test

#endif  // NUVADRI_TESTS_COMMON_OWN_PROGRAMS_H_
