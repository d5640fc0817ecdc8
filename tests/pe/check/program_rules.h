// What the shipped Windows programs must be, checked on what pe_image reads:
// the machine and subsystem expected, imports only of functions the allowed
// list (tools/windows7-imports.txt) names for that machine and none by
// ordinal, no application manifest (none asking for an execution level), a
// VERSIONINFO where expected, and no word that makes Windows take a program
// for an installer in its file name or version strings.

#ifndef NUVADRI_TESTS_PE_CHECK_PROGRAM_RULES_H_
#define NUVADRI_TESTS_PE_CHECK_PROGRAM_RULES_H_

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "pe_image.h"

namespace pecheck {

// The functions a program may import, read from lines of the form
//   MACHINE  DLL!function  where this fact comes from
// MACHINE is any, i386 or amd64; the source must be there. Blank lines and
// lines starting with # are comments; a comment of the form
//   # not DLL!function: why
// records why a function is left out, for the check's message.
class AllowedImports {
 public:
  // Throws std::runtime_error naming the first malformed line.
  static AllowedImports Parse(std::string_view text);

  // Whether the list names any function of dll (names of DLLs match
  // without regard to case, as Windows matches them; functions with).
  bool KnowsDll(std::string_view dll) const;
  bool Allows(std::string_view dll, std::string_view function, uint16_t machine) const;
  // Why the list leaves function out ("" when it does not say).
  std::string WhyNot(std::string_view dll, std::string_view function) const;

 private:
  // DLL (lower case) -> function -> machines (0 for any).
  std::map<std::string, std::map<std::string, std::set<uint16_t>, std::less<>>, std::less<>>
      allowed_;
  std::map<std::string, std::string, std::less<>> why_not_;  // "dll!function", dll lower case
};

struct Expectation {
  uint16_t machine = kMachineI386;
  uint16_t subsystem = kSubsystemGui;
  bool version_info = false;  // a VERSIONINFO resource must be there
};

// The violations of one program, one line each, without the file's name
// (file_name is its name without folders). Empty when it passes.
std::vector<std::string> CheckProgram(const PeImage& image, std::string_view file_name,
                                      const Expectation& expected, const AllowedImports& allowed);

// The first word of install, setup, update, patch that text holds, ignoring
// ASCII case ("" when none): Windows' installer detection runs a 32-bit
// program without an execution level that holds one as administrator.
std::string_view InstallerWord(std::string_view text);

// The level attribute of each requestedExecutionLevel element of a manifest
// (any namespace prefix), outside comments and CDATA; "" for one without.
std::vector<std::string> RequestedExecutionLevels(std::string_view manifest);

}  // namespace pecheck

#endif  // NUVADRI_TESTS_PE_CHECK_PROGRAM_RULES_H_
