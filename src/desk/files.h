// File services shared by the production and the scripted desk.
//
// Paths are native paths of this system (UTF-8 on POSIX); only
// MapWindowsPath takes a Windows spelling.

#ifndef NUVADRI_DESK_FILES_H_
#define NUVADRI_DESK_FILES_H_

#include <filesystem>
#include <string>
#include <string_view>

namespace desk {

// True when path names something that is not a folder (a file, or a link to
// one).
bool FileExistsOnDisk(const std::string& path);

// Copies through a temporary file beside the target and renames it into
// place, so an interrupted copy never leaves a half-written target. The
// copy's bytes reach the disk before the rename. False when from is not a
// readable file or to cannot be written; to is then as it was before (or
// still absent) and no temporary file is left behind.
bool CopyFileOnDisk(const std::string& from, const std::string& to);

// Deletes the file at path. False when there was none, when path is a folder
// or when the system refuses.
bool DeleteFileOnDisk(const std::string& path);

// "C:\A\B.dll" below root: root/A/B.dll (drive letter dropped, backslashes
// turned into separators). Each part of the path is matched without regard
// to letter case against what lies below root already ("C:\WINDOWS" finds a
// folder "windows"); parts not found keep their spelling. "." and ".." are
// resolved as Windows does, so the result never lies outside root. On
// Windows the path is returned as it is.
std::string MapWindowsPath(const std::string& root, const std::string& windows_path);

// The folder that stands for drive C: on a system that has none: the
// environment variable NUVADRI_DRIVE_C when set and not empty, else
// $HOME/.nuvadri/drive_c (the current directory's drive_c without HOME).
// On Windows: "C:\".
std::string DriveCRoot();

// The entry of folder whose name equals name without regard to letter case
// (ASCII letters only): name itself when that exists, else the first other
// spelling found, else name. Returns the bare entry name, not a path.
std::string MatchNameInFolder(const std::string& folder, std::string_view name);

// Conversions between the UTF-8 strings the programs pass around and
// std::filesystem paths (wide on Windows).
std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

}  // namespace desk

#endif  // NUVADRI_DESK_FILES_H_
