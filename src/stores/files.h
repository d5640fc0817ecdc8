// The application's files: their literal names and how each is found.
//
// The programs spell file names as Windows paths: the program folder, a
// backslash and a literal name ("\Penduduk.mdb"), or a bare name that
// resolves against the current directory ("setting.mdb"). Names are matched
// without regard to letter case, so "\settatik.mdb" and "\Settatik.mdb"
// reach one file whatever case the file is stored in.

#ifndef NUVADRI_STORES_FILES_H_
#define NUVADRI_STORES_FILES_H_

#include <string>
#include <string_view>

namespace stores {

// Literal names, as the programs spell them.
inline constexpr std::string_view kPenduduk = "\\Penduduk.mdb";
inline constexpr std::string_view kPendpid = "\\Pendpid.mdb";
inline constexpr std::string_view kHiddenBackup =
    "C:\\WINDOWS\\Installer\\{30121976-29031976-20051978-02082000-21022007}\\Gromvale.dll";
inline constexpr std::string_view kSettatikLower = "\\settatik.mdb";
inline constexpr std::string_view kSettatik = "\\Settatik.mdb";
inline constexpr std::string_view kSettingLower = "\\setting.mdb";
inline constexpr std::string_view kSetting = "\\Setting.mdb";
inline constexpr std::string_view kSettingBare = "setting.mdb";
inline constexpr std::string_view kSarokim = "\\Sarokim.dll";
inline constexpr std::string_view kKanterulTest = "\\kanterul.dll";
inline constexpr std::string_view kKanterul = "Kanterul.dll";  // opened as folder + "\" + this
inline constexpr std::string_view kMorunda = "\\Morunda.dll";
inline constexpr std::string_view kTovalek = "\\Tovalek.exe";
inline constexpr std::string_view kPelindra = "\\Pelindra.exe";

// The path of folder + literal (a literal starting with a backslash, or a
// bare name, which is then joined with one separator). When the folder holds
// a file whose name equals the literal's name without regard to case, that
// file's own spelling is used; otherwise the literal's spelling, so the path
// can name a file still to be made.
std::string InFolder(const std::string& folder, std::string_view literal);

// A bare name resolved against the current directory, without regard to case.
std::string Bare(std::string_view name);

}  // namespace stores

#endif  // NUVADRI_STORES_FILES_H_
