// Damaged and odd-shaped database files for the bad-input tests, made from
// copies of the village fixture with our own engine: a file that is no
// database, a database cut short, an Access 2007 header, tables rebuilt with
// fewer columns or without some table, and read-only files and folders.

#ifndef NUVADRI_TESTS_COMMON_BAD_FILES_H_
#define NUVADRI_TESTS_COMMON_BAD_FILES_H_

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "jet/create.h"
#include "jet/database.h"

namespace nuvadri_test {

// The three ways a file in place of a database can be unreadable.
enum class Damage { kNotADatabase, kTruncated, kAccdb };

inline const char* DamageName(Damage d) {
  switch (d) {
    case Damage::kNotADatabase:
      return "NotADatabase";
    case Damage::kTruncated:
      return "Truncated";
    case Damage::kAccdb:
      return "Accdb";
  }
  return "";
}

// Damages the database at path in place.
//   kNotADatabase: a short text file;
//   kTruncated: the first half of its bytes;
//   kAccdb: its header names the Access 2007 format ("Standard ACE DB",
//   version 2), as an .accdb file's does.
inline void DamageFile(const std::filesystem::path& path, Damage d) {
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  switch (d) {
    case Damage::kNotADatabase:
      bytes = "Daftar penduduk, bukan database.\r\n";
      break;
    case Damage::kTruncated:
      bytes.resize(bytes.size() / 2);
      break;
    case Damage::kAccdb:
      std::memcpy(bytes.data() + 4, "Standard ACE DB", 15);
      bytes[0x14] = 0x02;
      break;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The shape of a column as CreateTable takes it.
inline jet::ColumnSpec SpecOf(const jet::ColumnInfo& c, bool jet4) {
  jet::ColumnSpec s;
  s.name = c.name;
  s.type = c.type;
  if (c.type == jet::ColumnType::kText) s.length = jet4 ? c.length / 2 : c.length;
  if (c.type == jet::ColumnType::kBinary) s.length = c.length;
  s.auto_number = c.auto_number;
  s.required = c.required;
  s.allow_zero_length = c.allow_zero_length;
  return s;
}

// Copies table from the database at from into the database at to (made when
// missing), without its indexes: the first `columns` columns (all when < 0),
// each changed by shape, and the first `rows` rows (all when < 0). Returns
// the engine's failure, if any.
inline jet::Status CopyTable(
    const std::filesystem::path& from, const std::string& table, const std::filesystem::path& to,
    int columns = -1, int rows = -1,
    const std::function<void(jet::ColumnSpec&)>& shape = [](jet::ColumnSpec&) {}) {
  auto db = jet::Database::Open(from.string(), jet::OpenMode::kReadOnly);
  if (!db.ok()) return db.status();
  auto rs = db->OpenTable(table);
  if (!rs.ok()) return rs.status();
  jet::TableSpec spec;
  spec.name = table;
  const int n = columns < 0 ? rs->field_count() : std::min(columns, rs->field_count());
  for (int i = 0; i < n; ++i) {
    spec.columns.push_back(SpecOf(rs->columns()[i], db->is_jet4()));
    shape(spec.columns.back());
  }
  std::vector<std::vector<jet::Value>> values;
  while (!rs->at_end() && (rows < 0 || static_cast<int>(values.size()) < rows)) {
    std::vector<jet::Value> row;
    for (int i = 0; i < n; ++i) {
      auto v = rs->Field(i);
      if (!v.ok()) return v.status();
      row.push_back(*v);
    }
    values.push_back(std::move(row));
    if (jet::Status s = rs->MoveNext(); !s.ok()) return s;
  }
  db->Close();
  if (!std::filesystem::exists(to)) {
    if (jet::Status s = jet::CreateDatabase(to.string()); !s.ok()) return s;
  }
  return jet::CreateTable(to.string(), spec, values);
}

// Where root runs the tests, a mode without write permission stops nothing.
// True when a file of mode 0444 can still be opened for writing here.
inline bool PermissionsAreIgnored(const std::filesystem::path& scratch_folder) {
  const auto probe = scratch_folder / ".write_probe";
  { std::ofstream(probe) << "x"; }
  std::filesystem::permissions(probe, std::filesystem::perms::owner_read |
                                          std::filesystem::perms::group_read |
                                          std::filesystem::perms::others_read);
  std::FILE* f = std::fopen(probe.string().c_str(), "r+b");
  if (f != nullptr) std::fclose(f);
  std::filesystem::permissions(probe, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  std::filesystem::remove(probe);
  return f != nullptr;
}

inline void MakeReadOnly(const std::filesystem::path& p) {
  using std::filesystem::perms;
  std::filesystem::permissions(p, std::filesystem::is_directory(p)
                                      ? perms::owner_read | perms::owner_exec | perms::group_read |
                                            perms::group_exec | perms::others_read |
                                            perms::others_exec
                                      : perms::owner_read | perms::group_read | perms::others_read);
}

// Gives write permission back (so the temporary folder can be removed).
inline void MakeWritable(const std::filesystem::path& p) {
  std::filesystem::permissions(p, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
}

}  // namespace nuvadri_test

#endif  // NUVADRI_TESTS_COMMON_BAD_FILES_H_
