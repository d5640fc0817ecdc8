// Tables and field positions the programs use. Fields are addressed by
// 0-based position only; no field name is ever used.

#ifndef NUVADRI_STORES_TABLES_H_
#define NUVADRI_STORES_TABLES_H_

#include <array>
#include <string_view>

namespace stores {

// Pendatang of Penduduk.mdb: the population's newcomer records.
namespace penduduk {
inline constexpr std::string_view kTable = "Pendatang";
inline constexpr int kNoInduk = 1;      // register number
inline constexpr int kNoKtp = 2;        // identity-card number
inline constexpr int kNama = 5;         // name
inline constexpr int kTanggal = 51;     // the record's date
inline constexpr int kAlamatAsal = 59;  // origin address
inline constexpr int kKlasPindah = 64;  // move classification code
}  // namespace penduduk

// Pendatang of Pendpid.mdb: one record per reviewed newcomer.
namespace pendpid {
inline constexpr std::string_view kTable = "Pendatang";
inline constexpr int kNoIndukAsal = 0;
inline constexpr int kNoInduk = 1;
inline constexpr int kNoKtp = 2;
inline constexpr int kNama = 5;
inline constexpr int kJalan = 16;
inline constexpr int kRt = 17;
inline constexpr int kRw = 18;
inline constexpr int kDukuh = 19;
inline constexpr int kDesa = 20;
inline constexpr int kKecamatan = 21;
inline constexpr int kKabupaten = 22;
inline constexpr int kPropinsi = 23;
inline constexpr int kKodePos = 24;
inline constexpr int kNegara = 35;
inline constexpr int kKlasPindah = 64;
}  // namespace pendpid

// Setingan of setting.mdb: the village's own location, first record.
namespace setingan {
inline constexpr std::string_view kTable = "Setingan";
inline constexpr int kDesa = 1;
inline constexpr int kKecamatan = 2;
inline constexpr int kKabupaten = 3;
inline constexpr int kPropinsi = 4;
}  // namespace setingan

// Region reference tables.
namespace propinsi {
inline constexpr std::string_view kTable = "Propinsi";
inline constexpr int kNama = 1;
}  // namespace propinsi
namespace kabupaten {
inline constexpr std::string_view kTable = "Kabupaten";
inline constexpr int kNoProp = 1;  // 1-based place of its province in Propinsi
inline constexpr int kNama = 2;
}  // namespace kabupaten
namespace kecamatan {
inline constexpr std::string_view kTable = "Kecamatan";
inline constexpr int kKabupaten = 0;  // begins with the regency's name
inline constexpr int kNama = 1;
}  // namespace kecamatan
namespace desa {
inline constexpr std::string_view kTable = "Desa";
inline constexpr int kNama = 1;
inline constexpr int kKecamatan = 2;
}  // namespace desa
namespace dukuh {
inline constexpr std::string_view kTable = "Dukuh";
inline constexpr int kNama = 1;
inline constexpr int kDesa = 2;
}  // namespace dukuh

// The terminology database's tables.
namespace istilah {
inline constexpr std::string_view kRecordTable = "IsdlmDesa";  // fields 0..14
inline constexpr std::string_view kDesTable = "Isdes";         // field 0
inline constexpr std::string_view kDusTable = "Isdus";         // field 0
inline constexpr int kWordCount = 15;
}  // namespace istilah

// The reference-table refresh: source and target share the table name.
enum class Target { kSettatikDb, kSettingDb };
struct RefreshTable {
  std::string_view table;
  Target target;
  int copied;  // positions 0 .. copied-1 are copied
};
inline constexpr std::array<RefreshTable, 6> kRefreshTables = {{
    {"Propinsi", Target::kSettatikDb, 2},
    {"Kabupaten", Target::kSettingDb, 5},
    {"Kecamatan", Target::kSettingDb, 2},
    {"Desa", Target::kSettingDb, 3},
    {"Suku", Target::kSettingDb, 3},
    {"Pekerjaan", Target::kSettingDb, 3},
}};

}  // namespace stores

#endif  // NUVADRI_STORES_TABLES_H_
