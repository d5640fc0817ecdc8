// Where the shared Access files are, for the engine's tests.
#ifndef NUVADRI_TESTS_JET_JET_FIXTURES_H_
#define NUVADRI_TESTS_JET_JET_FIXTURES_H_

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace jet_test {

inline std::string SharedDir() {
  const char* env = std::getenv("NUVADRI_SHARED");
  return env != nullptr ? env : NUVADRI_SHARED_DIR;
}

inline std::string FixtureDir() { return SharedDir() + "/fixtures"; }

inline bool HaveFixtures() { return std::filesystem::is_directory(FixtureDir() + "/access"); }

// Files ending in one of exts directly inside each folder (relative to
// fixtures/), sorted; empty when the fixtures are absent.
inline std::vector<std::string> FixtureFiles(const std::vector<std::string>& folders,
                                             const std::vector<std::string>& exts) {
  std::vector<std::string> files;
  for (const auto& folder : folders) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(FixtureDir() + "/" + folder, ec)) {
      std::string ext = e.path().extension().string();
      if (std::find(exts.begin(), exts.end(), ext) != exts.end()) {
        files.push_back(e.path().string());
      }
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A gtest-safe name for a file path: its stem with other characters as '_'.
inline std::string TestName(const std::string& path) {
  std::string s = std::filesystem::path(path).stem().string();
  for (char& c : s) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return s.empty() ? "none" : s;
}

}  // namespace jet_test

#endif  // NUVADRI_TESTS_JET_JET_FIXTURES_H_
