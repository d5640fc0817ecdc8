// A fresh folder for one test, removed with everything in it afterwards.

#ifndef NUVADRI_TESTS_DESK_TEMP_FOLDER_H_
#define NUVADRI_TESTS_DESK_TEMP_FOLDER_H_

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

namespace nuvadri_test {

class TempFolder {
 public:
  TempFolder() {
    std::random_device seed;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "nuvadri-";
    if (test != nullptr) name += std::string(test->test_suite_name()) + "-" + test->name() + "-";
    // Parameterised tests have "/" in their names: one folder, not nested ones.
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    static int made = 0;
    kept_name_ = name + std::to_string(made++);
    name += std::to_string(seed());
    path_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(path_);
  }
  // NUVADRI_KEEP_TEMP=FOLDER keeps a copy of each test's folder there, named
  // without the random part, to look at or compare what two runs wrote.
  ~TempFolder() {
    std::error_code ec;
    if (const char* keep = std::getenv("NUVADRI_KEEP_TEMP")) {
      std::filesystem::copy(path_, std::filesystem::path(keep) / kept_name_,
                            std::filesystem::copy_options::recursive, ec);
    }
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
  std::string kept_name_;
};

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace nuvadri_test

#endif  // NUVADRI_TESTS_DESK_TEMP_FOLDER_H_
