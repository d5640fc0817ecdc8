// pe_check: checks the Windows programs as built, before they are shipped.
//
//   pe_check ALLOWED-LIST i386|amd64 PROGRAM=gui|console[+version]...
//
// ALLOWED-LIST is tools/windows7-imports.txt; each PROGRAM is checked for the
// machine given, the subsystem after '=' (and a VERSIONINFO when +version
// follows). Prints one line per violation ("PROGRAM: what"), or one "ok"
// line for a program that passes; exits 1 when any program fails, 2 when
// the command line or the list is wrong.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "pe_image.h"
#include "program_rules.h"

namespace {

using pecheck::Expectation;

bool ReadWhole(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

int Usage(const char* why) {
  std::fprintf(stderr,
               "pe_check: %s\nusage: pe_check ALLOWED-LIST i386|amd64 "
               "PROGRAM=gui|console[+version]...\n",
               why);
  return 2;
}

// The summary of a program that passes.
std::string Passed(const pecheck::PeImage& image) {
  size_t functions = 0;
  for (const pecheck::ImportedDll& dll : image.imports) functions += dll.functions.size();
  std::ostringstream text;
  text << "ok (" << pecheck::MachineName(image.machine)
       << (image.subsystem == pecheck::kSubsystemGui ? " GUI" : " console") << ", " << functions
       << " functions from " << image.imports.size() << " DLLs"
       << (image.has_version_info ? ", VERSIONINFO" : "") << ")";
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Usage("too few arguments");
  std::string list_text;
  if (!ReadWhole(argv[1], &list_text)) return Usage("cannot read the allowed list");
  pecheck::AllowedImports allowed;
  try {
    allowed = pecheck::AllowedImports::Parse(list_text);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "pe_check: %s: %s\n", argv[1], error.what());
    return 2;
  }
  Expectation base;
  std::string machine = argv[2];
  if (machine == "i386") {
    base.machine = pecheck::kMachineI386;
  } else if (machine == "amd64") {
    base.machine = pecheck::kMachineAmd64;
  } else {
    return Usage("the machine is i386 or amd64");
  }

  int failed = 0;
  for (int i = 3; i < argc; ++i) {
    std::string argument = argv[i];
    size_t equals = argument.rfind('=');
    if (equals == std::string::npos) return Usage("a program is given as PROGRAM=gui|console");
    std::string path = argument.substr(0, equals);
    std::string kind = argument.substr(equals + 1);
    Expectation expected = base;
    if (kind.ends_with("+version")) {
      expected.version_info = true;
      kind.resize(kind.size() - 8);
    }
    if (kind == "gui") {
      expected.subsystem = pecheck::kSubsystemGui;
    } else if (kind == "console") {
      expected.subsystem = pecheck::kSubsystemConsole;
    } else {
      return Usage("a program's kind is gui or console, optionally +version");
    }

    std::vector<std::string> violations;
    std::string bytes;
    pecheck::PeImage image;
    if (!ReadWhole(path, &bytes)) {
      violations.push_back("cannot be read");
    } else {
      try {
        image =
            pecheck::ReadPeImage({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
        violations = pecheck::CheckProgram(image, std::filesystem::path(path).filename().string(),
                                           expected, allowed);
      } catch (const pecheck::PeError& error) {
        violations.push_back(std::string("not a readable PE image: ") + error.what());
      }
    }
    for (const std::string& violation : violations) {
      std::printf("%s: %s\n", path.c_str(), violation.c_str());
    }
    if (violations.empty()) {
      std::printf("%s: %s\n", path.c_str(), Passed(image).c_str());
    } else {
      ++failed;
    }
  }
  std::printf("pe_check: %d of %d programs fail\n", failed, argc - 3);
  return failed == 0 ? 0 : 1;
}
