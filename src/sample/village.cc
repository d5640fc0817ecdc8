/*
 * Builds a repeatable sample village on disk: a population database of drawn residents, an empty
 * mover database, settings and terminology databases holding the installed (older) region lists,
 * and a reference source holding the newer lists and longer lookup tables. One region tree feeds
 * both lists: BuildRegionTables keeps or drops the entries marked newer, and the same walk yields
 * the place numbers and codes the tables link by. Residents come from a Dice with a fixed seed.
 * Their kinds are placed first, then each row is filled by the Write helpers in a fixed order, so
 * the same today always gives the same rows. Each database is created and its tables written in
 * the listed order, stopping at the first failure.
 */
#include "sample/village.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string_view>
#include <system_error>

#include "desk/files.h"
#include "jet/create.h"
#include "jet/value.h"
#include "stores/files.h"
#include "stores/tables.h"

namespace sample {
namespace {

using jet::ColumnSpec;
using jet::ColumnType;
using jet::IndexSpec;
using jet::TableSpec;
using jet::Value;
using Rows = std::vector<std::vector<Value>>;

// ------------------------------------------------------------ regions
//
// One tree holds both lists: the installed (older) one and the reference
// source's newer one, which adds what is marked `newer`. Codes follow the
// national pattern: province 2 digits, regency 4, village 10 (regency,
// district 3, village 3).

struct VillageDef {
  const char* name;
  // Marks entries only the reference list has; when the installed list is built, such an entry is
  // dropped with everything below it.
  bool newer = false;
  // Each hamlet becomes one Dukuh row in both lists; a village listing none adds no rows.
  std::vector<const char*> hamlets = {};
};
struct DistrictDef {
  const char* name;
  bool newer = false;
  std::vector<VillageDef> villages = {};
};
struct RegencyDef {
  const char* code;
  const char* name;
  const char* capital;
  bool newer = false;
  std::vector<DistrictDef> districts = {};
};
struct ProvinceDef {
  const char* code;
  const char* name;
  bool newer = false;
  std::vector<RegencyDef> regencies = {};
};

// Built once, on the first call. The order of provinces, regencies, districts and villages fixes
// the province places and village codes that BuildRegionTables derives, so inserting an entry
// shifts the numbers of those after it.
const std::vector<ProvinceDef>& Regions() {
  static const std::vector<ProvinceDef> regions = {
      {"32",
       "JAWA BARAT",
       false,
       {{"3201",
         "KABUPATEN SUKAWANGI",
         "SUKAWANGI",
         false,
         {{"CIPARAY", false, {{"CIPARAY"}, {"SINDANGLAYA"}, {"MEKARSARI"}}},
          {"CIBENDA", false, {{"CIBENDA"}, {"SUKARAME"}, {"GIRIMULYA"}}}}},
        {"3271",
         "KOTA PASIRLUHUR",
         "PASIRLUHUR",
         false,
         {{"PASIRLUHUR TENGAH", false, {{"BABAKAN"}, {"CIGADUNG"}, {"SUKALUYU"}}}}}}},
      {"33",
       "JAWA TENGAH",
       false,
       {{"3301",
         "KABUPATEN KARANGSARI",
         "KARANGSARI",
         false,
         {{"SIDOMULYO",
           false,
           {{"SUKAMAJU",
             false,
             {"DUKUH KRAJAN", "DUKUH NGASEM", "DUKUH TEGALREJO", "DUKUH SENDANG"}},
            {"SIDOREJO", false, {"DUKUH GADING", "DUKUH WATES"}},
            {"KARANGANYAR", false, {"DUKUH JATIREJO"}},
            {"TEGALSARI"},
            {"SUKAMAKMUR", true}}},
          {"KALIJATI", false, {{"KALIJATI"}, {"PAGERWOJO"}, {"BANJARSARI"}}},
          {"NGEMPLAK", false, {{"NGEMPLAK"}, {"WONOSARI"}, {"SUMBERAGUNG"}}},
          {"GEMAWANG", true, {{"GEMAWANG", true}, {"LEDOKSARI", true}}}}},
        {"3302",
         "KABUPATEN WONOREJO",
         "WONOREJO",
         false,
         {{"PRAMBANAN WETAN", false, {{"KEBONDALEM"}, {"SUMBERHARJO"}, {"TAJI"}}},
          {"JATINOM", false, {{"JATINOM"}, {"BONYOKAN"}, {"KRAJAN KIDUL"}}}}},
        {"3371",
         "KOTA SELOPURO",
         "SELOPURO",
         false,
         {{"SELOPURO UTARA", false, {{"KAUMAN"}, {"PANDEAN"}, {"KEPATIHAN"}}},
          {"SELOPURO SELATAN", false, {{"GEBANG"}, {"JAGALAN"}, {"MARGOREJO"}}}}}}},
      {"34",
       "DI YOGYAKARTA",
       false,
       {{"3401",
         "KABUPATEN GUNUNGSEWU",
         "WONOSARI KIDUL",
         false,
         {{"PLAYEN", false, {{"PLAYEN"}, {"BANARAN"}, {"NGAWIS"}}},
          {"SEMIN", false, {{"SEMIN"}, {"CANDIREJO"}, {"KALITEKUK"}}}}}}},
      {"35",
       "JAWA TIMUR",
       false,
       {{"3501",
         "KABUPATEN PANDANWANGI",
         "PANDANWANGI",
         false,
         {{"TEMPUREJO", false, {{"TEMPUREJO"}, {"SUMBERJATI"}, {"KRAJAN"}}},
          {"GLAGAH", false, {{"GLAGAH"}, {"KALIBARU"}, {"OLEHSARI"}}}}},
        {"3571",
         "KOTA KALIMAS",
         "KALIMAS",
         false,
         {{"KALIMAS BARAT", false, {{"DUKUHAN"}, {"PETEMON"}, {"SAWAHAN"}}}}},
        {"3502",
         "KABUPATEN SUMBERWARAS",
         "SUMBERWARAS",
         true,
         {{"WARASREJO", true, {{"WARASREJO", true}, {"SUMBERPUCUNG", true}}}}}}},
      {"51",
       "BALI",
       true,
       {{"5101",
         "KABUPATEN TAMANSARI",
         "TAMANSARI",
         true,
         {{"SUKASADA", true, {{"SUKASADA", true}, {"PANJI", true}, {"TEGALLINGGAH", true}}}}},
        {"5102",
         "KABUPATEN BUKITSARI",
         "BUKITSARI",
         true,
         {{"UBUDAN", true, {{"PELIATAN", true}, {"MAS", true}}}}}}},
  };
  return regions;
}

// Zero-pads value to at least width digits through "%0*d": Digits(7, 3) gives "007". A wider value
// is not cut: Digits(1234, 3) gives "1234". The 16-byte buffer holds any int.
std::string Digits(int value, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, value);
  return buf;
}

Value Text(std::string_view s) { return Value::Text(std::string(s)); }

// The region tables of one list: installed (newer == false) or reference.
struct RegionTables {
  // Each row holds its values in the column order of the matching spec (PropinsiSpec,
  // KabupatenSpec and so on, or dukuh_spec).
  Rows propinsi, kabupaten, kecamatan, desa, dukuh;
};

RegionTables BuildRegionTables(bool with_newer) {
  RegionTables t;
  // Counts only the provinces kept, so it is the 1-based position of the province in the Propinsi
  // table being built. Regencies store it as text in NoProp, and the regency test of the review
  // compares that number with the chosen position + 1.
  int province_place = 0;
  for (const ProvinceDef& p : Regions()) {
    if (p.newer && !with_newer) continue;
    ++province_place;
    t.propinsi.push_back({Text(p.code), Text(p.name)});
    // Only the reference spec has the third Catatan column. It reads "baru" for a newer entry and
    // Null otherwise.
    if (with_newer) t.propinsi.back().push_back(p.newer ? Text("baru") : Value());
    for (const RegencyDef& r : p.regencies) {
      if (r.newer && !with_newer) continue;
      // Row order is code, province place, name, capital, and a Null Keterangan.
      t.kabupaten.push_back({Text(r.code), Text(std::to_string(province_place)), Text(r.name),
                             Text(r.capital), Value()});
      if (with_newer) t.kabupaten.back().push_back(r.newer ? Text("baru") : Value());
      // Loops go by index and still count newer entries they skip. A district or village therefore
      // keeps the same code in both lists, and installed codes do not move when newer entries are
      // added.
      for (size_t d = 0; d < r.districts.size(); ++d) {
        const DistrictDef& district = r.districts[d];
        if (district.newer && !with_newer) continue;
        // Stores the regency's full name as the district's group; the review's district test
        // matches this field by prefix against the chosen regency.
        t.kecamatan.push_back({Text(r.name), Text(district.name), Value()});
        for (size_t v = 0; v < district.villages.size(); ++v) {
          const VillageDef& village = district.villages[v];
          if (village.newer && !with_newer) continue;
          // The code is the regency code, then (district position × 10) in three digits, then the
          // village position in three digits. For SUKAMAKMUR, the fifth village of the first
          // district of 3301, this gives "3301" + "010" + "005" = "3301010005".
          const std::string code = std::string(r.code) + Digits(static_cast<int>(d + 1) * 10, 3) +
                                   Digits(static_cast<int>(v + 1), 3);
          t.desa.push_back({Text(code), Text(village.name), Text(district.name), Value()});
          for (const char* hamlet : village.hamlets) {
            // The first value stays Null for the autonumber ID of dukuh_spec; the last is the
            // village name that the hamlet test compares against.
            t.dukuh.push_back({Value(), Text(hamlet), Text(village.name)});
          }
        }
      }
    }
  }
  return t;
}

// Every installed place, for origins of residents.
std::vector<Place> AllInstalledPlaces() {
  // Skips newer entries at every level and keeps tree order. The order matters because Dice::Pick
  // indexes into this list, so adding an installed village changes which origins residents draw.
  std::vector<Place> places;
  for (const ProvinceDef& p : Regions()) {
    if (p.newer) continue;
    for (const RegencyDef& r : p.regencies) {
      if (r.newer) continue;
      for (const DistrictDef& d : r.districts) {
        if (d.newer) continue;
        for (const VillageDef& v : d.villages) {
          if (!v.newer) places.push_back({p.name, r.name, d.name, v.name});
        }
      }
    }
  }
  return places;
}

// ------------------------------------------------------------ tables

ColumnSpec Col(const char* name, ColumnType type, int length = 0) {
  ColumnSpec c;
  c.name = name;
  c.type = type;
  c.length = length;
  // Text and memo columns accept zero-length text unless a spec turns this off. The mover table
  // does so below, and FillNewRecord reads the flag to leave empty texts out.
  c.allow_zero_length = type == ColumnType::kText || type == ColumnType::kMemo;
  return c;
}

// A long column flagged as autonumber; given rows put Null in its place.
ColumnSpec AutoNumber(const char* name) {
  ColumnSpec c = Col(name, ColumnType::kLong);
  c.auto_number = true;
  return c;
}

// One index named "PrimaryKey" over the given column.
IndexSpec PrimaryKey(const char* column) {
  return IndexSpec{"PrimaryKey", {{column}}, true, true, false};
}
// An index named after its single column, with all three flags false.
IndexSpec Index(const char* column) { return IndexSpec{column, {{column}}, false, false, false}; }

std::vector<ColumnSpec> TextColumns(std::vector<std::pair<const char*, int>> columns) {
  // Text columns of the given lengths, in the order of the pairs.
  std::vector<ColumnSpec> out;
  for (auto [name, length] : columns) out.push_back(Col(name, ColumnType::kText, length));
  return out;
}

// The 70 columns of Pendatang. The mover database names the address columns
// for the destination instead of the origin, and its first column holds the
// register number of origin instead of an autonumber.
std::vector<ColumnSpec> PendatangColumns(bool mover) {
  using T = ColumnType;
  // Both address lists share address_length and occupy positions 16 to 24, so the population and
  // mover layouts differ only in names, not in positions or lengths.
  const char* asal[] = {"AsalJalan",     "AsalRT",        "AsalRW",       "AsalDukuh",  "AsalDesa",
                        "AsalKecamatan", "AsalKabupaten", "AsalPropinsi", "AsalKodePos"};
  const char* tujuan[] = {"TujuanJalan",     "TujuanRT",       "TujuanRW",
                          "TujuanDukuh",     "TujuanDesa",     "TujuanKecamatan",
                          "TujuanKabupaten", "TujuanPropinsi", "TujuanKodePos"};
  const char** address = mover ? tujuan : asal;
  const int address_length[] = {100, 3, 3, 50, 50, 50, 60, 50, 5};
  std::vector<ColumnSpec> c;
  // Position 0 is the one column whose type differs between the layouts: a 20-character text
  // holding the register number of origin for movers, and an autonumber for the population. Every
  // later position is the same in both.
  c.push_back(mover ? Col("NoIndukAsal", T::kText, 20) : AutoNumber("NoUrut"));
  for (auto& t : TextColumns({{"NoInduk", 20},
                              {"NoKTP", 25},
                              {"NoKK", 25},
                              {"Gelar", 20},
                              {"Nama", 60},
                              {"Kelamin", 1},
                              {"TempatLahir", 50}})) {
    c.push_back(t);
  }
  c.push_back(Col("TglLahir", T::kDateTime));
  for (auto& t : TextColumns({{"Agama", 20},
                              {"Pendidikan", 30},
                              {"Pekerjaan", 50},
                              {"StatusKawin", 20},
                              {"Hubungan", 30},
                              {"Kewarganegaraan", 10},
                              {"GolDarah", 3}})) {
    c.push_back(t);
  }
  // Positions 16 to 24 are the nine address columns.
  for (int i = 0; i < 9; ++i) c.push_back(Col(address[i], T::kText, address_length[i]));
  for (auto& t : TextColumns({{"NamaAyah", 60}, {"NamaIbu", 60}, {"NoAkta", 30}})) c.push_back(t);
  c.push_back(Col("Umur", T::kInt));
  c.push_back(Col("AnakKe", T::kByte));
  c.push_back(Col("Cacat", T::kText, 30));
  c.push_back(Col("Penghasilan", T::kMoney));
  c.push_back(Col("Suku", T::kText, 30));
  c.push_back(Col("NoPaspor", T::kText, 20));
  c.push_back(Col("TglPaspor", T::kDateTime));
  c.push_back(Col(mover ? "TujuanNegara" : "AsalNegara", T::kText, 50));
  c.push_back(Col("NoKitas", T::kText, 20));
  c.push_back(Col("Akseptor", T::kBool));
  c.push_back(Col("Tinggi", T::kDouble));
  c.push_back(Col("Berat", T::kDouble));
  for (auto& t : TextColumns({{"NoTelp", 20}, {"Email", 60}, {"NoSuratPindah", 30}})) {
    c.push_back(t);
  }
  c.push_back(Col("TglSuratPindah", T::kDateTime));
  for (auto& t : TextColumns({{"AlasanPindah", 100}, {"JenisKepindahan", 30}, {"StatusKK", 30}})) {
    c.push_back(t);
  }
  c.push_back(Col("Pengikut", T::kInt));
  c.push_back(Col("Petugas", T::kText, 50));
  c.push_back(Col("Keterangan", T::kMemo));
  c.push_back(Col("JamDatang", T::kDateTime));
  c.push_back(Col("TglDatang", T::kDateTime));
  for (auto& t : TextColumns({{"NoRegDatang", 20},
                              {"Dusun", 50},
                              {"RT", 3},
                              {"RW", 3},
                              {"Jalan", 100},
                              {"KodePos", 5},
                              {"StatusTinggal", 30},
                              {"AlamatAsal", 255}})) {
    c.push_back(t);
  }
  c.push_back(Col("Lapor", T::kBool));
  c.push_back(Col("BulanLapor", T::kText, 7));
  c.push_back(Col("Operator", T::kText, 30));
  c.push_back(Col("TglEntri", T::kDateTime));
  // Counting from 0, KlasPindah sits at position 64, the classification the review writes.
  // TglDatang sits at 51 and NoInduk at 1.
  c.push_back(Col("KlasPindah", T::kText, 1));
  c.push_back(Col("Catatan", T::kText, 100));
  c.push_back(Col("Foto", T::kOle));
  c.push_back(Col("Versi", T::kLong));
  c.push_back(Col("Sinkron", T::kBool));
  c.push_back(Col("Lain", T::kMemo));
  if (mover) {
    // As tables made through the data-access interface: the text columns the
    // commit writes refuse zero-length text.
    for (int p : {0, 1, 2, 5, 16, 17, 18, 19, 20, 21, 22, 23, 24, 35, 64}) {
      c[p].allow_zero_length = false;
    }
  }
  return c;
}

TableSpec PendatangSpec(bool mover) {
  // The population table is keyed on its autonumber. The mover table has no primary key, since one
  // register number may appear in several mover records. Both are indexed on NoInduk for the
  // register lookups.
  TableSpec spec{"Pendatang", PendatangColumns(mover), {}};
  if (!mover) spec.indexes.push_back(PrimaryKey("NoUrut"));
  spec.indexes.push_back(Index("NoInduk"));
  return spec;
}

TableSpec PropinsiSpec(bool reference) {
  TableSpec spec{
      "Propinsi", TextColumns({{"KodeProp", 2}, {"NamaProp", 50}}), {PrimaryKey("KodeProp")}};
  // The third column receives the "baru"/Null value that BuildRegionTables adds when it includes
  // newer entries.
  if (reference) spec.columns.push_back(Col("Catatan", ColumnType::kText, 50));
  return spec;
}

TableSpec KabupatenSpec(bool reference) {
  TableSpec spec{
      "Kabupaten",
      TextColumns(
          {{"KodeKab", 4}, {"NoProp", 3}, {"NamaKab", 60}, {"Ibukota", 50}, {"Keterangan", 50}}),
      {PrimaryKey("KodeKab")}};
  // Six columns for the reference source, matching the six-value rows built with newer entries.
  // The installed table keeps five columns and is indexed on NoProp for the regency list.
  if (reference) {
    spec.columns.push_back(Col("Catatan", ColumnType::kText, 50));
  } else {
    spec.indexes.push_back(Index("NoProp"));
  }
  return spec;
}

TableSpec KecamatanSpec(bool reference) {
  TableSpec spec{
      "Kecamatan", TextColumns({{"Kabupaten", 80}, {"NamaKec", 60}, {"Catatan", 50}}), {}};
  // Both variants have three columns; the third takes the Null each district row ends with.
  if (!reference) spec.indexes.push_back(Index("Kabupaten"));
  return spec;
}

TableSpec DesaSpec(bool reference) {
  TableSpec spec{
      "Desa",
      TextColumns({{"KodeDesa", 10}, {"NamaDesa", 60}, {"NamaKec", 60}, {"Catatan", 50}}),
      {}};
  // Only the installed Desa is keyed (unique) on KodeDesa; the reference table has a plain index
  // on it.
  if (reference) {
    spec.indexes.push_back(Index("KodeDesa"));
  } else {
    spec.indexes.push_back(PrimaryKey("KodeDesa"));
    spec.indexes.push_back(Index("NamaKec"));
  }
  return spec;
}

TableSpec ListSpec(const char* table, const char* name_column, const char* group_column) {
  // Kode has length 5, which holds the "S0001" and "P001" codes the rows below use.
  return TableSpec{table,
                   TextColumns({{"Kode", 5}, {name_column, 60}, {group_column, 60}}),
                   {PrimaryKey("Kode")}};
}

// Ethnic groups and occupations; the reference source knows more of both.
Rows SukuRows(bool reference) {
  static const std::pair<const char*, const char*> suku[] = {{"JAWA", "JAWA TENGAH"},
                                                             {"SUNDA", "JAWA BARAT"},
                                                             {"MADURA", "JAWA TIMUR"},
                                                             {"BETAWI", "DKI JAKARTA"},
                                                             {"MINANG", "SUMATERA BARAT"},
                                                             {"BATAK", "SUMATERA UTARA"},
                                                             {"BALI", "BALI"},
                                                             {"BUGIS", "SULAWESI SELATAN"},
                                                             {"BANJAR", "KALIMANTAN SELATAN"},
                                                             {"SASAK", "NUSA TENGGARA BARAT"}};
  Rows rows;
  // The installed list holds the first six groups and the reference list all ten; the rows share
  // codes, so the installed ones keep their codes in both.
  const int n = reference ? 10 : 6;
  for (int i = 0; i < n; ++i) {
    // Codes run from "S0001" by position: the seventh group, BALI, is "S0007" in the reference
    // list only.
    rows.push_back({Text("S" + Digits(i + 1, 4)), Text(suku[i].first), Text(suku[i].second)});
  }
  return rows;
}

const char* const kOccupations[][2] = {
    {"BELUM/TIDAK BEKERJA", "TIDAK BEKERJA"},
    {"MENGURUS RUMAH TANGGA", "TIDAK BEKERJA"},
    {"PELAJAR/MAHASISWA", "TIDAK BEKERJA"},
    {"PETANI/PEKEBUN", "PERTANIAN"},
    {"PEDAGANG", "PERDAGANGAN"},
    {"KARYAWAN SWASTA", "SWASTA"},
    {"GURU", "PENDIDIKAN"},
    {"WIRASWASTA", "SWASTA"},
    {"BURUH HARIAN LEPAS", "SWASTA"},
    {"PERANGKAT DESA", "PEMERINTAHAN"},
    {"PERAWAT", "KESEHATAN"},
    {"SOPIR", "TRANSPORTASI"},
};
// The first eight occupations form the installed list and the reference list has all twelve.
// WritePerson draws only below this count, so every resident's occupation is on the installed
// list.
constexpr int kInstalledOccupations = 8;

Rows PekerjaanRows(bool reference) {
  Rows rows;
  // std::size of the outer array counts rows, giving 12.
  const int n = reference ? static_cast<int>(std::size(kOccupations)) : kInstalledOccupations;
  for (int i = 0; i < n; ++i) {
    rows.push_back(
        {Text("P" + Digits(i + 1, 3)), Text(kOccupations[i][0]), Text(kOccupations[i][1])});
  }
  return rows;
}

// ------------------------------------------------------------ residents

// A small deterministic source of choices (mt19937's sequence is fixed by
// the standard; the distributions are not, so none is used).
class Dice {
 public:
  // The seed fixes the whole sequence of draws; the same seed and the same order of calls give the
  // same values.
  explicit Dice(uint32_t seed) : engine_(seed) {}
  // Remainder of the engine's output, in [0, n). n must be above 0. Below(2) gives 0 or 1.
  int Below(int n) { return static_cast<int>(engine_() % static_cast<uint32_t>(n)); }
  template <typename T, size_t N>
  const T& Pick(const T (&items)[N]) {
    // Draws one element of a built-in array, counted by the template.
    return items[Below(static_cast<int>(N))];
  }
  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    // The vector must not be empty.
    return items[Below(static_cast<int>(items.size()))];
  }

 private:
  std::mt19937 engine_;
};

const char* const kMen[] = {"AGUS",  "BUDI",  "DWI",   "EKO",    "FAJAR",   "HADI",    "IRFAN",
                            "JOKO",  "ARIF",  "DENI",  "GILANG", "BAMBANG", "RIZKY",   "SLAMET",
                            "TEGUH", "WAHYU", "YUSUF", "KURNIA", "NUR",     "MUHAMMAD"};
const char* const kWomen[] = {"AYU",   "DEWI", "FITRI",   "INDAH", "LESTARI", "MAYA",  "NOVI",
                              "PUTRI", "SITI", "RATNA",   "SRI",   "TRI",     "WULAN", "YULI",
                              "ANISA", "DIAN", "KARTIKA", "RINA",  "UMI",     "ENDANG"};
const char* const kFamilies[] = {"SANTOSO", "WIBOWO",   "SAPUTRA", "PRATAMA", "HIDAYAT", "KUSUMA",
                                 "NUGROHO", "SETIAWAN", "RAHAYU",  "PURNOMO", "SUSANTO", "WIJAYA",
                                 "HARTONO", "SURYADI",  "LESMANA", "HARAHAP", "SIREGAR", "LUBIS"};
// Repeated entries weight the draw: ISLAM is picked about three times in six, and the same holds
// for the doubled entries in the tables below.
const char* const kReligions[] = {"ISLAM", "ISLAM", "ISLAM", "KRISTEN", "KATOLIK", "HINDU"};
const char* const kSchools[] = {"SD", "SLTP", "SLTA", "SLTA", "D3", "S1"};
const char* const kMarriage[] = {"BELUM KAWIN", "KAWIN", "KAWIN", "CERAI HIDUP"};
const char* const kRelations[] = {"KEPALA KELUARGA", "ISTRI", "ANAK", "ANAK", "FAMILI LAIN"};
const char* const kBlood[] = {"A", "B", "AB", "O", "O"};
const char* const kReasons[] = {"PEKERJAAN", "PENDIDIKAN", "KEAMANAN",
                                "KESEHATAN", "KELUARGA",   "PERUMAHAN"};

int DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian rule: a year divisible by 4 is leap unless divisible by 100, while years divisible
  // by 400 are leap again. month must be 1..12.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

// The month `back` months before today's, as year and month.
void MonthsBack(const desk::Date& today, int back, int* year, int* month) {
  // Counts months from year 0, steps back, and splits the count again. For year 10, month 2, back
  // 3: 120 + 1 − 3 = 118, giving year 9, month 11. A January step back of 1 lands on December of
  // the year before.
  int index = today.year * 12 + (today.month - 1) - back;
  *year = index / 12;
  *month = index % 12 + 1;
}

// What a resident's record holds beyond the region lists; kind says how the
// review program must see it.
enum class Kind { kSettled, kPending, kReviewedThisMonth, kPendingLastMonth };

// Move class of an origin as the review of that arrival gave it.
const char* ClassOf(const Place& from) {
  // Codes match the move classes of the review ("0" within the village up to "4" between
  // provinces) and compare names only, from the widest level down. "5" never comes from here;
  // WriteReport sets it for residents from abroad.
  if (from.province != kOwnProvince) return "4";
  if (from.regency != kOwnRegency) return "3";
  if (from.district != kOwnDistrict) return "2";
  return from.village == kOwnVillage ? "0" : "1";
}

std::vector<Kind> ResidentKinds(Dice& dice) {
  // Every resident starts settled. The draws then mark kPending pending, three reviewed this month
  // and two pending since last month, each on a slot still settled. A slot drawn twice is redrawn,
  // so kResidents must be at least kPending + 5 for the loop to finish.
  std::vector<Kind> kinds(kResidents, Kind::kSettled);
  auto place = [&](Kind kind, int count) {
    while (count > 0) {
      int at = dice.Below(kResidents);
      if (kinds[at] != Kind::kSettled) continue;
      kinds[at] = kind;
      --count;
    }
  };
  place(Kind::kPending, kPending);
  place(Kind::kReviewedThisMonth, 3);
  place(Kind::kPendingLastMonth, 2);
  return kinds;
}

// One resident as the dice draw them: who, where from, when born and when
// the record was made.
struct Resident {
  // Also seeds the register number, the letter number and the registration number, so each of
  // these is distinct per resident.
  int number = 0;  // from 0
  Kind kind = Kind::kSettled;
  bool man = false;
  std::string family;
  std::string name;
  Place from;
  // Only settled residents can come from abroad, about one in forty; their origin columns then
  // describe a place outside the country.
  bool abroad = false;
  desk::Date arrived;
  desk::Date born;
};

using Row = std::vector<Value>;
namespace field = stores::penduduk;

Resident DrawResident(Dice& dice, int number, Kind kind, const std::vector<Place>& origins,
                      const desk::Date& today) {
  // The order of the draws below is part of the data: moving or adding one changes every later
  // resident.
  Resident p;
  p.number = number;
  p.kind = kind;
  p.man = dice.Below(2) == 0;
  p.family = dice.Pick(kFamilies);
  p.name = std::string(p.man ? dice.Pick(kMen) : dice.Pick(kWomen)) + " " + p.family;
  p.from = dice.Pick(origins);
  while (p.from.village == kOwnVillage) p.from = dice.Pick(origins);
  p.abroad = kind == Kind::kSettled && dice.Below(40) == 0;

  // Arrival: this month for the queue, else one to 36 months back.
  p.arrived = {today.year, today.month, 1};
  if (kind == Kind::kPending || kind == Kind::kReviewedThisMonth) {
    // This month's arrivals fall on days 1..today.day, so none lies after today. std::max keeps
    // Below above 0 if day is 0.
    p.arrived.day = 1 + dice.Below(std::max(today.day, 1));
  } else {
    // Pending-last-month records arrive exactly one month back. They hold no classification yet
    // must stay out of this month's queue. Settled records arrive one to 36 months back, on a day
    // valid for that month.
    MonthsBack(today, kind == Kind::kPendingLastMonth ? 1 : 1 + dice.Below(36), &p.arrived.year,
               &p.arrived.month);
    p.arrived.day = 1 + dice.Below(DaysInMonth(p.arrived.year, p.arrived.month));
  }
  // Born one to 70 years before today's year, on days 1..28, which exist in every month.
  p.born.year = today.year - 1 - dice.Below(70);
  p.born.month = 1 + dice.Below(12);
  p.born.day = 1 + dice.Below(28);
  return p;
}

// Numbers, name, birth, faith, schooling and work.
void WritePerson(Dice& dice, const Resident& p, Row* row) {
  Row& r = *row;
  const int i = p.number;
  // Register numbers run from "500001" for resident 0 upward.
  r[field::kNoInduk] = Text(std::to_string(500001 + i));
  // Composed of a fixed prefix, two drawn digits, the birth day (plus 40 for women), birth month,
  // the last two digits of the birth year, and a four-digit serial of number + 1.
  r[field::kNoKtp] =
      Text("3301" + Digits(10 + dice.Below(90), 2) + Digits(p.born.day + (p.man ? 0 : 40), 2) +
           Digits(p.born.month, 2) + Digits(p.born.year % 100, 2) + Digits(1 + i, 4));
  r[field::kNoKk] = Text("3301" + Digits(dice.Below(1000000), 6) + Digits(1000 + i, 6));
  r[field::kNama] = Text(p.name);
  r[field::kKelamin] = Text(p.man ? "L" : "P");
  r[field::kTempatLahir] =
      Text(p.abroad ? "KUALA LUMPUR" : p.from.regency.substr(p.from.regency.find(' ') + 1));
  r[field::kTglLahir] = Value::FromDateParts(p.born.year, p.born.month, p.born.day);
  r[field::kAgama] = Text(dice.Pick(kReligions));
  r[field::kPendidikan] = Text(dice.Pick(kSchools));
  r[field::kPekerjaan] = Text(kOccupations[dice.Below(kInstalledOccupations)][0]);
  r[field::kStatusKawin] = Text(dice.Pick(kMarriage));
  r[field::kHubungan] = Text(dice.Pick(kRelations));
  r[field::kKewarganegaraan] = Text("WNI");
  r[field::kGolDarah] = Text(dice.Pick(kBlood));
}

// Where the resident came from: a village of the installed list, or abroad.
void WriteOrigin(Dice& dice, const Resident& p, Row* row) {
  Row& r = *row;
  const Place& from = p.from;
  // Abroad records fill only the street, country and full address; desa, kecamatan, kabupaten,
  // propinsi, RT, RW and postcode stay Null.
  if (p.abroad) {
    r[field::kAsalJalan] = Text("JALAN AMPANG " + std::to_string(1 + dice.Below(90)));
    r[field::kAsalNegara] = Text("MALAYSIA");
    r[field::kAlamatAsal] = Text("JALAN AMPANG, KUALA LUMPUR, MALAYSIA");
    return;
  }
  r[field::kAsalJalan] =
      Text("JL. " + from.village + " NO. " + std::to_string(1 + dice.Below(120)));
  r[field::kAsalRt] = Text(Digits(1 + dice.Below(8), 3));
  r[field::kAsalRw] = Text(Digits(1 + dice.Below(5), 3));
  r[field::kAsalDesa] = Text(from.village);
  r[field::kAsalKecamatan] = Text(from.district);
  r[field::kAsalKabupaten] = Text(from.regency);
  r[field::kAsalPropinsi] = Text(from.province);
  // Postcodes run from 50000 to 59998, always five digits.
  r[field::kAsalKodePos] = Text(Digits(50000 + dice.Below(9999), 5));
  r[field::kAsalNegara] = Text("INDONESIA");
  r[field::kAlamatAsal] = Text("DESA " + from.village + " KEC. " + from.district);
}

// Parents, age, income, people and body.
void WriteFamily(Dice& dice, const Resident& p, const desk::Date& today, Row* row) {
  Row& r = *row;
  r[field::kNamaAyah] = Text(std::string(dice.Pick(kMen)) + " " + p.family);
  r[field::kNamaIbu] = Text(std::string(dice.Pick(kWomen)) + " " + dice.Pick(kFamilies));
  // A year difference only: a resident whose birthday is still ahead this year counts one year
  // older.
  r[field::kUmur] = Value::Integer(today.year - p.born.year);
  r[field::kAnakKe] = Value::Integer(1 + dice.Below(5));
  r[field::kPenghasilan] = Value::Currency(int64_t{10000} * (500000 + 50000 * dice.Below(80)));
  r[field::kSuku] = Text(dice.Below(5) == 0 ? "SUNDA" : "JAWA");
  r[field::kAkseptor] = Value::Bool(dice.Below(3) == 0);
  // Height 145.0 to 184.9 and weight 40.0 to 89.9, in tenths.
  r[field::kTinggi] = Value::Number(145 + dice.Below(400) / 10.0);
  r[field::kBerat] = Value::Number(40 + dice.Below(500) / 10.0);
}

// The letter of the move and the arrival it registers.
void WriteArrival(Dice& dice, const Resident& p, Row* row) {
  Row& r = *row;
  const desk::Date& on = p.arrived;
  r[field::kNoSuratPindah] =
      Text("474.1/" + std::to_string(100 + p.number) + "/" + std::to_string(on.year));
  // The letter is dated two days before arrival, clamped to day 1, so arrivals on days 1 to 3 all
  // carry a letter dated the first.
  r[field::kTglSuratPindah] = Value::FromDateParts(on.year, on.month, std::max(1, on.day - 2));
  r[field::kAlasanPindah] = Text(dice.Pick(kReasons));
  r[field::kJenisKepindahan] = Text(dice.Below(3) == 0 ? "KEPALA KELUARGA" : "ANGGOTA KELUARGA");
  r[field::kStatusKk] = Text(dice.Below(3) == 0 ? "KEPALA KELUARGA" : "ANGGOTA KELUARGA");
  r[field::kPengikut] = Value::Integer(dice.Below(4));
  r[field::kPetugas] = Text("PETUGAS REGISTRASI");
  // The arrival date the review's queue test reads and turns into "mmyyyy" for comparison with the
  // month on screen.
  r[field::kTanggal] = Value::FromDateParts(on.year, on.month, on.day);
  // Resident 0 arriving in year Y gets "DTG/Y/0001".
  r[field::kNoRegDatang] = Text("DTG/" + std::to_string(on.year) + "/" + Digits(p.number + 1, 4));
}

// The address in the village: one of its own hamlets.
void WriteHome(Dice& dice, Row* row) {
  // The same four names as the hamlets SUKAMAJU has in the region tree.
  static const char* const kOwnHamlets[] = {"DUKUH KRAJAN", "DUKUH NGASEM", "DUKUH TEGALREJO",
                                            "DUKUH SENDANG"};
  Row& r = *row;
  r[field::kDusun] = Text(dice.Pick(kOwnHamlets));
  r[field::kRt] = Text(Digits(1 + dice.Below(6), 3));
  r[field::kRw] = Text(Digits(1 + dice.Below(3), 3));
  r[field::kJalan] = Text("JL. SUKAMAJU RAYA");
  r[field::kKodePos] = Text("57381");
  r[field::kStatusTinggal] = Text("TETAP");
}

// The monthly report and the classification: Null while the record awaits
// review ("" instead where empty_code), else the class of the move.
void WriteReport(const Resident& p, bool empty_code, Row* row) {
  Row& r = *row;
  const desk::Date& on = p.arrived;
  // Only settled residents count as reported.
  r[field::kLapor] = Value::Bool(p.kind == Kind::kSettled);
  // "mm/yyyy" is seven characters, the length of the BulanLapor column.
  r[field::kBulanLapor] = Text(Digits(on.month, 2) + "/" + std::to_string(on.year));
  r[field::kOperator] = Text("ADMIN");
  r[field::kTglEntri] = Value::FromDateParts(on.year, on.month, on.day);
  // Records awaiting review leave KlasPindah as the row was built, the Value() used for Null
  // throughout this file, unless the caller asks for an empty text.
  if (p.kind == Kind::kPending || p.kind == Kind::kPendingLastMonth) {
    if (empty_code) r[field::kKlasPindah] = Text("");
  } else {
    // Settled and reviewed-this-month residents already carry a class. Those from abroad get "5";
    // the others get ClassOf their origin.
    r[field::kKlasPindah] = Text(p.abroad ? "5" : ClassOf(p.from));
  }
  r[field::kVersi] = Value::Integer(1);
  r[field::kSinkron] = Value::Bool(false);
}

Rows PendudukRows(const desk::Date& today) {
  // A fixed seed: two runs with the same today write identical residents.
  Dice dice(20261208);
  const std::vector<Place> origins = AllInstalledPlaces();
  // Kinds are drawn before any resident, so they take the first draws of the sequence.
  const std::vector<Kind> kinds = ResidentKinds(dice);
  // Counts the pending records seen so far, so that exactly one of them gets the empty text.
  int pending_left_empty = 0;  // one pending record holds "" instead of Null

  Rows rows;
  for (int i = 0; i < kResidents; ++i) {
    const Resident p = DrawResident(dice, i, kinds[i], origins, today);
    // A row of kFieldCount values, all Null until the helpers below fill them. Their order is the
    // order of the draws.
    Row r(field::kFieldCount);
    WritePerson(dice, p, &r);
    WriteOrigin(dice, p, &r);
    WriteFamily(dice, p, today, &r);
    WriteArrival(dice, p, &r);
    WriteHome(dice, &r);
    // Post-increment: the first pending record sees 0, gets "" and raises the counter; later ones
    // see 1 or more and get Null. The && skips the increment for other kinds, and
    // pending-last-month records never get "".
    WriteReport(p, p.kind == Kind::kPending && pending_left_empty++ == 0, &r);
    rows.push_back(std::move(r));
  }
  return rows;
}

// ------------------------------------------------------------ files

jet::Status WriteDatabase(const std::string& path,
                          const std::vector<std::pair<TableSpec, Rows>>& tables) {
  // The file is made first; every table is then created inside it.
  jet::Status s = jet::CreateDatabase(path);
  if (!s.ok()) return s;
  for (const auto& [spec, rows] : tables) {
    s = jet::CreateTable(path, spec, rows);
    // Tables are written in the given order. The first failure returns at once with the table name
    // added, and the tables already written stay in the file.
    if (!s.ok()) return jet::Status(s.code(), spec.name + ": " + s.description());
  }
  // With no tables, this is the status of CreateDatabase.
  return s;
}

std::string Join(const std::string& folder, const char* name) {
  // Appends name to folder as a filesystem path and returns its string form.
  return (desk::PathFromUtf8(folder) / name).string();
}

jet::Status MakeMoverDatabase(const std::string& path) {
  // One Pendatang table in the mover layout with no rows. It serves both the village's mover
  // database and the hidden backup.
  return WriteDatabase(path, {{PendatangSpec(true), {}}});
}

}  // namespace

std::vector<Place> InstalledPlaces() {
  // These come from the installed list and span the move classes below another country: the own
  // village, another village of the own district, another district, another regency of the own
  // province, and another province.
  return {
      {kOwnProvince, kOwnRegency, kOwnDistrict, kOwnVillage},
      {kOwnProvince, kOwnRegency, kOwnDistrict, "SIDOREJO"},
      {kOwnProvince, kOwnRegency, "KALIJATI", "PAGERWOJO"},
      {kOwnProvince, "KOTA SELOPURO", "SELOPURO UTARA", "KAUMAN"},
      {"JAWA TIMUR", "KABUPATEN PANDANWANGI", "GLAGAH", "KALIBARU"},
  };
}

std::vector<Place> NewerPlaces() {
  // Each place is new at a different level: a new village in an old district, a village of a new
  // district, a village of a new regency, and one in a new province.
  return {
      {kOwnProvince, kOwnRegency, kOwnDistrict, "SUKAMAKMUR"},
      {kOwnProvince, kOwnRegency, "GEMAWANG", "LEDOKSARI"},
      {"JAWA TIMUR", "KABUPATEN SUMBERWARAS", "WARASREJO", "SUMBERPUCUNG"},
      {"BALI", "KABUPATEN TAMANSARI", "SUKASADA", "PANJI"},
  };
}

jet::Status MakeReferenceSource(const std::string& path) {
  // Includes newer entries, so the region tables carry the extra Catatan column and the lookup
  // lists are full. This source has no Dukuh table.
  RegionTables regions = BuildRegionTables(true);
  return WriteDatabase(
      path, {
                {PropinsiSpec(true), regions.propinsi},
                {KabupatenSpec(true), regions.kabupaten},
                {KecamatanSpec(true), regions.kecamatan},
                {DesaSpec(true), regions.desa},
                {ListSpec("Suku", "NamaSuku", "Daerah"), SukuRows(true)},
                {ListSpec("Pekerjaan", "NamaPekerjaan", "Kelompok"), PekerjaanRows(true)},
            });
}

jet::Status MakeVillage(const std::string& folder, const desk::Date& today) {
  // Population: the residents, newcomers of today's month among them.
  jet::Status s =
      WriteDatabase(Join(folder, "Penduduk.mdb"), {{PendatangSpec(false), PendudukRows(today)}});
  if (!s.ok()) return s;

  // Movers: empty until the review appends to it.
  s = MakeMoverDatabase(Join(folder, "Pendpid.mdb"));
  if (!s.ok()) return s;

  // Settings: the installed (older) region lists and the own village.
  RegionTables regions = BuildRegionTables(false);
  // One row with a Null autonumber ID followed by the own village's names, code, address,
  // officials and postcode, in the column order of setingan_spec.
  Rows setingan = {{Value(), Text(kOwnVillage), Text(kOwnDistrict), Text(kOwnRegency),
                    Text(kOwnProvince), Text("3301010001"), Text("JL. RAYA SUKAMAJU NO. 1"),
                    Text("SUTRISNO"), Text("WAHYUNI"), Text("57381")}};
  TableSpec setingan_spec{
      "Setingan",
      {AutoNumber("ID"), Col("NamaDesa", ColumnType::kText, 50),
       Col("NamaKecamatan", ColumnType::kText, 50), Col("NamaKabupaten", ColumnType::kText, 60),
       Col("NamaPropinsi", ColumnType::kText, 50), Col("KodeDesa", ColumnType::kText, 10),
       Col("Alamat", ColumnType::kText, 100), Col("KepalaDesa", ColumnType::kText, 50),
       Col("Sekdes", ColumnType::kText, 50), Col("KodePos", ColumnType::kText, 5)},
      {PrimaryKey("ID")}};
  TableSpec dukuh_spec{"Dukuh",
                       {AutoNumber("ID"), Col("NamaDukuh", ColumnType::kText, 50),
                        Col("NamaDesa", ColumnType::kText, 60)},
                       {PrimaryKey("ID"), Index("NamaDesa")}};
  s = WriteDatabase(Join(folder, "setting.mdb"),
                    {
                        {DesaSpec(false), regions.desa},
                        {dukuh_spec, regions.dukuh},
                        {KabupatenSpec(false), regions.kabupaten},
                        {KecamatanSpec(false), regions.kecamatan},
                        {ListSpec("Pekerjaan", "NamaPekerjaan", "Kelompok"), PekerjaanRows(false)},
                        {PropinsiSpec(false), regions.propinsi},
                        {setingan_spec, setingan},
                        {ListSpec("Suku", "NamaSuku", "Daerah"), SukuRows(false)},
                    });
  if (!s.ok()) return s;
  // A second database that holds only a copy of the installed Propinsi table.
  s = WriteDatabase(Join(folder, "settatik.mdb"), {{PropinsiSpec(false), regions.propinsi}});
  if (!s.ok()) return s;

  // Terminology: the words for the region levels and the choosable terms.
  std::vector<ColumnSpec> words;
  for (const char* name :
       {"PimpDus", "IstDus", "IstDes", "PimpDes", "IstKec", "SingKec", "PimpKec", "IstKab",
        "SingKab", "PimpKab", "IstProp", "SingProp", "PimpProp", "SingDes", "SingDus"}) {
    // The 15 column names pair by position with the 15 words written into the single row below;
    // the two lists must stay in the same order.
    words.push_back(Col(name, ColumnType::kText, 50));
  }
  // One row, empty to start; the loop below appends a value for each column.
  Rows record = {{}};
  for (const char* word :
       {"Kepala Dusun", "Dusun", "Desa", "Kepala Desa", "Kecamatan", "Kec.", "Camat", "Kabupaten",
        "Kab.", "Bupati", "Propinsi", "Prop.", "Gubernur", "Ds.", "Dsn."}) {
    record[0].push_back(Text(word));
  }
  Rows des, dus;
  for (const char* w : {"Desa", "Kelurahan", "Nagari", "Gampong", "Kampung", "Pekon"}) {
    des.push_back({Text(w)});
  }
  for (const char* w : {"Dusun", "Dukuh", "Lingkungan", "Jorong", "Banjar", "Korong"}) {
    dus.push_back({Text(w)});
  }
  const std::vector<ColumnSpec> istilah = {Col("Istilah", ColumnType::kText, 50)};
  // Isdes and Isdus share the single Istilah column and hold the choosable terms; IsdlmDesa holds
  // the one row of level words.
  s = WriteDatabase(Join(folder, "Kanterul.dll"), {
                                                      {TableSpec{"Isdes", istilah, {}}, des},
                                                      {TableSpec{"IsdlmDesa", words, {}}, record},
                                                      {TableSpec{"Isdus", istilah, {}}, dus},
                                                  });
  if (!s.ok()) return s;

  // The update's reference source, with the newer lists.
  return MakeReferenceSource(Join(folder, "Sarokim.dll"));
}

jet::Status MakeHiddenBackup(const std::string& drive_c_root) {
  // Maps the backup's Windows path under the given root, so the path lands inside the folder that
  // stands in for drive C.
  const std::string path = desk::MapWindowsPath(drive_c_root, std::string(stores::kHiddenBackup));
  std::error_code ec;
  // The error_code form reports a failure instead of throwing; any failure is returned as
  // kCannotOpen naming the path.
  std::filesystem::create_directories(desk::PathFromUtf8(path).parent_path(), ec);
  if (ec) return jet::Status(jet::Code::kCannotOpen, "cannot make the folder of " + path);
  // The backup takes the mover layout, empty like the village's mover database.
  return MakeMoverDatabase(path);
}

}  // namespace sample
