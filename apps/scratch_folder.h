// A scratch copy of a program folder for the timing tools, so that a timed
// run never changes the folder it was given.

#ifndef NUVADRI_APPS_SCRATCH_FOLDER_H_
#define NUVADRI_APPS_SCRATCH_FOLDER_H_

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace apps {

// Copies the regular files of from into a new folder under the temporary
// one, named prefix plus a random number; false when a copy failed.
inline bool CopyFolder(const std::filesystem::path& from, const std::string& prefix,
                       std::filesystem::path* to) {
  namespace fs = std::filesystem;
  std::random_device seed;
  *to = fs::temp_directory_path() / (prefix + std::to_string(seed()));
  std::error_code ec;
  fs::create_directories(*to, ec);
  for (const auto& e : fs::directory_iterator(from, ec)) {
    if (e.is_regular_file()) fs::copy_file(e.path(), *to / e.path().filename(), ec);
    if (ec) return false;
  }
  return !ec;
}

}  // namespace apps

#endif  // NUVADRI_APPS_SCRATCH_FOLDER_H_
