// What the static check of the Windows programs reads from a PE image (an
// .exe, or our .dll-named program): the machine, the subsystem, the imports
// (plain and delay-loaded), the manifests and the version resource. Layouts
// drawn in pe_image.cc. Reads bytes only: runs on the Linux build machine.

#ifndef NUVADRI_TESTS_PE_CHECK_PE_IMAGE_H_
#define NUVADRI_TESTS_PE_CHECK_PE_IMAGE_H_

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace pecheck {

inline constexpr uint16_t kMachineI386 = 0x014C;
inline constexpr uint16_t kMachineAmd64 = 0x8664;
inline constexpr uint16_t kSubsystemGui = 2;
inline constexpr uint16_t kSubsystemConsole = 3;

// One imported function: by name (ordinal 0), or by ordinal (name empty).
struct ImportedFunction {
  std::string name;
  uint16_t ordinal = 0;
};

struct ImportedDll {
  std::string name;  // as the image spells it (KERNEL32.dll, msvcrt.dll, ...)
  bool delay_loaded = false;
  std::vector<ImportedFunction> functions;
};

struct PeImage {
  uint16_t machine = 0;
  bool pe32_plus = false;  // the 64-bit optional header
  uint16_t subsystem = 0;
  std::vector<ImportedDll> imports;    // in the image's order, plain ones first
  std::vector<std::string> manifests;  // each RT_MANIFEST's text, as UTF-8
  bool has_version_info = false;       // an RT_VERSION resource keyed VS_VERSION_INFO
  // Its StringFileInfo strings (name, value) as UTF-8, of every language.
  std::vector<std::pair<std::string, std::string>> version_strings;
};

// A file that is not a PE image, or one whose tables point outside it.
class PeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the image in bytes; throws PeError saying what is broken. Never reads
// outside bytes, whatever they hold.
PeImage ReadPeImage(std::span<const uint8_t> bytes);

// The machine's name as the check's command line spells it (i386, amd64), or
// its number in hex.
std::string MachineName(uint16_t machine);

}  // namespace pecheck

#endif  // NUVADRI_TESTS_PE_CHECK_PE_IMAGE_H_
