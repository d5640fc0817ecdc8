// Encoders for Jet 4 page structures. The layouts are drawn where they are
// read: rows and data pages in data_page.cc, table definitions in
// table_def.cc, usage maps in usage_map.cc. What a table definition holds
// beyond the reader's drawing, as Access 2000 writes it (seen in every
// definition of fixtures/access/jet4):
//
//   +12 u32 1625 (also the first four bytes of every column entry and every
//       logical index entry); +24 u8 1; the rest up to +40 zero.
//   real index count entry: u32 0 | u32 rows in the index | u32 0
//   column entry +11 u16 0x0409 (sort order "General"; numeric columns hold
//       precision and scale there instead), +16 u8 1 on Text and Memo columns
//       whose text may be compressed (user tables; system tables store plain
//       UTF-16); flags 0x20 also on MSysObjects.Owner and MSysACEs.SID
//   real index entry +0 u32 1923; column order byte 0x01 ascending, 0x00
//       descending (compIndexTestV2000.mdb page 15); flags always carry 0x80
//       (0x89 on primary keys, 0x80 on plain indexes)
//   logical index entry +21 u8 4, +22 u8 4 when it belongs to no
//       relationship
//   after the index names: for each Memo/OLE column u16 column number, the
//       row pointers of its LVAL pages' used and free maps; then u16 0xFFFF.
//
// Property blobs ("MR2"):
//   "MR2\0" | blocks: u32 size (with these 6 bytes) | u16 kind
//     kind 0x80 names: (u16 byte length, UTF-16LE name) ...
//     kind 0x00 (table) / 0x01 (column):
//       u32 name block size (6 + name bytes) | u16 name bytes | name
//       entries: u16 size | u8 0 | u8 value type | u16 name index |
//                u16 value bytes | value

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

// Table definitions, property blobs and index trees are built for Jet 4 only.
const format::Layout& L = format::kJet4;

constexpr uint32_t kTableDefMagic = 1625;
constexpr uint32_t kRealIndexMagic = 1923;
constexpr uint16_t kGeneralSortOrder = 0x0409;
constexpr uint32_t kTableDefHeader = 8;  // type, 0x01, free space, next page
constexpr uint32_t kMaxLongValueLength = format::kLongValueLengthMask;

void Put16(std::vector<uint8_t>* out, uint16_t v) {
  out->push_back(static_cast<uint8_t>(v));
  out->push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Set16(std::vector<uint8_t>* out, size_t at, uint16_t v) { format::Store16(&(*out)[at], v); }
void Set32(std::vector<uint8_t>* out, size_t at, uint32_t v) { format::Store32(&(*out)[at], v); }

// Next code point of utf8 from *i; bytes that are not valid UTF-8 are taken as
// Windows-1252 characters (as the reader's text.h maps them).
uint32_t NextCodePoint(std::string_view s, size_t* i) {
  const uint8_t c = static_cast<uint8_t>(s[*i]);
  const int extra = c < 0x80             ? 0
                    : (c & 0xE0) == 0xC0 ? 1
                    : (c & 0xF0) == 0xE0 ? 2
                    : (c & 0xF8) == 0xF0 ? 3
                                         : -1;
  if (extra > 0 && *i + extra < s.size()) {
    uint32_t cp = c & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; ok && k <= extra; ++k) {
      const uint8_t t = static_cast<uint8_t>(s[*i + k]);
      ok = (t & 0xC0) == 0x80;
      cp = (cp << 6) | (t & 0x3F);
    }
    if (ok) {
      *i += extra + 1;
      return cp;
    }
  }
  ++*i;
  return c;  // ASCII, or a lone byte taken as its Latin-1 value
}

std::vector<uint16_t> Utf16Units(std::string_view utf8) {
  std::vector<uint16_t> units;
  units.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    uint32_t cp = NextCodePoint(utf8, &i);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      units.push_back(static_cast<uint16_t>(0xD800 + (cp >> 10)));
      units.push_back(static_cast<uint16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      units.push_back(static_cast<uint16_t>(cp));
    }
  }
  return units;
}

Status Mismatch(const ColumnDef& c) {
  return Status(Code::kTypeMismatch, "Data type conversion error. (field '" + c.info.name + "')");
}

Status TooSmall(const ColumnDef& c) {
  return Status(Code::kFieldTooSmall,
                "The field is too small to accept the amount of data you attempted to "
                "add. (field '" +
                    c.info.name + "')");
}

Status RowTooLarge() { return Status(Code::kRecordTooLarge, "Record is too large."); }

// Parses "[-]digits[.digits]" into a 128-bit magnitude scaled by scale.
// More digits than precision, or more decimals than scale that are not
// zeros, do not parse (nothing is rounded away).
bool ParseDecimal(const std::string& text, int precision, int scale, bool* negative,
                  uint32_t words[4]) {
  std::string s = text;
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  *negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) *negative = s[i++] == '-';
  std::string digits;
  int after = -1;
  for (; i < s.size(); ++i) {
    if (s[i] == '.' && after < 0) {
      after = 0;
    } else if (s[i] >= '0' && s[i] <= '9') {
      if (after >= 0) {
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
  for (int k = std::max(after, 0); k < scale; ++k) digits.push_back('0');
  const size_t significant = digits.size() - std::min(digits.find_first_not_of('0'), digits.size());
  if (significant > static_cast<size_t>(precision)) return false;
  for (int k = 0; k < 4; ++k) words[k] = 0;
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

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces optional) to stored bytes.
bool ParseGuid(const std::string& text, uint8_t out[16]) {
  std::string hex;
  for (char c : text) {
    if (c == '{' || c == '}' || c == '-') continue;
    if (HexDigit(c) < 0) return false;
    hex.push_back(c);
  }
  if (hex.size() != 32) return false;
  static const int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  for (int i = 0; i < 16; ++i) {
    out[kOrder[i]] = static_cast<uint8_t>(HexDigit(hex[2 * i]) * 16 + HexDigit(hex[2 * i + 1]));
  }
  return true;
}

template <typename T>
void PutRaw(std::vector<uint8_t>* out, T v) {
  uint8_t b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));  // the engine runs on little-endian machines
  out->insert(out->end(), b, b + sizeof(T));
}

}  // namespace

// ---- Text ----

std::vector<uint8_t> Utf16Le(std::string_view utf8) {
  std::vector<uint8_t> out;
  for (uint16_t u : Utf16Units(utf8)) Put16(&out, u);
  return out;
}

size_t Utf16Length(std::string_view utf8) { return Utf16Units(utf8).size(); }

std::vector<uint8_t> EncodeJet4Text(std::string_view utf8, bool compress) {
  std::vector<uint16_t> units = Utf16Units(utf8);
  bool narrow = compress && !units.empty();
  for (uint16_t u : units) narrow = narrow && u != 0 && u < 0x100;
  std::vector<uint8_t> out;
  if (narrow) {
    out.reserve(units.size() + 2);
    out.push_back(format::kCompressedTextMarker[0]);
    out.push_back(format::kCompressedTextMarker[1]);
    for (uint16_t u : units) out.push_back(static_cast<uint8_t>(u));
  } else {
    out.reserve(units.size() * 2);
    for (uint16_t u : units) Put16(&out, u);
  }
  return out;
}

Status EncodeJet3Text(std::string_view utf8, const std::string& field, std::vector<uint8_t>* out) {
  out->clear();
  out->reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const size_t at = i;
    const uint32_t cp = NextCodePoint(utf8, &i);
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF && i - at > 1)) {
      out->push_back(static_cast<uint8_t>(cp));
      continue;
    }
    if (i - at == 1) {  // not UTF-8: a Windows-1252 byte already
      out->push_back(static_cast<uint8_t>(cp));
      continue;
    }
    int byte = -1;
    for (int b = 0x80; b < 0xA0 && byte < 0; ++b) {
      if (Cp1252ToUnicode(static_cast<uint8_t>(b)) == cp) byte = b;
    }
    if (byte < 0) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", cp);
      return Status(Code::kTypeMismatch,
                    "Data type conversion error. The character " + std::string(code) +
                        " cannot be stored in this Access 97 database (field '" + field + "').");
    }
    out->push_back(static_cast<uint8_t>(byte));
  }
  return Status::Ok();
}

// ---- Long values ----

Status AppendLongValue(const std::vector<uint8_t>& data, LongValueSink* sink,
                       std::vector<uint8_t>* out) {
  if (data.size() > kMaxLongValueLength) {
    return Status(Code::kFieldTooSmall, "The field is too small to accept the amount of data.");
  }
  const uint32_t size = static_cast<uint32_t>(data.size());
  const size_t at = out->size();
  out->resize(at + format::kLongValueHeaderSize, 0);
  if (size <= kInlineLongValueLimit || sink == nullptr) {
    if (size > kInlineLongValueLimit) {
      return Status(Code::kUnsupported, "No place for a long value outside the row.");
    }
    Set32(out, at, size | (static_cast<uint32_t>(format::kLongValueInline) << 24));
    out->insert(out->end(), data.begin(), data.end());
    return Status::Ok();
  }
  const uint32_t max_row = sink->max_row_size();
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
  Set32(out, at, size);
  Set32(out, at + format::kLongValuePointerOffset, next);
  return Status::Ok();
}

// ---- Rows ----

Status EncodeFieldBytes(const ColumnDef& c, const Value& v, LongValueSink* sink,
                        std::vector<uint8_t>* out, bool jet4) {
  using K = Value::Kind;
  const K k = v.kind();
  const bool integral = k == K::kInteger || k == K::kBool;
  auto in_range = [&](int64_t lo, int64_t hi) {
    return integral && v.as_integer() >= lo && v.as_integer() <= hi;
  };
  switch (c.type) {
    case ColumnType::kByte:  // Byte
      if (!in_range(0, 255)) return Mismatch(c);
      out->push_back(static_cast<uint8_t>(v.as_integer()));
      return Status::Ok();
    case ColumnType::kInt:  // Integer
      if (!in_range(-32768, 32767)) return Mismatch(c);
      PutRaw(out, static_cast<int16_t>(v.as_integer()));
      return Status::Ok();
    case ColumnType::kLong:  // Long
      if (!in_range(INT32_MIN, INT32_MAX)) return Mismatch(c);
      PutRaw(out, static_cast<int32_t>(v.as_integer()));
      return Status::Ok();
    case ColumnType::kMoney:  // Currency
      if (k == K::kCurrency) {
        PutRaw(out, v.as_currency());
      } else if (k == K::kInteger) {
        PutRaw(out, v.as_integer() * 10000);
      } else if (k == K::kNumber) {
        PutRaw(out, static_cast<int64_t>(std::llround(v.as_number() * 10000)));
      } else {
        return Mismatch(c);
      }
      return Status::Ok();
    case ColumnType::kFloat:       // Single
    case ColumnType::kDouble:      // Double
    case ColumnType::kDateTime: {  // Date/Time
      double d;
      if (k == K::kNumber) {
        d = v.as_number();
      } else if (k == K::kDate) {
        d = v.as_date();
      } else if (k == K::kInteger) {
        d = static_cast<double>(v.as_integer());
      } else {
        return Mismatch(c);
      }
      if (c.type == ColumnType::kFloat) {
        PutRaw(out, static_cast<float>(d));
      } else {
        PutRaw(out, d);
      }
      return Status::Ok();
    }
    case ColumnType::kGuid: {  // Replication ID
      uint8_t g[16];
      if (k != K::kText || !ParseGuid(v.as_text(), g)) return Mismatch(c);
      out->insert(out->end(), g, g + 16);
      return Status::Ok();
    }
    case ColumnType::kNumeric: {  // Decimal
      bool negative = false;
      uint32_t w[4];
      std::string text;
      if (k == K::kText) {
        text = v.as_text();
      } else if (k == K::kInteger) {
        text = std::to_string(v.as_integer());
      } else {
        return Mismatch(c);
      }
      if (!ParseDecimal(text, c.precision, c.scale, &negative, w)) return Mismatch(c);
      out->push_back(negative ? 0x80 : 0x00);
      for (uint32_t word : w) Put32(out, word);
      return Status::Ok();
    }
    case ColumnType::kText: {  // Text
      if (k != K::kText) return Mismatch(c);
      if (!jet4) {
        std::vector<uint8_t> b;
        Status s = EncodeJet3Text(v.as_text(), c.info.name, &b);
        if (!s.ok()) return s;
        if (b.size() > c.length) return TooSmall(c);
        out->insert(out->end(), b.begin(), b.end());
        return Status::Ok();
      }
      if (Utf16Length(v.as_text()) * 2 > c.length) {
        return Status(Code::kFieldTooSmall,
                      "The field is too small to accept the amount of data you attempted to "
                      "add. (field '" +
                          c.info.name + "')");
      }
      std::vector<uint8_t> b = EncodeJet4Text(v.as_text(), c.compressed_text);
      out->insert(out->end(), b.begin(), b.end());
      return Status::Ok();
    }
    case ColumnType::kBinary: {  // Binary
      if (k != K::kBinary) return Mismatch(c);
      if (v.as_binary().size() > c.length) {
        return Status(Code::kFieldTooSmall,
                      "The field is too small to accept the amount of data "
                      "you attempted to add. (field '" +
                          c.info.name + "')");
      }
      out->insert(out->end(), v.as_binary().begin(), v.as_binary().end());
      return Status::Ok();
    }
    case ColumnType::kMemo:  // Memo
      if (k != K::kText) return Mismatch(c);
      if (sink != nullptr) sink->BeginColumn(c);
      if (!jet4) {
        std::vector<uint8_t> b;
        Status s = EncodeJet3Text(v.as_text(), c.info.name, &b);
        if (!s.ok()) return s;
        return AppendLongValue(b, sink, out);
      }
      return AppendLongValue(EncodeJet4Text(v.as_text(), c.compressed_text), sink, out);
    case ColumnType::kOle:  // OLE
      if (k != K::kBinary) return Mismatch(c);
      if (sink != nullptr) sink->BeginColumn(c);
      return AppendLongValue(v.as_binary(), sink, out);
    default:
      if (k != K::kBinary) return Mismatch(c);
      if (c.fixed && v.as_binary().size() != c.length) return Mismatch(c);
      out->insert(out->end(), v.as_binary().begin(), v.as_binary().end());
      return Status::Ok();
  }
}

Status EncodeRow(const std::vector<ColumnDef>& columns, const std::vector<Value>& values,
                 LongValueSink* sink, std::vector<uint8_t>* out, bool jet4) {
  if (values.size() != columns.size()) {
    return Status(Code::kItemNotFound, "Item not found in this collection.");
  }
  const format::Layout& lay = format::Layout::For(jet4);
  const uint32_t max_row = DataPageBuilder::MaxTableRowSize(lay.page_size);
  uint32_t column_count = 0;
  uint32_t fixed_end = 0;
  std::vector<const ColumnDef*> vars;
  for (const ColumnDef& c : columns) {
    column_count = std::max<uint32_t>(column_count, c.number + 1u);
    if (c.fixed && c.type != ColumnType::kBool) {
      fixed_end = std::max<uint32_t>(fixed_end, c.fixed_offset + c.length);
    }
    if (!c.fixed) vars.push_back(&c);
  }
  if (!jet4 && column_count > 255) return RowTooLarge();
  std::sort(vars.begin(), vars.end(),
            [](const ColumnDef* a, const ColumnDef* b) { return a->var_index < b->var_index; });
  const uint32_t var_count = vars.empty() ? 0 : vars.back()->var_index + 1u;
  if (!jet4 && var_count > 255) return RowTooLarge();
  const uint32_t data_start = lay.row_column_count_size;

  std::vector<uint8_t> row(data_start + fixed_end, 0);
  if (jet4) {
    Set16(&row, 0, static_cast<uint16_t>(column_count));
  } else {
    row[0] = static_cast<uint8_t>(column_count);
  }
  std::vector<uint8_t> mask((column_count + 7) / 8, 0);
  auto present = [&](const ColumnDef& c) { mask[c.number / 8] |= 1u << (c.number % 8); };

  std::vector<uint8_t> field;
  for (size_t i = 0; i < columns.size(); ++i) {
    const ColumnDef& c = columns[i];
    const Value& v = values[i];
    if (c.type == ColumnType::kBool) {
      if (v.is_null()) continue;
      if (v.kind() != Value::Kind::kBool && v.kind() != Value::Kind::kInteger) return Mismatch(c);
      if (v.as_integer() != 0) present(c);
      continue;
    }
    if (v.is_null() || !c.fixed) continue;
    field.clear();
    Status s = EncodeFieldBytes(c, v, sink, &field, jet4);
    if (!s.ok()) return s;
    if (field.size() != c.length) return Mismatch(c);
    std::memcpy(&row[data_start + c.fixed_offset], field.data(), field.size());
    present(c);
  }
  // Variable data, in var-index order; offsets from the row start.
  std::vector<uint32_t> offsets(var_count + 1, 0);
  size_t next_var = 0;
  for (uint32_t vi = 0; vi < var_count; ++vi) {
    offsets[vi] = static_cast<uint32_t>(row.size());
    if (next_var < vars.size() && vars[next_var]->var_index == vi) {
      const ColumnDef& c = *vars[next_var++];
      const Value& v = values[&c - columns.data()];
      if (!v.is_null()) {
        field.clear();
        Status s = EncodeFieldBytes(c, v, sink, &field, jet4);
        if (!s.ok()) return s;
        row.insert(row.end(), field.begin(), field.end());
        present(c);
      }
    }
    if (row.size() > max_row) return RowTooLarge();
  }
  offsets[var_count] = static_cast<uint32_t>(row.size());
  if (var_count > 0 && jet4) {
    for (uint32_t k = var_count + 1; k-- > 0;) Put16(&row, static_cast<uint16_t>(offsets[k]));
    Put16(&row, static_cast<uint16_t>(var_count));
  } else if (var_count > 0) {
    // Jet 3: one-byte offsets (end first), then one jump byte per 256-byte
    // boundary the whole row crosses (last first), each naming the first
    // offset entry at or past its boundary; a boundary that only the row's
    // tail crosses gets a placeholder (0xFF, as Access writes it). A reader
    // expects at most one placeholder.
    const uint32_t end = offsets[var_count];
    const uint32_t tail = var_count + 1 + 1 + static_cast<uint32_t>(mask.size());
    uint32_t jumps = 0;
    while ((end + tail + jumps - 1) / 256 > jumps) ++jumps;
    if (jumps > end / 256 + 1) return RowTooLarge();
    for (uint32_t k = var_count + 1; k-- > 0;) row.push_back(static_cast<uint8_t>(offsets[k]));
    for (uint32_t j = jumps; j-- > 0;) {
      uint32_t first = 0xFF;
      for (uint32_t k = 0; k <= var_count; ++k) {
        if (offsets[k] >= 256 * (j + 1)) {
          first = k;
          break;
        }
      }
      row.push_back(static_cast<uint8_t>(first));
    }
    row.push_back(static_cast<uint8_t>(var_count));
  }
  row.insert(row.end(), mask.begin(), mask.end());
  if (row.size() > max_row) return RowTooLarge();
  *out = std::move(row);
  return Status::Ok();
}

// ---- Index keys of rows ----

Result<std::vector<uint8_t>> RowIndexKey(const TableDef& def, const RealIndexDef& ri,
                                         const std::vector<Value>& values, bool jet4,
                                         bool* all_null) {
  bool nulls = true;
  for (const IndexColumnDef& ic : ri.columns) {
    if (ic.position < 0 || static_cast<size_t>(ic.position) >= def.columns.size() ||
        static_cast<size_t>(ic.position) >= values.size()) {
      return Status(Code::kCorrupt, "The database is damaged: an index names no column.");
    }
    nulls = nulls && values[ic.position].is_null();
  }
  if (all_null != nullptr) *all_null = nulls;
  // As EncodeIndexKey, without copying the values.
  std::vector<uint8_t> key;
  for (const IndexColumnDef& ic : ri.columns) {
    const KeyColumn col{def.columns[ic.position].type, ic.ascending};
    Status st = AppendKeyPart(col, values[ic.position], jet4, &key);
    if (!st.ok()) return st;
  }
  return key;
}

// ---- Usage maps ----

bool EncodeInlineUsageMap(const std::vector<uint32_t>& pages, std::vector<uint8_t>* row,
                          uint32_t bitmap_bytes) {
  const uint32_t covered = bitmap_bytes * 8;
  uint32_t first = pages.empty() ? 0 : *std::min_element(pages.begin(), pages.end());
  uint32_t last = pages.empty() ? 0 : *std::max_element(pages.begin(), pages.end());
  // Access starts the maps of small files at page 0.
  uint32_t start = last < covered ? 0 : first & ~7u;
  if (last - start >= covered) return false;
  row->assign(format::kUsageMapInlineBits + bitmap_bytes, 0);
  (*row)[0] = format::kUsageMapInline;
  Set32(row, format::kUsageMapInlineStart, start);
  for (uint32_t p : pages) {
    uint32_t bit = p - start;
    (*row)[format::kUsageMapInlineBits + bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
  }
  return true;
}

// ---- Table definitions ----

Result<std::vector<uint8_t>> EncodeTableDef(const TableDef& def, const TableDefExtras& extras) {
  if (def.columns.size() > 255) {
    return Status(Code::kUnsupported, "A table holds at most 255 fields.");
  }
  std::vector<uint8_t> b(L.tdef_real_index_start, 0);
  b[0] = format::kPageTableDef;
  b[1] = 0x01;
  Set32(&b, 12, kTableDefMagic);
  Set32(&b, L.tdef_row_count, def.row_count);
  Set32(&b, L.tdef_autonumber, def.autonumber);
  b[24] = 0x01;
  b[L.tdef_table_type] = def.table_type;
  Set16(&b, L.tdef_max_columns, def.max_columns);
  Set16(&b, L.tdef_var_columns, def.var_columns);
  Set16(&b, L.tdef_columns, static_cast<uint16_t>(def.columns.size()));
  Set32(&b, L.tdef_indexes, static_cast<uint32_t>(def.indexes.size()));
  Set32(&b, L.tdef_real_indexes, static_cast<uint32_t>(def.real_indexes.size()));
  Set32(&b, L.tdef_used_pages, def.used_pages);
  Set32(&b, L.tdef_free_pages, def.free_pages);

  for (size_t i = 0; i < def.real_indexes.size(); ++i) {
    Put32(&b, 0);
    Put32(&b, i < extras.index_row_counts.size() ? extras.index_row_counts[i] : 0);
    Put32(&b, 0);
  }
  for (const ColumnDef& c : def.columns) {
    const size_t e = b.size();
    b.resize(e + L.column_entry_size, 0);
    b[e + L.col_type] = static_cast<uint8_t>(c.type);
    Set32(&b, e + 1, kTableDefMagic);
    Set16(&b, e + L.col_number, c.number);
    Set16(&b, e + L.col_var_index, c.var_index);
    Set16(&b, e + L.col_row_number, c.row_number);
    if (c.type == ColumnType::kNumeric) {
      b[e + L.col_precision] = c.precision;
      b[e + L.col_scale] = c.scale;
    } else {
      Set16(&b, e + L.col_sort_order, c.sort_order != 0 ? c.sort_order : kGeneralSortOrder);
    }
    b[e + L.col_flags] = static_cast<uint8_t>(c.flags | extras.extra_column_flags);
    if (c.compressed_text && (c.type == ColumnType::kText || c.type == ColumnType::kMemo))
      b[e + L.col_flags + 1] = 0x01;
    Set16(&b, e + L.col_fixed_offset, c.fixed ? c.fixed_offset : 0);
    Set16(&b, e + L.col_length, c.length);
  }
  auto put_name = [&](const std::string& name) -> Status {
    std::vector<uint8_t> n = Utf16Le(name);
    if (n.size() > 128) return Status(Code::kUnsupported, "Name too long: '" + name + "'.");
    Put16(&b, static_cast<uint16_t>(n.size()));
    b.insert(b.end(), n.begin(), n.end());
    return Status::Ok();
  };
  for (const ColumnDef& c : def.columns) {
    Status s = put_name(c.info.name);
    if (!s.ok()) return s;
  }
  for (const RealIndexDef& ri : def.real_indexes) {
    const size_t e = b.size();
    b.resize(e + L.real_index_size, 0);
    Set32(&b, e, kRealIndexMagic);
    for (uint32_t k = 0; k < format::kIndexColumnSlots; ++k) {
      const size_t at = e + L.ri_columns + 3 * k;
      if (k < ri.columns.size()) {
        Set16(&b, at, ri.columns[k].column_number);
        b[at + 2] = ri.columns[k].ascending ? format::kIndexAscending : 0x00;
      } else {
        Set16(&b, at, format::kIndexColumnUnused);
      }
    }
    Set32(&b, e + L.ri_used_pages, ri.used_pages);
    Set32(&b, e + L.ri_root_page, ri.root_page);
    b[e + L.ri_flags] = ri.flags;
  }
  std::vector<const IndexDef*> logical;
  for (const IndexDef& x : def.indexes) logical.push_back(&x);
  std::stable_sort(logical.begin(), logical.end(),
                   [](const IndexDef* a, const IndexDef* c) { return a->name < c->name; });
  for (const IndexDef* x : logical) {
    const size_t e = b.size();
    b.resize(e + L.logical_index_size, 0);
    Set32(&b, e, kTableDefMagic);
    Set32(&b, e + L.li_number, x->number);
    Set32(&b, e + L.li_real_number, x->real_index);
    b[e + L.li_rel_table_type] = x->rel_table_type;
    Set32(&b, e + L.li_rel_index, x->foreign_key ? x->rel_index : 0xFFFFFFFFu);
    Set32(&b, e + L.li_rel_table, x->rel_table);
    b[e + L.li_cascade_updates] = x->foreign_key ? (x->cascade_updates ? 1 : 0) : 4;
    b[e + L.li_cascade_deletes] = x->foreign_key ? (x->cascade_deletes ? 1 : 0) : 4;
    b[e + L.li_type] = x->primary_key   ? format::kIndexTypePrimaryKey
                       : x->foreign_key ? format::kIndexTypeForeignKey
                                        : 0;
  }
  for (const IndexDef* x : logical) {
    Status s = put_name(x->name);
    if (!s.ok()) return s;
  }
  for (const LongValueColumnMaps& m : extras.long_value_maps) {
    Put16(&b, m.column_number);
    Put32(&b, m.used_pages);
    Put32(&b, m.free_pages);
  }
  Put16(&b, 0xFFFF);
  Set32(&b, L.tdef_length, static_cast<uint32_t>(b.size()));
  return b;
}

uint32_t TableDefPageCount(size_t size, uint32_t page_size) {
  if (size <= page_size) return 1;
  const size_t rest = size - page_size;
  const size_t per = page_size - kTableDefHeader;
  return static_cast<uint32_t>(1 + (rest + per - 1) / per);
}

std::vector<std::vector<uint8_t>> SplitTableDef(const std::vector<uint8_t>& stream,
                                                const std::vector<uint32_t>& pages,
                                                uint32_t page_size) {
  std::vector<std::vector<uint8_t>> out;
  size_t at = 0;
  for (size_t i = 0; i < pages.size(); ++i) {
    std::vector<uint8_t> page(page_size, 0);
    size_t n;
    if (i == 0) {
      n = std::min<size_t>(page_size, stream.size());
      std::memcpy(page.data(), stream.data(), n);
    } else {
      n = std::min<size_t>(page_size - kTableDefHeader, stream.size() - at);
      std::memcpy(page.data() + kTableDefHeader, stream.data() + at, n);
    }
    const size_t used = i == 0 ? n : n + kTableDefHeader;
    at += n;
    page[0] = format::kPageTableDef;
    page[1] = 0x01;
    // Access counts the free bytes after the 8-byte header and the data.
    format::Store16(&page[2], static_cast<uint16_t>(page_size - used - kTableDefHeader +
                                                    (used == page_size ? kTableDefHeader : 0)));
    format::Store32(&page[L.tdef_next_page], i + 1 < pages.size() ? pages[i + 1] : 0);
    out.push_back(std::move(page));
  }
  return out;
}

// ---- Property blobs ----

std::vector<uint8_t> EncodePropertyBlob(const std::vector<PropertyBlock>& blocks) {
  std::vector<std::string> names;
  auto name_index = [&](const std::string& n) {
    for (size_t i = 0; i < names.size(); ++i) {
      if (names[i] == n) return static_cast<uint16_t>(i);
    }
    names.push_back(n);
    return static_cast<uint16_t>(names.size() - 1);
  };
  for (const PropertyBlock& blk : blocks) {
    for (const PropertyValue& v : blk.values) name_index(v.name);
  }
  std::vector<uint8_t> b = {'M', 'R', '2', 0};
  auto begin_block = [&](uint16_t kind) {
    size_t at = b.size();
    Put32(&b, 0);
    Put16(&b, kind);
    return at;
  };
  auto end_block = [&](size_t at) { Set32(&b, at, static_cast<uint32_t>(b.size() - at)); };
  size_t at = begin_block(0x80);
  for (const std::string& n : names) {
    std::vector<uint8_t> u = Utf16Le(n);
    Put16(&b, static_cast<uint16_t>(u.size()));
    b.insert(b.end(), u.begin(), u.end());
  }
  end_block(at);
  for (const PropertyBlock& blk : blocks) {
    at = begin_block(blk.object.empty() ? 0x00 : 0x01);
    std::vector<uint8_t> u = Utf16Le(blk.object);
    Put32(&b, static_cast<uint32_t>(6 + u.size()));
    Put16(&b, static_cast<uint16_t>(u.size()));
    b.insert(b.end(), u.begin(), u.end());
    for (const PropertyValue& v : blk.values) {
      Put16(&b, static_cast<uint16_t>(8 + v.data.size()));
      b.push_back(0);
      b.push_back(static_cast<uint8_t>(v.type));
      Put16(&b, name_index(v.name));
      Put16(&b, static_cast<uint16_t>(v.data.size()));
      b.insert(b.end(), v.data.begin(), v.data.end());
    }
    end_block(at);
  }
  return b;
}

std::string NewGuidText() {
  static std::mt19937_64 random{std::random_device{}()};
  uint8_t b[16];
  for (int i = 0; i < 16; i += 8) {
    const uint64_t r = random();
    std::memcpy(b + i, &r, 8);
  }
  b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);
  static const char* kHex = "0123456789ABCDEF";
  std::string s = "{";
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) s.push_back('-');
    s.push_back(kHex[b[i] >> 4]);
    s.push_back(kHex[b[i] & 15]);
  }
  return s + "}";
}

}  // namespace jet
