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
// The updater exists but would not start.
inline constexpr std::string_view kUpdaterDidNotStart =
    "Program pembaruan tidak dapat dijalankan: ";

}  // namespace review::messages

#endif  // NUVADRI_REVIEW_MESSAGES_H_
