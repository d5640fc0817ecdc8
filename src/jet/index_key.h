// Index keys: the bytes an index entry stores for a row's column values.
//
// Keys compare as plain byte strings: an index is in key order when its
// entries' keys are in memcmp order. A key is the concatenation of one part
// per index column:
//
//   Null            0x00 ascending, 0xFF descending, nothing after it
//   Yes/No          0x7F then 0x00 (Yes) or 0xFF (No)
//   Byte            0x7F then the byte
//   Integer, Long   0x7F then the value big-endian with its sign bit flipped
//   Currency        0x7F then the 64-bit count of ten-thousandths, likewise
//   Single, Double,
//   Date/Time       0x7F then the IEEE bits big-endian: sign bit flipped for
//                   positive values, every bit inverted for negative ones
//   Text            0x7F then the sort key of the text (index_key.cc)
//   Replication ID  0x7F then the 16 bytes in the order "{...}" writes them,
//                   as 8 bytes, 0x09, 8 bytes, 0x08
//
// A descending column inverts every byte of its part (the flag becomes 0x80);
// a Jet 4 descending text part also ends in one more 0x00 byte, and a
// descending Replication ID keeps its 0x09.

#ifndef NUVADRI_JET_INDEX_KEY_H_
#define NUVADRI_JET_INDEX_KEY_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "jet/column_type.h"
#include "jet/status.h"
#include "jet/value.h"

namespace jet {

struct KeyColumn {
  ColumnType type = ColumnType::kText;
  bool ascending = true;
};

// Appends the key part of one column value to *key.
//   - value kinds: Null for any column; Bool (or Integer, non-zero is Yes) for
//     Yes/No; Integer for Byte/Integer/Long (in the column's range); Currency or
//     Integer for Currency; Number or Integer for Single/Double; Date or Number
//     for Date/Time; Text for Text; Text "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}"
//     for Replication ID.
//   - text: Jet 4 uses Access's "General" sort order, Jet 3 the order of
//     Access 97 (text held in Windows-1252). Text holding a character whose
//     weight is not known, or a mix of characters whose combined key has not
//     been learned (the table at the top of index_key.cc), gives
//     Code::kKeyNotEncodable and leaves *key as it was.
//   - a value of the wrong kind or out of range gives Code::kTypeMismatch; a
//     column type that cannot be indexed here gives Code::kUnsupported.
Status AppendKeyPart(const KeyColumn& column, const Value& value, bool jet4,
                     std::vector<uint8_t>* key);

// The whole key of a row for an index on columns.
// REQUIRES: values.size() == columns.size()
Result<std::vector<uint8_t>> EncodeIndexKey(const std::vector<KeyColumn>& columns,
                                            const std::vector<Value>& values, bool jet4);

// The ascending key part of a non-null text (flag byte included).
Result<std::vector<uint8_t>> EncodeTextKey(std::string_view utf8, bool jet4);

// The same, always made a character at a time: plain ASCII text otherwise
// takes a shorter way to the same bytes, which tests hold against this one.
Result<std::vector<uint8_t>> EncodeTextKeyCharByChar(std::string_view utf8, bool jet4);

}  // namespace jet

#endif  // NUVADRI_JET_INDEX_KEY_H_
