// The review program's message texts.

#ifndef NUVADRI_REVIEW_MESSAGES_H_
#define NUVADRI_REVIEW_MESSAGES_H_

#include <string_view>

namespace review::messages {

// Closing with records still to review.
inline constexpr std::string_view kWarningText =
    "Data yang tidak dirubah bisa mempengaruhi pada lapor bulan, sebaiknya rubah semua dahulu";
inline constexpr std::string_view kWarningTitle = "Peringatan";

// The commit needs the four levels of the new address; without them it
// would store a mover record for a person who stays in the queue.
inline constexpr std::string_view kAddressIncomplete =
    "Propinsi, Kabupaten, Kecamatan dan Desa yang dituju harus diisi dahulu";

// A database the window needs cannot be opened or written. Followed by the
// file name and the engine's error number and description.
inline constexpr std::string_view kCannotOpen = "File tidak dapat dibuka: ";
inline constexpr std::string_view kCannotSave = "Data tidak dapat disimpan ke ";
// A list source of the address pickers cannot be read. Followed by the
// table name.
inline constexpr std::string_view kListUnreadable = "Daftar tidak dapat dibaca dari setting.mdb: ";
// The mover database is not in the program folder and could not be put
// back from its hidden backup: what is missing and where it was looked for.
// Followed by the program folder, kBackupMissing or kBackupNotCopied, and
// the backup's path.
inline constexpr std::string_view kMoverMissing = "File Pendpid.mdb tidak ada di folder program ";
inline constexpr std::string_view kBackupMissing =
    ".\nCadangannya juga tidak ditemukan. Cadangan dicari di: ";
inline constexpr std::string_view kBackupNotCopied =
    ".\nCadangannya ada tetapi tidak dapat disalin ke folder program. Cadangan: ";
// A failed commit left a mover record that could not be taken back.
// Followed by the register number.
inline constexpr std::string_view kMoverMayRemain =
    "Data pindah yang belum lengkap mungkin tertinggal di Pendpid.mdb untuk No. Induk ";
// The queue could not be read, so the review cannot be finished: the program
// ends without starting the updater.
inline constexpr std::string_view kQueueUnread =
    "Data pendatang tidak dapat dibaca dari Penduduk.mdb, sehingga pemeriksaan belum selesai.\n"
    "Program pembaruan tidak dijalankan.";
// The updater exists but would not start.
inline constexpr std::string_view kUpdaterDidNotStart =
    "Program pembaruan tidak dapat dijalankan: ";

}  // namespace review::messages

#endif  // NUVADRI_REVIEW_MESSAGES_H_
