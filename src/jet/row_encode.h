// Encoders for the structures stored on Jet 4 pages: data rows, long values,
// usage maps and table definitions (data pages are built in data_page.h).
// Rows and long values are also written for Jet 3 (Access 97) files. They build bytes only; which
// page a structure goes on is the caller's business (create.cc builds whole
// new files with them, a writer editing a file in place reuses them).
//
// The layouts are drawn once in the codebase: data pages, rows and long-value
// fields in data_page.cc, table definitions in table_def.cc, usage maps in
// usage_map.cc, index pages in index_node.cc. Every offset comes from
// format.h (format::Layout) or index_node.h.

#ifndef NUVADRI_JET_ROW_ENCODE_H_
#define NUVADRI_JET_ROW_ENCODE_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "jet/data_page.h"
#include "jet/format.h"
#include "jet/index_node.h"
#include "jet/status.h"
#include "jet/table_def.h"
#include "jet/value.h"

namespace jet {

// ---- Text ----

// UTF-16LE of utf8 (characters past U+FFFF as surrogate pairs). Invalid
// UTF-8 bytes are taken as Windows-1252 characters.
std::vector<uint8_t> Utf16Le(std::string_view utf8);

// Jet 4 text as a row stores it: "compressed" (FF FE, then one byte a
// character) when compress is set and every character is below U+0100 and
// not NUL, otherwise plain UTF-16LE.
std::vector<uint8_t> EncodeJet4Text(std::string_view utf8, bool compress);

// Characters utf8 holds in UTF-16 units (what a Text column's size counts).
size_t Utf16Length(std::string_view utf8);

// Jet 3 text: utf8 in Windows-1252, one byte a character (the five bytes
// Windows-1252 leaves undefined stand for the C1 controls of the same number,
// as the reader takes them). A character Windows-1252 does not have gives
// kTypeMismatch naming it and field: nothing is stored in its place.
// Bytes that are not valid UTF-8 are taken as Windows-1252 bytes.
Status EncodeJet3Text(std::string_view utf8, const std::string& field, std::vector<uint8_t>* out);

// ---- Long values ----

// Takes the rows a long value is split into. Implemented by whoever places
// long-value (LVAL) pages.
class LongValueSink {
 public:
  virtual ~LongValueSink() = default;
  // Stores one row of long-value data and returns its row pointer
  // ((page << 8) | slot).
  virtual Result<uint32_t> AddLongValueRow(const std::vector<uint8_t>& row) = 0;
  // The longest row AddLongValueRow takes.
  virtual uint32_t max_row_size() const = 0;
  // Called before the rows of one column's value are added, so that a sink
  // can keep account of the pages each column uses.
  virtual void BeginColumn(const ColumnDef& /*column*/) {}
};

// Data of at most this many bytes is kept in the row after its field.
inline constexpr uint32_t kInlineLongValueLimit = 64;

// Appends the 12-byte long-value field for data to *out, followed by the data
// when it is kept inline; otherwise the data goes to sink, in one row or in a
// chain of rows each starting with the pointer to the next (0 in the last).
// Fails with kFieldTooSmall past the 22-bit length limit.
Status AppendLongValue(const std::vector<uint8_t>& data, LongValueSink* sink,
                       std::vector<uint8_t>* out);

// ---- Index keys of rows ----

// The key of the row with values (one per column of def) in real index ri.
// *all_null (when given) tells whether every column of the index is Null.
// kCorrupt when the index names a column def lacks; kKeyNotEncodable as
// EncodeIndexKey gives it.
Result<std::vector<uint8_t>> RowIndexKey(const TableDef& def, const RealIndexDef& ri,
                                         const std::vector<Value>& values, bool jet4,
                                         bool* all_null = nullptr);

// ---- Rows ----

// The bytes a column's value takes in a row (fixed columns: exactly
// column.length bytes; variable: as stored, long values: the whole field).
// Checks what the column allows: kFieldTooSmall for text or binary longer than
// the column, kTypeMismatch for a value of the wrong kind (or, in a Jet 3
// file, text Windows-1252 cannot hold).
// REQUIRES: !value.is_null(), column is not Yes/No.
Status EncodeFieldBytes(const ColumnDef& column, const Value& value, LongValueSink* sink,
                        std::vector<uint8_t>* out, bool jet4 = true);

// A data row for values[i] in columns[i] (the table's columns in TableDef
// order), Jet 4 or Jet 3 (see data_page.cc for both layouts). Null values
// leave the null-mask bit clear; Yes/No values live in the null mask alone.
// sink takes the long values that do not stay in the row (may be null when
// the table has none). kRecordTooLarge when the row is longer than
// DataPageBuilder::MaxTableRowSize.
Status EncodeRow(const std::vector<ColumnDef>& columns, const std::vector<Value>& values,
                 LongValueSink* sink, std::vector<uint8_t>* out, bool jet4 = true);

// ---- Usage maps ----

// Pages one inline map row covers.
inline constexpr uint32_t kInlineMapBytes = 64;
inline constexpr uint32_t kInlineMapPages = kInlineMapBytes * 8;

// An inline (type 0) map row of bitmap_bytes bitmap bytes marking pages
// (tables' maps have kInlineMapBytes; the file's free-page map on page 1
// grows with the file); the start page is 0 when the bitmap reaches the
// highest page from there, otherwise the lowest page rounded down to a
// multiple of 8. False when the pages span more than the bitmap holds.
bool EncodeInlineUsageMap(const std::vector<uint32_t>& pages, std::vector<uint8_t>* row,
                          uint32_t bitmap_bytes = kInlineMapBytes);

// A reference (type 1) map: the map row lists map pages, each a bitmap of
// (page_size - 4) * 8 pages; map page k covers pages from k times that.
// page_of(k) gives the page number to use for map page k (allocating it);
// *map_pages receives (page number, bytes) of each map page written.
struct UsageMapPage {
  uint32_t page = 0;
  std::vector<uint8_t> bytes;
};
template <typename Allocate>
void EncodeReferenceUsageMap(const std::vector<uint32_t>& pages, uint32_t page_size,
                             Allocate page_of, std::vector<uint8_t>* row,
                             std::vector<UsageMapPage>* map_pages);

// ---- Table definitions ----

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

// ---- Column properties (LvProp blobs) ----

struct PropertyValue {
  std::string name;
  ColumnType type = ColumnType::kBool;  // the type of the value
  std::vector<uint8_t> data;
};

// Properties of one object: the table (object "") or a column.
struct PropertyBlock {
  std::string object;
  std::vector<PropertyValue> values;
};

// An "MR2" property blob: the names list, then the table's block (kind 0)
// and each column's block (kind 1).
std::vector<uint8_t> EncodePropertyBlob(const std::vector<PropertyBlock>& blocks);

// ---- Template definition ----

template <typename Allocate>
void EncodeReferenceUsageMap(const std::vector<uint32_t>& pages, uint32_t page_size,
                             Allocate page_of, std::vector<uint8_t>* row,
                             std::vector<UsageMapPage>* map_pages) {
  const uint32_t per_page = (page_size - 4) * 8;
  uint32_t last = 0;
  for (uint32_t p : pages) last = p > last ? p : last;
  const uint32_t count = last / per_page + 1;
  row->assign(1 + 4 * count, 0);
  (*row)[0] = 0x01;
  map_pages->clear();
  for (uint32_t k = 0; k < count; ++k) {
    UsageMapPage mp;
    mp.bytes.assign(page_size, 0);
    mp.bytes[0] = 0x05;
    mp.bytes[1] = 0x01;
    bool any = false;
    for (uint32_t p : pages) {
      if (p / per_page != k) continue;
      uint32_t bit = p % per_page;
      mp.bytes[4 + bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
      any = true;
    }
    if (!any) continue;  // a zero entry stands for a map page with no pages
    mp.page = page_of(k);
    for (int i = 0; i < 4; ++i) (*row)[1 + 4 * k + i] = static_cast<uint8_t>(mp.page >> (8 * i));
    map_pages->push_back(std::move(mp));
  }
}

// A new random Replication ID (version 4) as "{XXXXXXXX-XXXX-...}", for
// Replication ID AutoNumbers.
std::string NewGuidText();

}  // namespace jet

#endif  // NUVADRI_JET_ROW_ENCODE_H_
