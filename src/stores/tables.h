// Tables and field positions the programs use. Fields are addressed by
// 0-based position only; no field name is ever used.

#ifndef NUVADRI_STORES_TABLES_H_
#define NUVADRI_STORES_TABLES_H_

#include <array>
#include <string_view>

namespace stores {

// Pendatang of Penduduk.mdb: the population's newcomer records (70 fields).
// The programs read the register number, identity, name, date and origin
// address and write the move classification; the sample village fills the
// others named here too.
namespace penduduk {
inline constexpr std::string_view kTable = "Pendatang";
inline constexpr int kFieldCount = 70;
inline constexpr int kNoInduk = 1;  // register number
inline constexpr int kNoKtp = 2;    // identity-card number
inline constexpr int kNoKk = 3;     // family-card number
inline constexpr int kNama = 5;     // name
inline constexpr int kKelamin = 6;  // "L" or "P"
inline constexpr int kTempatLahir = 7;
inline constexpr int kTglLahir = 8;
inline constexpr int kAgama = 9;
inline constexpr int kPendidikan = 10;
inline constexpr int kPekerjaan = 11;
inline constexpr int kStatusKawin = 12;
inline constexpr int kHubungan = 13;
inline constexpr int kKewarganegaraan = 14;
inline constexpr int kGolDarah = 15;
// The origin address.
inline constexpr int kAsalJalan = 16;
inline constexpr int kAsalRt = 17;
inline constexpr int kAsalRw = 18;
inline constexpr int kAsalDesa = 20;
inline constexpr int kAsalKecamatan = 21;
inline constexpr int kAsalKabupaten = 22;
inline constexpr int kAsalPropinsi = 23;
inline constexpr int kAsalKodePos = 24;
inline constexpr int kNamaAyah = 25;
inline constexpr int kNamaIbu = 26;
inline constexpr int kUmur = 28;
inline constexpr int kAnakKe = 29;
inline constexpr int kPenghasilan = 31;
inline constexpr int kSuku = 32;
inline constexpr int kAsalNegara = 35;
inline constexpr int kAkseptor = 37;
inline constexpr int kTinggi = 38;
inline constexpr int kBerat = 39;
// The move's letter and the arrival.
inline constexpr int kNoSuratPindah = 42;
inline constexpr int kTglSuratPindah = 43;
inline constexpr int kAlasanPindah = 44;
inline constexpr int kJenisKepindahan = 45;
inline constexpr int kStatusKk = 46;
inline constexpr int kPengikut = 47;
inline constexpr int kPetugas = 48;
inline constexpr int kTanggal = 51;  // the record's date (TglDatang)
inline constexpr int kNoRegDatang = 52;
// The address in the village.
inline constexpr int kDusun = 53;
inline constexpr int kRt = 54;
inline constexpr int kRw = 55;
inline constexpr int kJalan = 56;
inline constexpr int kKodePos = 57;
inline constexpr int kStatusTinggal = 58;
inline constexpr int kAlamatAsal = 59;  // origin address
// The monthly report and the record's upkeep.
inline constexpr int kLapor = 60;
inline constexpr int kBulanLapor = 61;
inline constexpr int kOperator = 62;
inline constexpr int kTglEntri = 63;
inline constexpr int kKlasPindah = 64;  // move classification code
inline constexpr int kVersi = 67;
inline constexpr int kSinkron = 68;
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
