// Table definition pages (type 0x02).
//
// A definition may span several pages, chained by a next-page number; the
// first page is read whole, each further page from byte 8 on, and the bytes
// are joined into one buffer that the offsets below refer to.
//
//   every page:   +0 type 0x02 | +1 0x01 | +2 two bytes | +4 next page (0 = last)
//
//   first page        Jet 3  Jet 4
//     definition size    8      8   uint32
//     row count         12     16   uint32
//     autonumber        16     20   uint32 last value handed out
//     table type        20     40   0x4E user, 0x53 system
//     max columns       21     41   uint16
//     variable columns  23     43   uint16
//     columns           25     45   uint16
//     logical indexes   27     47   uint32
//     real indexes      31     51   uint32
//     used-pages map    35     55   row pointer (page << 8 | slot)
//     free-pages map    39     59   row pointer
//   then, one after another:
//     real index counts  (8 | 12 bytes) x real indexes
//     column entries     (18 | 25 bytes) x columns
//                          type +0, number +1|+5, var index +3|+7, row number +5|+9,
//                          precision +9|+11, scale +10|+12, flags +13|+15,
//                          [J4: text flags +16, 0x01 compressed text]
//                          fixed offset +14|+21, length +16|+23
//     column names       length (1 | 2 bytes) + text, x columns
//     real indexes       (39 | 52 bytes) x real indexes
//                          [J4: 4 skipped] 10 x (column uint16, order uint8),
//                          used pages uint32, root page uint32, [J4: 4 skipped],
//                          flags uint8 (0x01 unique, 0x02 ignore nulls, 0x08 required)
//     logical indexes    (20 | 28 bytes) x logical indexes
//                          [J4: 4 skipped] number, real number, rel table type,
//                          rel index, rel table, cascade updates/deletes, type
//     index names        length + text, x logical indexes
//
// What a new definition holds beyond the reader's drawing, as Access 2000
// writes it (seen in every definition of fixtures/access/jet4):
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

#include "jet/table_def.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "jet/format.h"
#include "jet/text.h"

namespace jet {

namespace {

constexpr uint32_t kTableDefMagic = 1625;
constexpr uint32_t kRealIndexMagic = 1923;
constexpr uint32_t kTableDefHeader = 8;  // type, 0x01, free space, next page

using format::Put16;
using format::Put32;
using format::Set16;
using format::Set32;

Status Damaged(uint32_t page, const char* what) {
  return Status(Code::kCorrupt, "The database is damaged: table definition on page " +
                                    std::to_string(page) + " " + what + ".");
}

// Bounds-checked reads over the joined definition bytes; a read past the end
// marks the cursor bad and yields zero.
struct Bytes {
  const std::vector<uint8_t>& b;
  bool bad = false;
  bool Has(size_t off, size_t n) {
    if (off > b.size() || n > b.size() - off) {
      bad = true;
      return false;
    }
    return true;
  }
  uint8_t U8(size_t off) { return Has(off, 1) ? b[off] : 0; }
  uint16_t U16(size_t off) { return Has(off, 2) ? format::Load16(&b[off]) : 0; }
  uint32_t U32(size_t off) { return Has(off, 4) ? format::Load32(&b[off]) : 0; }
};

ColumnType KnownType(ColumnType t) {
  switch (t) {
    case ColumnType::kBool:
    case ColumnType::kByte:
    case ColumnType::kInt:
    case ColumnType::kLong:
    case ColumnType::kMoney:
    case ColumnType::kFloat:
    case ColumnType::kDouble:
    case ColumnType::kDateTime:
    case ColumnType::kBinary:
    case ColumnType::kText:
    case ColumnType::kOle:
    case ColumnType::kMemo:
    case ColumnType::kGuid:
    case ColumnType::kNumeric:
      return t;
    default:
      return ColumnType::kBinary;  // unknown types read as their bytes
  }
}

// The definition's pages joined into one stream: the first page whole, each
// continuation page after its header. *pages lists them in chain order.
Status JoinDefinitionPages(PageSource& source, uint32_t page, std::vector<uint32_t>* pages,
                           std::vector<uint8_t>* buf) {
  const format::Layout& L = format::Layout::For(source.jet4());
  const uint32_t ps = source.page_size();
  std::unordered_set<uint32_t> seen;
  uint32_t p = page;
  while (p != 0) {
    if (!seen.insert(p).second || seen.size() > 4096) {
      return Damaged(page, "has a page chain that loops");
    }
    const uint8_t* d = nullptr;
    Status s = source.Read(p, &d);
    if (!s.ok()) return s;
    if (d[0] != format::kPageTableDef) return Damaged(page, "continues on a page of another kind");
    pages->push_back(p);
    if (buf->empty()) {
      buf->assign(d, d + ps);
    } else {
      buf->insert(buf->end(), d + L.tdef_continuation, d + ps);
    }
    p = format::Load32(d + L.tdef_next_page);
  }
  return Status::Ok();
}

// The column entry at e, which the caller has checked lies inside the stream.
ColumnDef ReadColumnEntry(Bytes& b, const format::Layout& L, size_t e) {
  ColumnDef c;
  c.type = static_cast<ColumnType>(b.U8(e + L.col_type));
  c.number = b.U16(e + L.col_number);
  c.var_index = b.U16(e + L.col_var_index);
  c.row_number = b.U16(e + L.col_row_number);
  c.sort_order = b.U16(e + L.col_sort_order);
  c.precision = b.U8(e + L.col_precision);
  c.scale = b.U8(e + L.col_scale);
  c.flags = b.U8(e + L.col_flags);
  c.fixed_offset = b.U16(e + L.col_fixed_offset);
  c.length = b.U16(e + L.col_length);
  c.fixed = (c.flags & format::kColumnFixed) != 0;
  c.compressed_text = L.col_text_flags != 0 &&
                      (c.type == ColumnType::kText || c.type == ColumnType::kMemo) &&
                      (b.U8(e + L.col_text_flags) & format::kColumnTextCompressed) != 0;
  c.info.type = KnownType(c.type);
  c.info.length = c.length;
  c.info.variable_length = !c.fixed;
  // Only a Long Integer or a Replication ID can be an AutoNumber. Access 97
  // also sets bit 0x04 on text, date, currency and integer columns it lets
  // users type into; there it does not make an AutoNumber.
  c.info.auto_number = (c.type == ColumnType::kLong && (c.flags & format::kColumnAutoLong) != 0) ||
                       (c.type == ColumnType::kGuid &&
                        (c.flags & (format::kColumnAutoLong | format::kColumnAutoGuid)) != 0);
  return c;
}

// The columns in the order of their numbers, each fixed-length one told its
// place among the fixed ones.
std::vector<ColumnDef> InColumnOrder(std::vector<ColumnDef> cols) {
  std::stable_sort(cols.begin(), cols.end(),
                   [](const ColumnDef& a, const ColumnDef& c) { return a.number < c.number; });
  uint16_t fixed_seen = 0;
  for (auto& c : cols) {
    if (c.fixed) c.fixed_ordinal = fixed_seen++;
  }
  return cols;
}

// Reads the length-prefixed names that follow the column and index entries.
struct NameReader {
  Bytes& b;
  const format::Layout& L;
  bool jet4;
  uint16_t code_page;

  // The name at *off, moving *off past it; false when it runs past the end.
  bool Read(size_t* off, std::string* out) {
    size_t len = L.name_length_size == 1 ? b.U8(*off) : b.U16(*off);
    *off += L.name_length_size;
    if (b.bad || !b.Has(*off, len)) return false;
    *out = DecodeName(b.b.data() + *off, len, jet4, code_page);
    *off += len;
    return true;
  }
};

// The real index entry at off, its columns found among columns (in number
// order) by number.
RealIndexDef ReadRealIndexEntry(Bytes& b, const format::Layout& L, size_t off,
                                const std::vector<ColumnDef>& columns) {
  RealIndexDef r;
  for (uint32_t k = 0; k < format::kIndexColumnSlots; ++k) {
    size_t e = off + L.ri_columns + 3 * k;
    uint16_t num = b.U16(e);
    if (num == format::kIndexColumnUnused) continue;
    IndexColumnDef ic;
    ic.column_number = num;
    ic.ascending = b.U8(e + 2) == format::kIndexAscending;
    for (size_t pos = 0; pos < columns.size(); ++pos) {
      if (columns[pos].number == num) ic.position = static_cast<int>(pos);
    }
    r.columns.push_back(ic);
  }
  r.used_pages = b.U32(off + L.ri_used_pages);
  r.root_page = b.U32(off + L.ri_root_page);
  r.flags = b.U8(off + L.ri_flags);
  return r;
}

// The logical index entry at off; the caller checks its real index and sets
// whether it is unique.
IndexDef ReadLogicalIndexEntry(Bytes& b, const format::Layout& L, size_t off) {
  IndexDef x;
  x.number = b.U32(off + L.li_number);
  x.real_index = b.U32(off + L.li_real_number);
  x.rel_table_type = b.U8(off + L.li_rel_table_type);
  x.rel_index = b.U32(off + L.li_rel_index);
  x.rel_table = b.U32(off + L.li_rel_table);
  x.cascade_updates = b.U8(off + L.li_cascade_updates) != 0;
  x.cascade_deletes = b.U8(off + L.li_cascade_deletes) != 0;
  uint8_t type = b.U8(off + L.li_type);
  x.primary_key = type == format::kIndexTypePrimaryKey;
  x.foreign_key = type == format::kIndexTypeForeignKey;
  return x;
}

}  // namespace

std::string DecodeName(const uint8_t* data, size_t size, bool jet4, uint16_t code_page) {
  std::string s;
  if (jet4) {
    AppendJet4Text(data, size, &s);
  } else {
    AppendCodePageText(data, size, code_page, &s);
  }
  return s;
}

Result<TableDef> ReadTableDef(PageSource& source, uint32_t page, uint16_t code_page) {
  const format::Layout& L = format::Layout::For(source.jet4());
  TableDef def;
  def.page = page;
  std::vector<uint8_t> buf;
  Status joined = JoinDefinitionPages(source, page, &def.def_pages, &buf);
  if (!joined.ok()) return joined;

  Bytes b{buf};
  def.row_count = b.U32(L.tdef_row_count);
  def.autonumber = b.U32(L.tdef_autonumber);
  def.table_type = b.U8(L.tdef_table_type);
  def.max_columns = b.U16(L.tdef_max_columns);
  def.var_columns = b.U16(L.tdef_var_columns);
  const uint32_t num_columns = b.U16(L.tdef_columns);
  const uint32_t num_indexes = b.U32(L.tdef_indexes);
  const uint32_t num_real = b.U32(L.tdef_real_indexes);
  def.used_pages = b.U32(L.tdef_used_pages);
  def.free_pages = b.U32(L.tdef_free_pages);
  if (num_indexes > 1000 || num_real > 1000 || num_real > num_indexes + 1000) {
    return Damaged(page, "counts more indexes than a table can hold");
  }

  size_t off = L.tdef_real_index_start + static_cast<size_t>(num_real) * L.real_index_entry_size;
  NameReader names{b, L, source.jet4(), code_page};
  std::vector<ColumnDef> cols(num_columns);
  for (uint32_t i = 0; i < num_columns; ++i) {
    size_t e = off + static_cast<size_t>(i) * L.column_entry_size;
    if (!b.Has(e, L.column_entry_size)) return Damaged(page, "ends inside its columns");
    cols[i] = ReadColumnEntry(b, L, e);
  }
  off += static_cast<size_t>(num_columns) * L.column_entry_size;
  for (auto& c : cols) {
    if (!names.Read(&off, &c.info.name)) return Damaged(page, "ends inside its column names");
  }
  def.columns = InColumnOrder(std::move(cols));

  for (uint32_t i = 0; i < num_real; ++i) {
    if (!b.Has(off, L.real_index_size)) return Damaged(page, "ends inside its indexes");
    def.real_indexes.push_back(ReadRealIndexEntry(b, L, off, def.columns));
    off += L.real_index_size;
  }
  for (uint32_t i = 0; i < num_indexes; ++i) {
    if (!b.Has(off, L.logical_index_size)) return Damaged(page, "ends inside its indexes");
    IndexDef x = ReadLogicalIndexEntry(b, L, off);
    if (x.real_index >= num_real) return Damaged(page, "names an index that is not there");
    x.unique = x.primary_key || (def.real_indexes[x.real_index].flags & format::kIndexFlagUnique);
    def.indexes.push_back(std::move(x));
    off += L.logical_index_size;
  }
  for (auto& x : def.indexes) {
    if (!names.Read(&off, &x.name)) return Damaged(page, "ends inside its index names");
  }
  if (b.bad) return Damaged(page, "is cut short");
  return def;
}

// ---- Encoding and splitting over pages ----

namespace {

// The fixed part of a Jet 4 definition: page header and counts, up to where
// the real index entries begin.
std::vector<uint8_t> EncodeDefinitionHead(const TableDef& def) {
  const format::Layout& L = format::kJet4;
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
  return b;
}

void PutColumnEntry(std::vector<uint8_t>* out, const ColumnDef& c, uint8_t extra_flags) {
  const format::Layout& L = format::kJet4;
  std::vector<uint8_t>& b = *out;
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
    Set16(&b, e + L.col_sort_order, c.sort_order != 0 ? c.sort_order : format::kSortOrderGeneral);
  }
  b[e + L.col_flags] = static_cast<uint8_t>(c.flags | extra_flags);
  if (c.compressed_text && (c.type == ColumnType::kText || c.type == ColumnType::kMemo))
    b[e + L.col_flags + 1] = 0x01;
  Set16(&b, e + L.col_fixed_offset, c.fixed ? c.fixed_offset : 0);
  Set16(&b, e + L.col_length, c.length);
}

// A name as UTF-16 after its length in bytes.
Status PutName(std::vector<uint8_t>* out, const std::string& name) {
  std::vector<uint8_t> n = Utf16Le(name);
  if (n.size() > 128) return Status(Code::kUnsupported, "Name too long: '" + name + "'.");
  Put16(out, static_cast<uint16_t>(n.size()));
  out->insert(out->end(), n.begin(), n.end());
  return Status::Ok();
}

void PutRealIndexEntry(std::vector<uint8_t>* out, const RealIndexDef& ri) {
  const format::Layout& L = format::kJet4;
  std::vector<uint8_t>& b = *out;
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

void PutLogicalIndexEntry(std::vector<uint8_t>* out, const IndexDef& x) {
  const format::Layout& L = format::kJet4;
  std::vector<uint8_t>& b = *out;
  const size_t e = b.size();
  b.resize(e + L.logical_index_size, 0);
  Set32(&b, e, kTableDefMagic);
  Set32(&b, e + L.li_number, x.number);
  Set32(&b, e + L.li_real_number, x.real_index);
  b[e + L.li_rel_table_type] = x.rel_table_type;
  Set32(&b, e + L.li_rel_index, x.foreign_key ? x.rel_index : 0xFFFFFFFFu);
  Set32(&b, e + L.li_rel_table, x.rel_table);
  b[e + L.li_cascade_updates] = x.foreign_key ? (x.cascade_updates ? 1 : 0) : 4;
  b[e + L.li_cascade_deletes] = x.foreign_key ? (x.cascade_deletes ? 1 : 0) : 4;
  b[e + L.li_type] = x.primary_key   ? format::kIndexTypePrimaryKey
                     : x.foreign_key ? format::kIndexTypeForeignKey
                                     : 0;
}

}  // namespace

Result<std::vector<uint8_t>> EncodeTableDef(const TableDef& def, const TableDefExtras& extras) {
  const format::Layout& L = format::kJet4;  // definitions are built for Jet 4 only
  if (def.columns.size() > 255) {
    return Status(Code::kUnsupported, "A table holds at most 255 fields.");
  }
  std::vector<uint8_t> b = EncodeDefinitionHead(def);
  for (size_t i = 0; i < def.real_indexes.size(); ++i) {
    Put32(&b, 0);
    Put32(&b, i < extras.index_row_counts.size() ? extras.index_row_counts[i] : 0);
    Put32(&b, 0);
  }
  for (const ColumnDef& c : def.columns) PutColumnEntry(&b, c, extras.extra_column_flags);
  for (const ColumnDef& c : def.columns) {
    Status s = PutName(&b, c.info.name);
    if (!s.ok()) return s;
  }
  for (const RealIndexDef& ri : def.real_indexes) PutRealIndexEntry(&b, ri);
  // Logical indexes go in the order of their names.
  std::vector<const IndexDef*> logical;
  for (const IndexDef& x : def.indexes) logical.push_back(&x);
  std::stable_sort(logical.begin(), logical.end(),
                   [](const IndexDef* a, const IndexDef* c) { return a->name < c->name; });
  for (const IndexDef* x : logical) PutLogicalIndexEntry(&b, *x);
  for (const IndexDef* x : logical) {
    Status s = PutName(&b, x->name);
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
  const format::Layout& L = format::kJet4;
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

// ---- Fields patched in place ----

void AddRowCountFields(const format::Layout& L, const TableDef& def, uint32_t rows,
                       std::vector<std::pair<size_t, uint32_t>>* fields) {
  fields->reserve(fields->size() + 2 + def.real_indexes.size());
  fields->emplace_back(L.tdef_row_count, rows);
  for (size_t x = 0; x < def.real_indexes.size(); ++x) {
    fields->emplace_back(L.tdef_real_index_start + x * L.real_index_entry_size + 4, rows);
  }
}

Result<size_t> RealIndexBlockAt(const std::vector<uint8_t>& stream, const format::Layout& L) {
  const uint32_t columns = format::Load16(&stream[L.tdef_columns]);
  const uint32_t reals = format::Load32(&stream[L.tdef_real_indexes]);
  uint64_t at = L.tdef_real_index_start + uint64_t{reals} * L.real_index_entry_size +
                uint64_t{columns} * L.column_entry_size;
  // Column names: a length (two bytes in Jet 4, one in Jet 3), then the name.
  for (uint32_t i = 0; i < columns; ++i) {
    if (at + L.name_length_size > stream.size()) return Corrupt("table definition");
    at += L.name_length_size + (L.name_length_size == 2 ? format::Load16(&stream[at]) : stream[at]);
  }
  return static_cast<size_t>(at);
}

}  // namespace jet
