// Table definitions: the columns, indexes and usage maps of one table, read
// from its definition page chain, encoded as one byte stream for a new
// table and split over pages, and the fields a change patches in place
// (layout drawn in table_def.cc; the patching itself is table_patch.h's).
// Nothing here writes pages.
//
// Invariants: a definition patched in place keeps its size and its pages:
// only 32-bit fields change (row counts, the AutoNumber counter, index
// roots), and its continuation pages are written before its first page. A
// stream split over pages reads back as the same stream.

#ifndef NUVADRI_JET_TABLE_DEF_H_
#define NUVADRI_JET_TABLE_DEF_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "jet/column_type.h"
#include "jet/format.h"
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

// ---- Reading ----

// Reads the table definition starting at page. A chain that loops, leaves
// the file, or holds counts that do not fit gives kCorrupt.
Result<TableDef> ReadTableDef(PageSource& source, uint32_t page, uint16_t code_page);

// Name text of a definition (Jet 4: UTF-16, maybe compressed; Jet 3: code page).
std::string DecodeName(const uint8_t* data, size_t size, bool jet4, uint16_t code_page);

// ---- Encoding and splitting over pages ----

// The per-column usage maps a Jet 4 table definition lists after its index
// names, one pair for each Memo and OLE column: the LVAL pages holding that
// column's data and those with room.
struct LongValueColumnMaps {
  uint16_t column_number = 0;
  uint32_t used_pages = 0;  // row pointers of the two maps
  uint32_t free_pages = 0;
};

// What a table definition holds besides TableDef.
struct TableDefExtras {
  std::vector<uint32_t> index_row_counts;  // per real index (0 when left empty)
  std::vector<LongValueColumnMaps> long_value_maps;
  // Column flag bits added to every column (Access's system tables carry
  // format::kColumnReplication).
  uint8_t extra_column_flags = 0;
};

// The definition as one byte stream, as if the pages of its chain were laid
// end to end without their 8-byte continuation headers: the first page's
// header (type, free space, next page: filled by SplitTableDef) is included.
// Columns are written in def.columns order, logical indexes sorted by name as
// Access writes them.
// Column and index names longer than 64 characters, or more than 255 columns,
// give kUnsupported.
Result<std::vector<uint8_t>> EncodeTableDef(const TableDef& def, const TableDefExtras& extras);

// Pages needed to hold a definition stream of size bytes.
uint32_t TableDefPageCount(size_t size, uint32_t page_size);

// Cuts the stream into pages (pages[0] is the definition's first page, the
// rest its continuation pages, in order).
// REQUIRES: pages.size() == TableDefPageCount(stream.size(), page_size).
std::vector<std::vector<uint8_t>> SplitTableDef(const std::vector<uint8_t>& stream,
                                                const std::vector<uint32_t>& pages,
                                                uint32_t page_size);

// ---- Fields patched in place ----

// The definition fields that count the table's rows: its own and each real
// index's, as (stream offset, value) pairs for PatchDefinition
// (table_patch.h).
void AddRowCountFields(const format::Layout& L, const TableDef& def, uint32_t rows,
                       std::vector<std::pair<size_t, uint32_t>>* fields);

// Stream offset of the real index entries' block (after the column names)
// in a joined definition stream (as DefinitionStream gives it); kCorrupt
// when the column names run past its end.
Result<size_t> RealIndexBlockAt(const std::vector<uint8_t>& stream, const format::Layout& L);

}  // namespace jet

#endif  // NUVADRI_JET_TABLE_DEF_H_
