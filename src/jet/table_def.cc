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

#include "jet/table_def.h"

#include <algorithm>
#include <unordered_set>

#include "jet/format.h"
#include "jet/text.h"

namespace jet {

namespace {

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
  const uint32_t ps = source.page_size();
  TableDef def;
  def.page = page;
  std::vector<uint8_t> buf;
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
    def.def_pages.push_back(p);
    if (buf.empty()) {
      buf.assign(d, d + ps);
    } else {
      buf.insert(buf.end(), d + L.tdef_continuation, d + ps);
    }
    p = format::Load32(d + L.tdef_next_page);
  }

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
  std::vector<ColumnDef> cols(num_columns);
  for (uint32_t i = 0; i < num_columns; ++i) {
    ColumnDef& c = cols[i];
    size_t e = off + static_cast<size_t>(i) * L.column_entry_size;
    if (!b.Has(e, L.column_entry_size)) return Damaged(page, "ends inside its columns");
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
    c.info.auto_number =
        (c.type == ColumnType::kLong && (c.flags & format::kColumnAutoLong) != 0) ||
        (c.type == ColumnType::kGuid &&
         (c.flags & (format::kColumnAutoLong | format::kColumnAutoGuid)) != 0);
  }
  off += static_cast<size_t>(num_columns) * L.column_entry_size;
  auto read_name = [&](std::string* out) -> bool {
    size_t len = L.name_length_size == 1 ? b.U8(off) : b.U16(off);
    off += L.name_length_size;
    if (b.bad || !b.Has(off, len)) return false;
    *out = DecodeName(buf.data() + off, len, source.jet4(), code_page);
    off += len;
    return true;
  };
  for (auto& c : cols) {
    if (!read_name(&c.info.name)) return Damaged(page, "ends inside its column names");
  }
  std::stable_sort(cols.begin(), cols.end(),
                   [](const ColumnDef& a, const ColumnDef& c) { return a.number < c.number; });
  uint16_t fixed_seen = 0;
  for (auto& c : cols) {
    if (c.fixed) c.fixed_ordinal = fixed_seen++;
  }
  def.columns = std::move(cols);

  for (uint32_t i = 0; i < num_real; ++i) {
    if (!b.Has(off, L.real_index_size)) return Damaged(page, "ends inside its indexes");
    RealIndexDef r;
    for (uint32_t k = 0; k < format::kIndexColumnSlots; ++k) {
      size_t e = off + L.ri_columns + 3 * k;
      uint16_t num = b.U16(e);
      if (num == format::kIndexColumnUnused) continue;
      IndexColumnDef ic;
      ic.column_number = num;
      ic.ascending = b.U8(e + 2) == format::kIndexAscending;
      for (size_t pos = 0; pos < def.columns.size(); ++pos) {
        if (def.columns[pos].number == num) ic.position = static_cast<int>(pos);
      }
      r.columns.push_back(ic);
    }
    r.used_pages = b.U32(off + L.ri_used_pages);
    r.root_page = b.U32(off + L.ri_root_page);
    r.flags = b.U8(off + L.ri_flags);
    def.real_indexes.push_back(std::move(r));
    off += L.real_index_size;
  }
  for (uint32_t i = 0; i < num_indexes; ++i) {
    if (!b.Has(off, L.logical_index_size)) return Damaged(page, "ends inside its indexes");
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
    if (x.real_index >= num_real) return Damaged(page, "names an index that is not there");
    x.unique = x.primary_key || (def.real_indexes[x.real_index].flags & format::kIndexFlagUnique);
    def.indexes.push_back(std::move(x));
    off += L.logical_index_size;
  }
  for (auto& x : def.indexes) {
    if (!read_name(&x.name)) return Damaged(page, "ends inside its index names");
  }
  if (b.bad) return Damaged(page, "is cut short");
  return def;
}

}  // namespace jet
