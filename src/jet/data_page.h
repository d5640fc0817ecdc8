// Data pages and the rows on them (layouts drawn in data_page.cc).

#ifndef NUVADRI_JET_DATA_PAGE_H_
#define NUVADRI_JET_DATA_PAGE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "jet/format.h"
#include "jet/page_source.h"
#include "jet/status.h"
#include "jet/table_def.h"
#include "jet/value.h"

namespace jet {

// The row count of a data page, or 0 when the count's table cannot fit.
uint16_t DataPageRowCount(const uint8_t* page, const format::Layout& layout);

// Bounds of row slot on a data page: [*start, *end) and the slot's flag bits
// (kRowDeleted, kRowOverflow). False when the slot does not exist or its
// bounds are not inside the page.
bool LocateRow(const uint8_t* page, const format::Layout& layout, uint32_t slot, uint32_t* start,
               uint32_t* end, uint16_t* flags);

// Reads the bytes of the row at row pointer ptr (data or long-value page),
// following no overflow pointers. kCorrupt when it is not there.
Status ReadRowBytes(PageSource& source, uint32_t ptr, std::vector<uint8_t>* out);

// The parts of one row. Init points it at a row's bytes (which must stay
// valid while it is used); the accessors then cost no allocation.
class RowView {
 public:
  // False when the row is malformed (counts that do not fit its bytes).
  // has_var_columns: the table has variable columns (rows then carry an
  // offset table).
  bool Init(const uint8_t* row, uint32_t size, const format::Layout& layout, bool has_var_columns);

  // Whether column c has a value (for Yes/No: its value).
  bool Present(const ColumnDef& c) const;
  // The bytes of column c (fixed: length bytes; variable: as stored).
  // False when the column is Null or missing from this row.
  bool Bytes(const ColumnDef& c, const uint8_t** data, uint32_t* size) const;

 private:
  const uint8_t* row_ = nullptr;
  uint32_t size_ = 0;
  uint32_t column_count_ = 0;
  uint32_t null_mask_ = 0;  // offset
  uint32_t fixed_start_ = 0;
  uint32_t var_count_ = 0;
  uint32_t fixed_count_ = 0;
  bool jet4_ = false;
  uint32_t var_table_ = 0;             // Jet 4: offset of entry 0; entry i lies 2 * i below
  std::vector<uint16_t> var_offsets_;  // Jet 3: var_count_ + 1 entries, jumps applied
};

// Decodes column c's value from a row. Long values (Memo, OLE) kept outside
// the row are read through source.
Result<Value> DecodeValue(const RowView& row, const ColumnDef& c, PageSource& source,
                          uint16_t code_page);

// Appends a text column's value (Text or Memo) as UTF-8 to *out; false for
// Null. Faster than DecodeValue for scans.
Result<bool> AppendText(const RowView& row, const ColumnDef& c, PageSource& source,
                        uint16_t code_page, std::string* out);

// Reads a long value's data from its 12-byte field.
Status ReadLongValue(PageSource& source, const uint8_t* field, uint32_t size,
                     std::vector<uint8_t>* out);

// Text of a Replication ID: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::string GuidText(const uint8_t* b);
// Decimal text of a NUMERIC field (17 bytes: sign, then four uint32 words,
// most significant first) with scale digits after the point.
std::string NumericText(const uint8_t* b, int scale);

}  // namespace jet

#endif  // NUVADRI_JET_DATA_PAGE_H_
