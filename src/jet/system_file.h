// The system's file calls under the page files (page_file.h): the same few
// calls on every system, one file of them per system (page_file_posix.cc,
// page_file_win32.cc), chosen by the build. Paths are UTF-8 on every system.
// A file is named by a std::intptr_t: a descriptor on POSIX, a HANDLE on
// Windows.

#ifndef NUVADRI_JET_SYSTEM_FILE_H_
#define NUVADRI_JET_SYSTEM_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "jet/status.h"

namespace jet {

// The byte the write lock is taken on: past any page a row pointer can name.
inline constexpr uint64_t kWriteLockByte = uint64_t{1} << 40;
// How long a wait for a file or a lock sleeps between tries.
inline constexpr int kRetryMillis = 5;
void PauseBeforeRetry();  // (page_file.cc)

// Opens the existing file at path for reading (and writing unless
// read_only): kFileNotFound when there is none, kFileInUse when it is opened
// for writing while another program has it open, kCannotOpen otherwise.
Status OpenNative(const std::string& path, bool read_only, std::intptr_t* file);
void CloseNative(std::intptr_t file);
bool SizeOf(std::intptr_t file, uint64_t* size);
// Bytes read (fewer at the end of the file), or -1 on an error.
int64_t ReadAt(std::intptr_t file, uint8_t* buf, size_t size, uint64_t offset);
bool WriteAt(std::intptr_t file, const uint8_t* buf, size_t size, uint64_t offset);
bool SyncNative(std::intptr_t file);

// A new file at path for writing (replacing one there), and the calls that
// put it in place.
Status CreateNative(const std::string& path, std::intptr_t* file);
bool ExistsNative(const std::string& path);
// Replaces to with from.
bool RenameNative(const std::string& from, const std::string& to);
void RemoveNative(const std::string& path);

// The write lock on kWriteLockByte, tried once.
enum class LockTry { kTaken, kBusy, kUnsupported };
LockTry TryLock(std::intptr_t file);
void UnlockNative(std::intptr_t file);

}  // namespace jet

#endif  // NUVADRI_JET_SYSTEM_FILE_H_
