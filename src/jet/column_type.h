// The engine's one vocabulary of column types: the type a column is
// declared with, as its definition stores it (one byte), and what a caller
// sees of a column. The type bytes are the file format's own; no other
// spelling of them is used in the engine.

#ifndef NUVADRI_JET_COLUMN_TYPE_H_
#define NUVADRI_JET_COLUMN_TYPE_H_

#include <cstdint>
#include <string>

namespace jet {

// Column type bytes as the table definition stores them.
enum class ColumnType : uint8_t {
  kBool = 0x01,
  kByte = 0x02,
  kInt = 0x03,
  kLong = 0x04,
  kMoney = 0x05,
  kFloat = 0x06,
  kDouble = 0x07,
  kDateTime = 0x08,
  kBinary = 0x09,
  kText = 0x0A,
  kOle = 0x0B,
  kMemo = 0x0C,
  kGuid = 0x0F,
  kNumeric = 0x10,
};

struct ColumnInfo {
  std::string name;
  ColumnType type = ColumnType::kText;
  int length = 0;  // stored size in bytes (Jet 4 text: two a character)
  bool auto_number = false;
  bool variable_length = false;
  bool required = false;          // "Required" property
  bool allow_zero_length = true;  // "AllowZeroLength" property
};

// Columns whose values may live on long-value (LVAL) pages.
inline bool IsLongValueType(ColumnType t) {
  return t == ColumnType::kMemo || t == ColumnType::kOle;
}
// Columns that hold text.
inline bool IsTextType(ColumnType t) { return t == ColumnType::kText || t == ColumnType::kMemo; }

}  // namespace jet

#endif  // NUVADRI_JET_COLUMN_TYPE_H_
