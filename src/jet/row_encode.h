// Encoders for rows: a data row's bytes from its values (Jet 4 and Jet 3),
// the long-value fields of Memo and OLE values (their rows go to a
// LongValueSink), index keys of a row, and the property blobs of Jet 4
// tables. They build bytes only; which page a row goes on is the caller's
// business (the page writer and the record set's changes).
//
// The layouts are drawn once in the codebase: data pages, rows and long-value
// fields in data_page.cc, table definitions in table_def.cc, usage maps in
// usage_map.cc, index pages in index_node.cc, text in text.h. Every offset
// comes from format.h (format::Layout) or index_node.h.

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

// A new random Replication ID (version 4) as "{XXXXXXXX-XXXX-...}", for
// Replication ID AutoNumbers.
std::string NewGuidText();

}  // namespace jet

#endif  // NUVADRI_JET_ROW_ENCODE_H_
