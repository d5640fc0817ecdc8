// What a new table is made of, as a caller of CreateTable (create.h) spells
// it: its columns and indexes. The catalog's own tables are spelled so too
// (catalog.h).

#ifndef NUVADRI_JET_TABLE_SPEC_H_
#define NUVADRI_JET_TABLE_SPEC_H_

#include <string>
#include <vector>

#include "jet/column_type.h"

namespace jet {

struct ColumnSpec {
  std::string name;
  ColumnType type = ColumnType::kText;
  // Text: characters (1..255, 0 means 50). Binary: bytes (1..510, 0 means 255).
  // Ignored for the other types.
  int length = 0;
  // Long: numbered by the engine (rows given without a value get the next
  // number). Replication ID: marked as generated.
  bool auto_number = false;
  bool required = false;
  bool allow_zero_length = false;  // Access's default for new Text and Memo fields
  // Decimal only.
  int precision = 18;
  int scale = 0;
};

struct IndexColumnSpec {
  std::string column;
  bool ascending = true;
};

struct IndexSpec {
  std::string name;
  std::vector<IndexColumnSpec> columns;  // 1 to 10
  bool primary = false;                  // also unique and required
  bool unique = false;
  bool ignore_nulls = false;
};

struct TableSpec {
  std::string name;
  std::vector<ColumnSpec> columns;  // at most 255
  std::vector<IndexSpec> indexes;
};

}  // namespace jet

#endif  // NUVADRI_JET_TABLE_SPEC_H_
