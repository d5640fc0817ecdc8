// Where the shared test data lies, and running the independent reader.
#ifndef NUVADRI_TESTS_COMMON_SHARED_H_
#define NUVADRI_TESTS_COMMON_SHARED_H_

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace nuvadri_test {

// ../shared beside the checkout, or $NUVADRI_SHARED when set.
inline std::filesystem::path SharedDir() {
  if (const char* env = std::getenv("NUVADRI_SHARED"); env != nullptr && *env != '\0') {
    return env;
  }
  return NUVADRI_SHARED_DIR;
}

inline std::filesystem::path VillageDir() { return SharedDir() / "fixtures" / "village"; }

inline bool HaveMdbTools() { return std::system("mdb-export --version >/dev/null 2>&1") == 0; }

// What command prints on standard output; *ok tells whether it ran and
// exited with 0.
inline std::string CommandOutput(const std::string& command, bool* ok = nullptr) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    if (ok != nullptr) *ok = false;
    return out;
  }
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  int rc = pclose(pipe);
  if (ok != nullptr) *ok = rc == 0;
  return out;
}

}  // namespace nuvadri_test

#endif  // NUVADRI_TESTS_COMMON_SHARED_H_
