// Table definitions: the columns, indexes and usage maps of one table, read
// from its definition page chain (layout drawn in table_def.cc).

#ifndef NUVADRI_JET_TABLE_DEF_H_
#define NUVADRI_JET_TABLE_DEF_H_

#include <cstdint>
#include <string>
#include <vector>

#include "jet/column_type.h"
#include "jet/page_source.h"
#include "jet/status.h"

namespace jet {

struct ColumnDef {
  ColumnInfo info;
  // The stored type byte in the engine's vocabulary; an unknown byte is kept
  // as it is (matching no enumerator), so the definition writes back unchanged.
  ColumnType type{};
  uint16_t number = 0;        // column number: null mask bit; positions follow it
  uint16_t var_index = 0;     // variable columns: slot in the row's offset table
  uint16_t row_number = 0;    // as stored (equals number in the files we know)
  uint16_t fixed_offset = 0;  // fixed columns: offset after the row's column count
  uint16_t length = 0;
  uint16_t sort_order = 0;
  uint8_t flags = 0;
  uint8_t precision = 0;
  uint8_t scale = 0;
  bool fixed = false;
  uint16_t fixed_ordinal = 0;  // fixed columns: how many fixed columns come before
  // Jet 4 Text and Memo: values may be stored "compressed" (column entry
  // byte 16, bit 0x01; Access sets it on user tables' text, not on system
  // tables'). Writers follow it; readers need not, the text says itself.
  bool compressed_text = false;
};

inline bool IsLongValueColumn(const ColumnDef& c) { return IsLongValueType(c.type); }

struct IndexColumnDef {
  uint16_t column_number = 0;
  int position = -1;  // position of that column in TableDef::columns
  bool ascending = true;
};

// A physical index (one tree of index pages).
struct RealIndexDef {
  std::vector<IndexColumnDef> columns;
  uint32_t used_pages = 0;  // row pointer of its usage map
  uint32_t root_page = 0;
  uint8_t flags = 0;
};

// An index as the table shows it; several may share one real index.
struct IndexDef {
  std::string name;
  uint32_t number = 0;
  uint32_t real_index = 0;  // into TableDef::real_indexes
  bool primary_key = false;
  bool foreign_key = false;
  bool unique = false;
  uint8_t rel_table_type = 0;
  uint32_t rel_index = 0;
  uint32_t rel_table = 0;
  bool cascade_updates = false;
  bool cascade_deletes = false;
};

struct TableDef {
  uint32_t page = 0;                // first page of the definition chain
  std::vector<uint32_t> def_pages;  // the whole chain, in order
  uint32_t row_count = 0;
  uint32_t autonumber = 0;  // the last number handed out
  uint8_t table_type = 0;
  uint16_t max_columns = 0;
  uint16_t var_columns = 0;
  uint32_t used_pages = 0;         // row pointer of the owned-pages usage map
  uint32_t free_pages = 0;         // row pointer of the free-space usage map
  std::vector<ColumnDef> columns;  // in position order (by column number)
  std::vector<RealIndexDef> real_indexes;
  std::vector<IndexDef> indexes;
};

// Reads the table definition starting at page. A chain that loops, leaves
// the file, or holds counts that do not fit gives kCorrupt.
Result<TableDef> ReadTableDef(PageSource& source, uint32_t page, uint16_t code_page);

// Name text of a definition (Jet 4: UTF-16, maybe compressed; Jet 3: code page).
std::string DecodeName(const uint8_t* data, size_t size, bool jet4, uint16_t code_page);

}  // namespace jet

#endif  // NUVADRI_JET_TABLE_DEF_H_
