// Shared pieces of the updater tests: the village fixture copied into a
// temporary program folder, whether the engine can read and write yet, and
// an independent reader (mdbtools' mdb-export) to look at files afterwards.

#ifndef NUVADRI_TESTS_UPDATER_SUPPORT_H_
#define NUVADRI_TESTS_UPDATER_SUPPORT_H_

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/shared.h"
#include "desk/temp_folder.h"
#include "jet/database.h"

namespace updater_test {

namespace fs = std::filesystem;

using nuvadri_test::SharedDir;
using nuvadri_test::VillageDir;

inline bool HaveVillage() { return fs::exists(VillageDir() / "Sarokim.dll"); }

// Copies every file of the village fixture into folder.
inline void CopyVillage(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(VillageDir())) {
    if (entry.is_regular_file()) {
      fs::copy_file(entry.path(), folder / entry.path().filename(),
                    fs::copy_options::overwrite_existing);
    }
  }
}

// True once the engine opens and reads an Access file.
inline bool EngineReads() {
  auto db = jet::Database::Open((VillageDir() / "Kanterul.dll").string(), jet::OpenMode::kReadOnly);
  return db.ok() || db.status().code() != jet::Code::kUnsupported;
}

// True once the engine changes rows (tried on a scratch copy).
inline bool EngineWrites() {
  if (!EngineReads()) return false;
  nuvadri_test::TempFolder scratch;
  fs::copy_file(VillageDir() / "Kanterul.dll", scratch.path() / "Kanterul.dll");
  auto db = jet::Database::Open(scratch / "Kanterul.dll");
  if (!db.ok()) return false;
  auto rs = db->OpenTable("IsdlmDesa");
  if (!rs.ok()) return false;
  jet::Status s = rs->Edit();
  if (s.code() == jet::Code::kUnsupported) return false;
  rs->CancelUpdate();
  return true;
}

#define SKIP_UNLESS_VILLAGE() \
  if (!::updater_test::HaveVillage()) GTEST_SKIP() << "village fixture not found"
#define SKIP_UNLESS_ENGINE_READS() \
  if (!::updater_test::EngineReads()) GTEST_SKIP() << "the engine cannot read Access files yet"
#define SKIP_UNLESS_ENGINE_WRITES() \
  if (!::updater_test::EngineWrites()) GTEST_SKIP() << "the engine cannot write Access files yet"

// A field as mdb-export shows it: nothing for Null. mdb-export shows empty
// text as it shows Null, so a test that must tell them apart reads the
// field with FirstRow as well.
using Cell = std::optional<std::string>;
using Row = std::vector<Cell>;

// Every row of table in file, in stored order, as mdb-export reads it.
// An empty vector with *ok false when mdb-export failed.
inline std::vector<Row> ExportTable(const fs::path& file, const std::string& table,
                                    bool* ok = nullptr) {
  std::string command = "mdb-export -H '" + file.string() + "' '" + table + "' 2>/dev/null";
  std::string out = nuvadri_test::CommandOutput(command, ok);
  // CSV: quoted text (quotes doubled inside), unquoted numbers, empty for Null.
  std::vector<Row> rows;
  Row row;
  size_t i = 0;
  while (i < out.size()) {
    Cell cell;
    if (out[i] == '"') {
      std::string text;
      ++i;
      while (i < out.size()) {
        if (out[i] == '"') {
          if (i + 1 < out.size() && out[i + 1] == '"') {
            text += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        text += out[i++];
      }
      cell = text;
    } else {
      std::string text;
      while (i < out.size() && out[i] != ',' && out[i] != '\n') text += out[i++];
      if (!text.empty()) cell = text;
    }
    row.push_back(cell);
    if (i < out.size() && out[i] == ',') {
      ++i;
    } else {
      ++i;  // newline or end
      rows.push_back(std::move(row));
      row.clear();
    }
  }
  return rows;
}

// The first row of table as the engine reads it; empty when it has none.
inline std::vector<jet::Value> FirstRow(const fs::path& file, const std::string& table) {
  std::vector<jet::Value> row;
  auto db = jet::Database::Open(file.string(), jet::OpenMode::kReadOnly);
  if (!db.ok()) return row;
  auto rs = db->OpenTable(table);
  if (!rs.ok() || rs->at_end()) return row;
  for (int i = 0; i < rs->field_count(); ++i) {
    auto v = rs->Field(i);
    row.push_back(v.ok() ? *v : jet::Value());
  }
  return row;
}

// The first n fields of each row.
inline std::vector<Row> Leading(std::vector<Row> rows, size_t n) {
  for (Row& r : rows) r.resize(n);
  return rows;
}

// The bytes of every file in folder, by name.
inline std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      files[entry.path().filename().string()] = nuvadri_test::ReadFile(entry.path());
    }
  }
  return files;
}

}  // namespace updater_test

#endif  // NUVADRI_TESTS_UPDATER_SUPPORT_H_
