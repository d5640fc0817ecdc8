// The update's reference source, Sarokim.dll, written from the lists the
// project ships under data/:
//
//   data/idn-area-data/provinces.csv   code,name                (11)
//   data/idn-area-data/regencies.csv   code,province_code,name  (11.01)
//   data/idn-area-data/districts.csv   code,regency_code,name   (11.01.01)
//   data/idn-area-data/villages.csv    code,district_code,name  (11.01.01.2001)
//   data/suku.csv                      id,name,daerah
//   data/pekerjaan.csv                 id,name,kelompok
//
// into the six tables the refresh copies, in the layout and conventions of
// the village application's own tables:
//
//   Propinsi   0 KodeProp "11"  1 NamaProp  2 Catatan (the code as published)
//   Kabupaten  0 KodeKab "1101"  1 NoProp (1-based place of its province in
//              Propinsi's stored order)  2 NamaKab ("KABUPATEN ..."/"KOTA ...")
//              3 Ibukota  4 Keterangan (both Null)  5 Catatan
//   Kecamatan  0 the regency's name  1 NamaKec  2 Catatan
//   Desa       0 KodeDesa "1101012001"  1 NamaDesa  2 the district's name
//              3 Catatan
//   Suku       0 Kode "01"  1 NamaSuku  2 Daerah
//   Pekerjaan  0 Kode "01"  1 NamaPekerjaan  2 Kelompok
//
// Names are upper-cased (ASCII letters only; nothing else is changed); rows
// follow the official codes in ascending order. Only the Catatan columns,
// which the refresh does not copy, keep the codes with their dots, so every
// row can be traced back to the published list.

#ifndef NUVADRI_REFERENCE_REFERENCE_H_
#define NUVADRI_REFERENCE_REFERENCE_H_

#include <string>
#include <string_view>
#include <vector>

#include "jet/status.h"

namespace reference {

// One row as text, one string per column; an empty string stands for Null.
using Row = std::vector<std::string>;

struct Table {
  std::string name;
  std::vector<Row> rows;
};

// An administrative area as the data files give it: its code with dots, the
// code of the area it belongs to (empty for a province) and its name.
struct Area {
  std::string code;
  std::string parent;
  std::string name;
};

// An entry of the ethnic-group or occupation list: number, name, group.
struct Entry {
  std::string id;
  std::string name;
  std::string group;
};

struct Source {
  std::vector<Area> provinces;
  std::vector<Area> regencies;
  std::vector<Area> districts;
  std::vector<Area> villages;
  std::vector<Entry> suku;
  std::vector<Entry> pekerjaan;
};

// Splits CSV text (RFC 4180: commas, fields in double quotes with doubled
// quotes inside, CRLF or LF line ends, an optional UTF-8 byte-order mark)
// into rows of fields. Fails with kCorrupt on an unterminated quote or text
// after a closing quote. An empty last line is no row.
jet::Status ParseCsv(std::string_view text, std::vector<std::vector<std::string>>* rows);

// Reads the six data files below data_dir. Columns are found by their header
// names, so a newer file may order them otherwise. Fails with kFileNotFound
// for a missing file, kCorrupt for a missing column, a short row or bad CSV;
// the description names the file and line.
jet::Status ReadSource(const std::string& data_dir, Source* out);

// The six tables in the order the refresh runs them.
struct Tables {
  Table propinsi;
  Table kabupaten;
  Table kecamatan;
  Table desa;
  Table suku;
  Table pekerjaan;

  std::vector<const Table*> All() const {
    return {&propinsi, &kabupaten, &kecamatan, &desa, &suku, &pekerjaan};
  }
};

// The tables from the source, in the conventions above. A parent that does
// not exist gives an empty (Null) field, which CheckTables reports.
Tables BuildTables(const Source& source);

// What the checks found: errors make the payload unfit to ship; notes are
// facts of the official data that the application's lists will show.
struct Findings {
  std::vector<std::string> errors;
  std::vector<std::string> notes;
  bool ok() const { return errors.empty(); }
};

// Checks a payload as it will be read from Sarokim.dll (stored order, text):
// - codes of the right digits (KodeProp 2, KodeKab 4, KodeDesa 10), rows in
//   ascending code order (districts by the code in Catatan), keys that do
//   not repeat (KodeProp,
//   KodeKab, KodeDesa, the Kode of Suku and Pekerjaan), nor regency names
//   (districts name their regency by it);
// - every regency's NoProp points at the province of its code;
// - every district's first field begins with the name of a regency that
//   exists, the one of its code where Catatan gives it;
// - every village's district exists in the village's regency (by the first
//   four digits of its code), and is the district of its code where the
//   districts' Catatan gives their codes;
// - names present, without blanks around them, no longer than the target
//   columns take;
// Notes: regency names that begin another regency's name (choosing the
// shorter lists the other's districts too), district names shared by several
// regencies (choosing one lists the villages of all of them), and names that
// our engine cannot write as a key of the settings' indexes on them (the
// regency name of Kecamatan, the district name of Desa), with the rows such a
// target will refuse.
Findings CheckTables(const Tables& tables);

// Adds an error for each table whose row count differs from its data file's.
void CheckCounts(const Tables& tables, const Source& source, Findings* findings);

// Writes the tables as a new Jet 4 database at path (which must not exist),
// with the columns and indexes of the shipped layout. Nothing is left at path
// when it fails.
jet::Status WriteReferenceSource(const std::string& path, const Tables& tables);

}  // namespace reference

#endif  // NUVADRI_REFERENCE_REFERENCE_H_
