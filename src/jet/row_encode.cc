// Encoders for Jet 4 rows and long-value fields. The layouts are drawn where
// they are read: rows and data pages in data_page.cc, table definitions in
// table_def.cc, usage maps in usage_map.cc, property blobs in catalog.cc.

#include "jet/row_encode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

#include "jet/format.h"
#include "jet/index_key.h"
#include "jet/text.h"

namespace jet {

namespace {

constexpr uint32_t kMaxLongValueLength = format::kLongValueLengthMask;

using format::Put16;
using format::Put32;
using format::Set16;
using format::Set32;

// Parses "[-]digits[.digits]" into a 128-bit magnitude scaled by scale.
// More digits than precision, or more decimals than scale that are not
// zeros, do not parse (nothing is rounded away).
bool ParseDecimal(const std::string& text, int precision, int scale, bool* negative,
                  uint32_t words[4]) {
  // The text is copied, and the scan below keeps a separate index into it; the whole text must be
  // digits apart from leading spaces, an optional sign and one point.
  std::string s = text;
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  *negative = false;
  // A leading '+' is accepted and leaves *negative false; only '-' sets it.
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) *negative = s[i++] == '-';
  std::string digits;
  // after stays -1 until a point is seen and then counts the decimals kept; a second point reaches
  // the final else branch and fails the parse.
  int after = -1;
  for (; i < s.size(); ++i) {
    if (s[i] == '.' && after < 0) {
      after = 0;
    } else if (s[i] >= '0' && s[i] <= '9') {
      if (after >= 0) {
        // Decimals past the scale are dropped, but only when they are zeros: with scale 2, "1.250"
        // keeps the digits 125, while "1.255" fails.
        if (after >= scale) {
          if (s[i] != '0') return false;  // more digits than the scale keeps
          continue;
        }
        ++after;
      }
      digits.push_back(s[i]);
    } else {
      return false;
    }
  }
  if (digits.empty()) return false;
  // Pads the decimals out to the scale, so the digits become the value times 10^scale: with scale
  // 2, "1.5" gives 150 and "7" (after still -1) gives 700.
  for (int k = std::max(after, 0); k < scale; ++k) digits.push_back('0');
  // Leading zeros are not counted against precision; for all zeros find_first_not_of gives npos,
  // which the min turns into a count of 0. For example, "0012" counts 2.
  const size_t significant = digits.size() - std::min(digits.find_first_not_of('0'), digits.size());
  if (significant > static_cast<size_t>(precision)) return false;
  for (int k = 0; k < 4; ++k) words[k] = 0;
  // Each digit does words = words * 10 + digit over a 128-bit number, with words[3] least
  // significant; a carry left over after words[0] means the value does not fit in 128 bits.
  for (char d : digits) {
    uint64_t carry = static_cast<uint64_t>(d - '0');
    for (int k = 3; k >= 0; --k) {
      uint64_t cur = static_cast<uint64_t>(words[k]) * 10 + carry;
      words[k] = static_cast<uint32_t>(cur);
      carry = cur >> 32;
    }
    if (carry != 0) return false;
  }
  return true;
}

// Returns -1 for any character that is not a hex digit; ParseGuid relies on that to reject the
// text.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces optional) to stored bytes.
bool ParseGuid(const std::string& text, uint8_t out[16]) {
  // Braces and dashes are skipped wherever they stand, so only the count of hex digits is checked,
  // not where the separators are.
  std::string hex;
  for (char c : text) {
    if (c == '{' || c == '}' || c == '-') continue;
    if (HexDigit(c) < 0) return false;
    hex.push_back(c);
  }
  if (hex.size() != 32) return false;
  // Text byte i goes to out[kOrder[i]]: the first four bytes are reversed, bytes 4-5 and 6-7 are
  // swapped, and the last eight keep their order.
  static const int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  for (int i = 0; i < 16; ++i) {
    out[kOrder[i]] = static_cast<uint8_t>(HexDigit(hex[2 * i]) * 16 + HexDigit(hex[2 * i + 1]));
  }
  return true;
}

// Appends v's bytes in host order; the comment below ties this to the stored little-endian layout.
template <typename T>
void PutRaw(std::vector<uint8_t>* out, T v) {
  uint8_t b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));  // the engine runs on little-endian machines
  out->insert(out->end(), b, b + sizeof(T));
}

}  // namespace

// ---- Long values ----

Status AppendLongValue(const std::vector<uint8_t>& data, LongValueSink* sink,
                       std::vector<uint8_t>* out) {
  // The length has to fit in the length bits of the header word, whose top byte holds the kind of
  // field.
  if (data.size() > kMaxLongValueLength) {
    return LongValueTooLong();
  }
  const uint32_t size = static_cast<uint32_t>(data.size());
  const size_t at = out->size();
  // The header is reserved zeroed before the kind is known, so that its unused bytes stay zero in
  // every branch.
  out->resize(at + format::kLongValueHeaderSize, 0);
  // Small data always stays inline; with no sink, larger data has nowhere to go and is refused.
  if (size <= kInlineLongValueLimit || sink == nullptr) {
    if (size > kInlineLongValueLimit) {
      return Status(Code::kUnsupported, "No place for a long value outside the row.");
    }
    // Inline kind: length in the low bits, kind flag in the top byte, with the data following the
    // header directly.
    Set32(out, at, size | (static_cast<uint32_t>(format::kLongValueInline) << 24));
    out->insert(out->end(), data.begin(), data.end());
    return Status::Ok();
  }
  const uint32_t max_row = sink->max_row_size();
  // Data that fits one sink row takes a single row, and only its pointer is stored after the
  // length.
  if (size <= max_row) {
    Result<uint32_t> ptr = sink->AddLongValueRow(data);
    if (!ptr.ok()) return ptr.status();
    Set32(out, at, size | (static_cast<uint32_t>(format::kLongValueSinglePage) << 24));
    Set32(out, at + format::kLongValuePointerOffset, *ptr);
    return Status::Ok();
  }
  // A chain: written last piece first, so each row knows the next.
  const uint32_t piece = max_row - 4;
  const uint32_t pieces = (size + piece - 1) / piece;
  uint32_t next = 0;
  // The loop counts k from pieces-1 down to 0 without unsigned underflow, so each row gets the
  // pointer to the piece after it; the last piece gets 0.
  for (uint32_t k = pieces; k-- > 0;) {
    const uint32_t from = k * piece;
    const uint32_t n = std::min(piece, size - from);
    std::vector<uint8_t> row;
    row.reserve(n + 4);
    Put32(&row, next);
    row.insert(row.end(), data.begin() + from, data.begin() + from + n);
    Result<uint32_t> ptr = sink->AddLongValueRow(row);
    if (!ptr.ok()) return ptr.status();
    next = *ptr;
  }
  // A chain leaves the top byte zero, and the header points at the first piece, which is the one
  // written last.
  Set32(out, at, size);
  Set32(out, at + format::kLongValuePointerOffset, next);
  return Status::Ok();
}

// ---- Rows ----

namespace {

// A Currency value: a whole number of ten-thousandths.
Status EncodeMoney(const ColumnDef& c, const Value& v, std::vector<uint8_t>* out) {
  using K = Value::Kind;
  if (v.kind() == K::kCurrency) {
    PutRaw(out, v.as_currency());
  } else if (v.kind() == K::kInteger) {
    // Whole numbers are scaled to ten-thousandths, so 3 is stored as 30000.
    PutRaw(out, v.as_integer() * 10000);
  } else if (v.kind() == K::kNumber) {
    // Rounded to the nearest ten-thousandth: 1.23456 is stored as 12346.
    PutRaw(out, static_cast<int64_t>(std::llround(v.as_number() * 10000)));
  } else {
    return TypeMismatch(c.info.name);
  }
  return Status::Ok();
}

// A Single, Double or Date/Time value.
Status EncodeFloating(const ColumnDef& c, const Value& v, std::vector<uint8_t>* out) {
  using K = Value::Kind;
  double d;
  if (v.kind() == K::kNumber) {
    d = v.as_number();
  } else if (v.kind() == K::kDate) {
    d = v.as_date();
  } else if (v.kind() == K::kInteger) {
    d = static_cast<double>(v.as_integer());
  } else {
    return TypeMismatch(c.info.name);
  }
  // Single is narrowed to a 4-byte float; Double and Date/Time are stored as 8-byte doubles, a
  // date as its double value.
  if (c.type == ColumnType::kFloat) {
    PutRaw(out, static_cast<float>(d));
  } else {
    PutRaw(out, d);
  }
  return Status::Ok();
}

// A Decimal value: its sign byte, then four 32-bit words.
Status EncodeDecimal(const ColumnDef& c, const Value& v, std::vector<uint8_t>* out) {
  using K = Value::Kind;
  bool negative = false;
  uint32_t w[4];
  std::string text;
  if (v.kind() == K::kText) {
    text = v.as_text();
  } else if (v.kind() == K::kInteger) {
    // Integers go through the same text parser, so scale and precision are checked alike: 42 with
    // scale 2 gives 4200.
    text = std::to_string(v.as_integer());
  } else {
    return TypeMismatch(c.info.name);
  }
  if (!ParseDecimal(text, c.precision, c.scale, &negative, w)) return TypeMismatch(c.info.name);
  out->push_back(negative ? 0x80 : 0x00);
  // Words go most significant first (w[0]), after the 0x80 or 0x00 sign byte.
  for (uint32_t word : w) Put32(out, word);
  return Status::Ok();
}

// A Text value, measured against the field's length in bytes.
Status EncodeText(const ColumnDef& c, const Value& v, std::vector<uint8_t>* out, bool jet4) {
  if (v.kind() != Value::Kind::kText) return TypeMismatch(c.info.name);
  if (!jet4) {
    std::vector<uint8_t> b;
    Status s = EncodeJet3Text(v.as_text(), c.info.name, &b);
    if (!s.ok()) return s;
    // Jet 3 measures the encoded single-byte text against the length.
    if (b.size() > c.length) return FieldTooSmall(c.info.name);
    out->insert(out->end(), b.begin(), b.end());
    return Status::Ok();
  }
  // Jet 4 measures two bytes per UTF-16 unit before any compression, so a value that would
  // compress below the length can still be too long.
  if (Utf16Length(v.as_text()) * 2 > c.length) return FieldTooSmall(c.info.name);
  AppendEncodedJet4Text(v.as_text(), c.compressed_text, out);
  return Status::Ok();
}

// A Memo value, stored as a long value.
Status EncodeMemo(const ColumnDef& c, const Value& v, LongValueSink* sink,
                  std::vector<uint8_t>* out, bool jet4) {
  if (v.kind() != Value::Kind::kText) return TypeMismatch(c.info.name);
  // The sink is told the column before any of this value's rows are added.
  if (sink != nullptr) sink->BeginColumn(c);
  if (!jet4) {
    std::vector<uint8_t> b;
    Status s = EncodeJet3Text(v.as_text(), c.info.name, &b);
    if (!s.ok()) return s;
    return AppendLongValue(b, sink, out);
  }
  return AppendLongValue(EncodeJet4Text(v.as_text(), c.compressed_text), sink, out);
}

}  // namespace

Status EncodeFieldBytes(const ColumnDef& c, const Value& v, LongValueSink* sink,
                        std::vector<uint8_t>* out, bool jet4) {
  using K = Value::Kind;
  const K k = v.kind();
  // Yes/No values count as integers here; any other kind fails in_range and gives a type mismatch.
  const bool integral = k == K::kInteger || k == K::kBool;
  auto in_range = [&](int64_t lo, int64_t hi) {
    return integral && v.as_integer() >= lo && v.as_integer() <= hi;
  };
  switch (c.type) {
    case ColumnType::kByte:  // Byte
      if (!in_range(0, 255)) return TypeMismatch(c.info.name);
      out->push_back(static_cast<uint8_t>(v.as_integer()));
      return Status::Ok();
    case ColumnType::kInt:  // Integer
      if (!in_range(-32768, 32767)) return TypeMismatch(c.info.name);
      PutRaw(out, static_cast<int16_t>(v.as_integer()));
      return Status::Ok();
    case ColumnType::kLong:  // Long
      if (!in_range(INT32_MIN, INT32_MAX)) return TypeMismatch(c.info.name);
      PutRaw(out, static_cast<int32_t>(v.as_integer()));
      return Status::Ok();
    case ColumnType::kMoney:  // Currency
      return EncodeMoney(c, v, out);
    case ColumnType::kFloat:     // Single
    case ColumnType::kDouble:    // Double
    case ColumnType::kDateTime:  // Date/Time
      return EncodeFloating(c, v, out);
    case ColumnType::kGuid: {  // Replication ID
      uint8_t g[16];
      if (k != K::kText || !ParseGuid(v.as_text(), g)) return TypeMismatch(c.info.name);
      out->insert(out->end(), g, g + 16);
      return Status::Ok();
    }
    case ColumnType::kNumeric:  // Decimal
      return EncodeDecimal(c, v, out);
    case ColumnType::kText:  // Text
      return EncodeText(c, v, out, jet4);
    case ColumnType::kBinary:  // Binary
      if (k != K::kBinary) return TypeMismatch(c.info.name);
      if (v.as_binary().size() > c.length) return FieldTooSmall(c.info.name);
      out->insert(out->end(), v.as_binary().begin(), v.as_binary().end());
      return Status::Ok();
    case ColumnType::kMemo:  // Memo
      return EncodeMemo(c, v, sink, out, jet4);
    case ColumnType::kOle:  // OLE
      if (k != K::kBinary) return TypeMismatch(c.info.name);
      if (sink != nullptr) sink->BeginColumn(c);
      return AppendLongValue(v.as_binary(), sink, out);
    default:
      if (k != K::kBinary) return TypeMismatch(c.info.name);
      // Other column types take binary values as they are; a fixed one needs exactly its length.
      if (c.fixed && v.as_binary().size() != c.length) return TypeMismatch(c.info.name);
      out->insert(out->end(), v.as_binary().begin(), v.as_binary().end());
      return Status::Ok();
  }
}

namespace {

// Bit number%8 of byte number/8 is set: column 10 sets bit 2 of byte 1.
void MarkPresent(const ColumnDef& c, std::vector<uint8_t>* mask) {
  (*mask)[c.number / 8] |= 1u << (c.number % 8);
}

// The fixed-length fields at their offsets after the column count, and the
// Yes/No fields, which live only in the null mask.
Status PutFixedFields(const std::vector<ColumnDef>& columns, const std::vector<Value>& values,
                      LongValueSink* sink, bool jet4, uint32_t data_start,
                      std::vector<uint8_t>* row, std::vector<uint8_t>* mask) {
  std::vector<uint8_t> field;
  for (size_t i = 0; i < columns.size(); ++i) {
    const ColumnDef& c = columns[i];
    const Value& v = values[i];
    // Yes/No: a nonzero value sets the bit, while zero and Null both leave it clear.
    if (c.type == ColumnType::kBool) {
      if (v.is_null()) continue;
      if (v.kind() != Value::Kind::kBool && v.kind() != Value::Kind::kInteger)
        return TypeMismatch(c.info.name);
      if (v.as_integer() != 0) MarkPresent(c, mask);
      continue;
    }
    // Variable columns are left for AppendVariableFields; a Null fixed field keeps the zeros
    // EncodeRow put there.
    if (v.is_null() || !c.fixed) continue;
    field.clear();
    Status s = EncodeFieldBytes(c, v, sink, &field, jet4);
    if (!s.ok()) return s;
    // Each fixed field must come out at exactly its column length, for example 4 bytes for a
    // Single.
    if (field.size() != c.length) return TypeMismatch(c.info.name);
    std::memcpy(&(*row)[data_start + c.fixed_offset], field.data(), field.size());
    MarkPresent(c, mask);
  }
  return Status::Ok();
}

// Variable data, in var-index order (vars sorted so); *offsets gets each
// field's offset from the row start and the end after the last.
Status AppendVariableFields(const std::vector<ColumnDef>& columns, const std::vector<Value>& values,
                            const std::vector<const ColumnDef*>& vars, uint32_t var_count,
                            LongValueSink* sink, bool jet4, uint32_t max_row,
                            std::vector<uint8_t>* row, std::vector<uint8_t>* mask,
                            std::vector<uint32_t>* offsets) {
  // One offset per var index plus the end offset, var_count + 1 entries in all.
  offsets->assign(var_count + 1, 0);
  size_t next_var = 0;
  for (uint32_t vi = 0; vi < var_count; ++vi) {
    (*offsets)[vi] = static_cast<uint32_t>(row->size());
    // A var index with no column, and a Null value, both get an empty field: its offset equals the
    // next one.
    if (next_var < vars.size() && vars[next_var]->var_index == vi) {
      const ColumnDef& c = *vars[next_var++];
      // vars point into columns, so the pointer difference gives the column's position, which also
      // indexes values.
      const Value& v = values[&c - columns.data()];
      if (!v.is_null()) {
        Status s = EncodeFieldBytes(c, v, sink, row, jet4);
        if (!s.ok()) return s;
        MarkPresent(c, mask);
      }
    }
    // The size is checked after each field, so encoding stops at the first field that makes the
    // row too long.
    if (row->size() > max_row) return RecordTooLarge();
  }
  (*offsets)[var_count] = static_cast<uint32_t>(row->size());
  return Status::Ok();
}

// Jet 3's offset table: one-byte offsets (end first), then one jump byte per
// 256-byte boundary the whole row crosses (last first), each naming the first
// offset entry at or past its boundary; a boundary that only the row's tail
// crosses gets a placeholder (0xFF, as Access writes it). A reader expects at
// most one placeholder.
Status AppendJet3OffsetTable(const std::vector<uint32_t>& offsets, uint32_t var_count,
                             size_t mask_size, std::vector<uint8_t>* row) {
  const uint32_t end = offsets[var_count];
  // The bytes after the data other than the jumps: var_count + 1 offsets, the count byte and the
  // null mask.
  const uint32_t tail = var_count + 1 + 1 + static_cast<uint32_t>(mask_size);
  uint32_t jumps = 0;
  while ((end + tail + jumps - 1) / 256 > jumps) ++jumps;
  // More jumps than boundaries in the data plus one would mean more than one placeholder.
  if (jumps > end / 256 + 1) return RecordTooLarge();
  // Only the low byte of each offset is stored, end first; the jump bytes supply the multiples of
  // 256.
  for (uint32_t k = var_count + 1; k-- > 0;) row->push_back(static_cast<uint8_t>(offsets[k]));
  for (uint32_t j = jumps; j-- > 0;) {
    uint32_t first = 0xFF;
    for (uint32_t k = 0; k <= var_count; ++k) {
      // Jump j is for boundary 256*(j+1); the first offset entry at or past it is named, else
      // 0xFF.
      if (offsets[k] >= 256 * (j + 1)) {
        first = k;
        break;
      }
    }
    row->push_back(static_cast<uint8_t>(first));
  }
  // The count byte goes last; EncodeRow appends the null mask after it.
  row->push_back(static_cast<uint8_t>(var_count));
  return Status::Ok();
}

}  // namespace

Status EncodeRow(const std::vector<ColumnDef>& columns, const std::vector<Value>& values,
                 LongValueSink* sink, std::vector<uint8_t>* out, bool jet4) {
  // Values must pair one to one with columns; a different count is refused before anything is
  // encoded.
  if (values.size() != columns.size()) {
    return ItemNotFound();
  }
  const format::Layout& lay = format::Layout::For(jet4);
  const uint32_t max_row = DataPageBuilder::MaxTableRowSize(lay.page_size);
  uint32_t column_count = 0;
  uint32_t fixed_end = 0;
  std::vector<const ColumnDef*> vars;
  for (const ColumnDef& c : columns) {
    // The column count comes from the highest column number + 1, so numbering gaps still get
    // null-mask bits.
    column_count = std::max<uint32_t>(column_count, c.number + 1u);
    // Yes/No columns take no fixed bytes, so they do not extend fixed_end.
    if (c.fixed && c.type != ColumnType::kBool) {
      fixed_end = std::max<uint32_t>(fixed_end, c.fixed_offset + c.length);
    }
    if (!c.fixed) vars.push_back(&c);
  }
  if (!jet4 && column_count > 255) return RecordTooLarge();
  std::sort(vars.begin(), vars.end(),
            [](const ColumnDef* a, const ColumnDef* b) { return a->var_index < b->var_index; });
  // var_count comes from the highest var_index after the sort, so gaps in the var indexes are
  // counted too.
  const uint32_t var_count = vars.empty() ? 0 : vars.back()->var_index + 1u;
  if (!jet4 && var_count > 255) return RecordTooLarge();
  const uint32_t data_start = lay.row_column_count_size;

  std::vector<uint8_t> row;
  row.reserve(512);  // most rows, with their variable fields
  // Fixed space is zeroed, so absent fixed fields read as zero bytes.
  row.assign(data_start + fixed_end, 0);
  if (jet4) {
    Set16(&row, 0, static_cast<uint16_t>(column_count));
  } else {
    row[0] = static_cast<uint8_t>(column_count);
  }
  // One bit per column, rounded up: 9 columns take 2 bytes.
  std::vector<uint8_t> mask((column_count + 7) / 8, 0);
  Status s = PutFixedFields(columns, values, sink, jet4, data_start, &row, &mask);
  if (!s.ok()) return s;
  std::vector<uint32_t> offsets;
  s = AppendVariableFields(columns, values, vars, var_count, sink, jet4, max_row, &row, &mask,
                           &offsets);
  if (!s.ok()) return s;
  if (var_count > 0 && jet4) {
    // Jet 4 offsets are 16 bits each, end first, followed by the var count.
    for (uint32_t k = var_count + 1; k-- > 0;) Put16(&row, static_cast<uint16_t>(offsets[k]));
    Put16(&row, static_cast<uint16_t>(var_count));
  } else if (var_count > 0) {
    s = AppendJet3OffsetTable(offsets, var_count, mask.size(), &row);
    if (!s.ok()) return s;
  }
  row.insert(row.end(), mask.begin(), mask.end());
  // The final check covers the offset table and the null mask as well as the data.
  if (row.size() > max_row) return RecordTooLarge();
  *out = std::move(row);
  return Status::Ok();
}

// ---- Index keys of rows ----

Result<std::vector<uint8_t>> RowIndexKey(const TableDef& def, const RealIndexDef& ri,
                                         const std::vector<Value>& values, bool jet4,
                                         bool* all_null) {
  bool nulls = true;
  for (const IndexColumnDef& ic : ri.columns) {
    // A position must fall inside both def.columns and values, since both are indexed by it.
    if (ic.position < 0 || static_cast<size_t>(ic.position) >= def.columns.size() ||
        static_cast<size_t>(ic.position) >= values.size()) {
      return Corrupt("an index names no column");
    }
    // nulls stays true only while every index column is Null; an index with no columns reports
    // true.
    nulls = nulls && values[ic.position].is_null();
  }
  if (all_null != nullptr) *all_null = nulls;
  // As EncodeIndexKey, without copying the values.
  std::vector<uint8_t> key;
  key.reserve(64);
  for (const IndexColumnDef& ic : ri.columns) {
    // Key parts follow the index's column order, each with its own ascending flag.
    const KeyColumn col{def.columns[ic.position].type, ic.ascending};
    Status st = AppendKeyPart(col, values[ic.position], jet4, &key);
    if (!st.ok()) return st;
  }
  return key;
}

std::string NewGuidText() {
  // The engine is seeded once, on first call, from random_device, and is shared by every later
  // call.
  static std::mt19937_64 random{std::random_device{}()};
  uint8_t b[16];
  for (int i = 0; i < 16; i += 8) {
    const uint64_t r = random();
    std::memcpy(b + i, &r, 8);
  }
  // The version nibble is set to 4 and the top two bits of byte 8 to 10 binary, the version 4 GUID
  // layout.
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);
  static const char* kHex = "0123456789ABCDEF";
  std::string s = "{";
  for (int i = 0; i < 16; ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 hex digits, in text byte
    // order.
    if (i == 4 || i == 6 || i == 8 || i == 10) s.push_back('-');
    s.push_back(kHex[b[i] >> 4]);
    s.push_back(kHex[b[i] & 15]);
  }
  return s + "}";
}

}  // namespace jet
