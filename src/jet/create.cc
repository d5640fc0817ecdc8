// Creating databases and tables.
//
// A new database, page by page (what Access 2000 writes, learned from the
// Jet 4 fixtures; our page numbers after page 2 differ from Access's, which
// readers take from the catalog and the table definitions):
//
//   0  header page (catalog.cc)
//   1  global page map: a data page owned by "table 1" holding two inline
//      usage maps; the first marks the free pages (released ones and every
//      page past the end of the file), the second is empty
//   2  MSysObjects definition (always page 2)
//   3  MSysACEs, 4 MSysQueries, 5 MSysRelationships definitions
//   then per table: a data page of usage map rows, data pages, long-value
//   (LVAL) pages, index pages
//
// The header page and the catalog's rows and permissions are catalog.cc's.

#include "jet/create.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "jet/catalog.h"
#include "jet/column_rules.h"
#include "jet/data_page.h"
#include "jet/format.h"
#include "jet/index_key.h"
#include "jet/index_node.h"
#include "jet/index_tree.h"
#include "jet/internals.h"
#include "jet/long_value.h"
#include "jet/page_writer.h"
#include "jet/pager.h"
#include "jet/row_encode.h"
#include "jet/table_def.h"
#include "jet/usage_map.h"

namespace jet {

namespace {

const format::Layout& L = format::kJet4;
constexpr uint32_t kPageSize = format::kPageSizeJet4;
constexpr uint32_t kCatalogPage = format::kCatalogPage;
constexpr uint32_t kGlobalMapPage = 1;
constexpr uint16_t kCodePage = kNewDatabaseCodePage;
constexpr uint8_t kIndexFlagAlways = 0x80;
constexpr uint8_t kColumnFlagSecurityId = 0x20;  // as Access marks Owner and SID

Status Bad(const std::string& what) { return Status(Code::kUnsupported, what); }

bool LessNoCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) <
           std::tolower(static_cast<unsigned char>(y));
  });
}

// ---- The creation date ----

double fixed_creation_date = 0;

double NowAsDate() {
  if (fixed_creation_date != 0) return fixed_creation_date;
  using namespace std::chrono;
  const double unix_days =
      duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() / 86400000.0;
  return unix_days + 25569.0;  // 1970-01-01 is day 25569 after 1899-12-30
}

// ---- The file being built ----
//
// A database being made or changed is a Pager over a MemoryPageFile, changed
// through the engine's PageWriter as rows changed in place are: pages come
// from the writer's allocator (the free-page map on page 1, else past the
// end), usage maps, long values and index entries from the same code. The
// file on disk is written whole (WriteNewFile) once every step succeeded, so
// that a step that fails leaves it as it was.

// A new database's state: the header page, and a page 1 without a map row
// until WriteFreePageMap writes it (meanwhile the writer hands out the pages
// past the end, in order).
std::shared_ptr<DatabaseState> NewDatabaseState(double created) {
  std::vector<uint8_t> bytes = BuildHeaderPage(created);
  bytes.resize(2 * kPageSize, 0);
  auto db = std::make_shared<DatabaseState>();
  db->jet4 = true;
  db->version = format::kVersionJet4;
  db->code_page = kCodePage;
  db->sort_order = format::kSortOrderGeneral;
  db->mode = OpenMode::kReadWrite;
  db->pager =
      std::make_unique<Pager>(std::make_unique<MemoryPageFile>(std::move(bytes), kPageSize), true);
  db->open = true;
  return db;
}

// A page for new contents, staged (zeroed) at once: the writer hands out the
// next page past the file's end only once the last one is staged.
Result<uint32_t> NewPage(PageWriter* w, Role role) {
  Result<uint32_t> page = w->Allocate();
  if (!page.ok()) return page;
  static const std::vector<uint8_t> kZeros(kPageSize, 0);
  Status s = w->Put(*page, kZeros, role);
  if (!s.ok()) return s;
  w->Written();
  return page;
}

// Page 1: the free-page map: the pages it marks free below the file's end
// (released ones) and the pages past the end up to the end of its bitmap,
// which Access sizes to the file (64 bytes at least, whole 32-byte steps: 96
// for a file of 743 pages).
Status WriteFreePageMap(PageWriter* w) {
  const uint32_t count = w->pager()->page_count();
  std::vector<uint32_t> released;
  Result<std::vector<uint32_t>> marked = ReadUsageMap(*w->pager(), kGlobalMapPage << 8, count);
  if (marked.ok()) {
    for (uint32_t p : *marked) {
      if (p > kCatalogPage) released.push_back(p);
    }
  }
  const uint32_t most =
      DataPageBuilder::MaxRowSize(kPageSize) - 2 * 69 - format::kUsageMapInlineBits;
  uint32_t bytes = std::max<uint32_t>(kInlineMapBytes, (count / 8 + 1 + 31) / 32 * 32);
  bytes = std::min(bytes, most / 32 * 32);
  std::vector<uint32_t> free;
  for (uint32_t p : released) {
    if (p < bytes * 8) free.push_back(p);
  }
  for (uint32_t p = count; p < bytes * 8; ++p) free.push_back(p);
  std::vector<uint8_t> row, empty;
  EncodeInlineUsageMap(free, &row, bytes);
  EncodeInlineUsageMap({}, &empty);
  DataPageBuilder page(kPageSize, 1);
  page.AddRow(row);
  page.AddRow(empty);
  return w->Put(kGlobalMapPage, page.Build(), kRoleFreeMap);
}

// Writes every page held in the pager to the memory file.
Status FlushHeld(DatabaseState* db) {
  Status s = db->pager->Flush([](uint8_t) { return 0; });
  db->fresh_pages.clear();
  return s;
}

// Writes every page held, then the memory file to path, whole or not at all.
Status WriteOut(DatabaseState* db, const std::string& path, bool must_be_new) {
  Status s = FlushHeld(db);
  return s.ok() ? WriteNewFile(path, db->pager->file(), must_be_new) : s;
}

// ---- Column and index layout of a table ----

struct TableBlueprint {
  TableDef def;
  uint8_t extra_column_flags = 0;
  bool columns_by_name = false;        // Access writes system tables' columns sorted by name
  std::vector<IndexSpec> index_specs;  // one per real index, in def.real_indexes order
};

uint16_t FixedSize(ColumnType t) {
  switch (t) {
    case ColumnType::kBool:
      return 0;
    case ColumnType::kByte:
      return 1;
    case ColumnType::kInt:
      return 2;
    case ColumnType::kLong:
    case ColumnType::kFloat:
      return 4;
    case ColumnType::kMoney:
    case ColumnType::kDouble:
    case ColumnType::kDateTime:
      return 8;
    case ColumnType::kGuid:
      return 16;
    case ColumnType::kNumeric:
      return 17;
    default:
      return 0;
  }
}

bool IsVariable(ColumnType t) {
  return t == ColumnType::kText || t == ColumnType::kBinary || t == ColumnType::kMemo ||
         t == ColumnType::kOle;
}

bool Indexable(ColumnType t) {
  return t != ColumnType::kMemo && t != ColumnType::kOle && t != ColumnType::kBinary &&
         t != ColumnType::kNumeric;
}

// The stored length of column s: its type's size, or for Text and Binary
// the length it asks for (checked).
Result<uint16_t> ColumnLength(const ColumnSpec& s) {
  switch (s.type) {
    case ColumnType::kText:
      if (s.length < 0 || s.length > 255)
        return Bad("Text field '" + s.name + "' is 1 to 255 characters.");
      return static_cast<uint16_t>(2 * (s.length == 0 ? 50 : s.length));
    case ColumnType::kBinary:
      if (s.length < 0 || s.length > 510)
        return Bad("Binary field '" + s.name + "' is 1 to 510 bytes.");
      return static_cast<uint16_t>(s.length == 0 ? 255 : s.length);
    case ColumnType::kMemo:
    case ColumnType::kOle:
      return uint16_t{0};
    case ColumnType::kBool:
      return uint16_t{1};
    case ColumnType::kNumeric:
      if (s.precision < 1 || s.precision > 28 || s.scale < 0 || s.scale > s.precision) {
        return Bad("Decimal field '" + s.name + "' needs precision 1..28 and scale 0..precision.");
      }
      return FixedSize(s.type);
    default:
      if (FixedSize(s.type) == 0) return Bad("Field '" + s.name + "' has an unknown type.");
      return FixedSize(s.type);
  }
}

// Column number i of a table as spec s asks for it. The column is placed
// after the columns before it: *fixed_offset and *var_index count their
// fixed bytes and variable columns.
Result<ColumnDef> BlueprintColumn(const ColumnSpec& s, size_t i, bool system,
                                  uint16_t* fixed_offset, uint16_t* var_index) {
  ColumnDef c;
  c.info.name = s.name;
  c.info.type = s.type;
  c.info.auto_number = s.auto_number;
  c.info.required = s.required;
  c.info.allow_zero_length = s.allow_zero_length;
  c.type = s.type;
  c.number = static_cast<uint16_t>(i);
  c.row_number = c.number;
  c.fixed = !IsVariable(s.type);
  c.info.variable_length = !c.fixed;
  c.flags = format::kColumnNullable | (c.fixed ? format::kColumnFixed : 0);
  Result<uint16_t> length = ColumnLength(s);
  if (!length.ok()) return length.status();
  c.length = *length;
  if (s.type == ColumnType::kNumeric) {
    c.precision = static_cast<uint8_t>(s.precision);
    c.scale = static_cast<uint8_t>(s.scale);
  }
  if (s.auto_number) {
    if (s.type == ColumnType::kLong) {
      c.flags |= format::kColumnAutoLong;
    } else if (s.type == ColumnType::kGuid) {
      c.flags |= format::kColumnAutoGuid;
    } else {
      return Bad("Only Long and Replication ID fields number themselves ('" + s.name + "').");
    }
  }
  c.info.length = c.length;
  if (c.fixed) {
    c.var_index = *var_index;  // as Access writes it: the variable columns before
    c.fixed_offset = s.type == ColumnType::kBool ? 0 : *fixed_offset;
    if (s.type != ColumnType::kBool)
      *fixed_offset = static_cast<uint16_t>(*fixed_offset + c.length);
  } else {
    c.var_index = (*var_index)++;
  }
  c.sort_order = c.type == ColumnType::kNumeric ? 0 : format::kSortOrderGeneral;
  c.compressed_text = !system && (s.type == ColumnType::kText || s.type == ColumnType::kMemo);
  return c;
}

// Index i of spec as a real index and the logical index naming it.
// *primaries counts the primary keys so far.
Status BlueprintIndex(const TableSpec& spec, size_t i, bool system, int* primaries,
                      TableBlueprint* bp) {
  const IndexSpec& x = spec.indexes[i];
  if (x.name.empty() || x.name.size() > 64)
    return Bad("An index needs a name of 1 to 64 characters.");
  if (x.columns.empty() || x.columns.size() > format::kIndexColumnSlots) {
    return Bad("Index '" + x.name + "' needs 1 to 10 fields.");
  }
  for (size_t k = 0; k < i; ++k) {
    if (EqualsNoCase(spec.indexes[k].name, x.name))
      return Bad("Index '" + x.name + "' appears twice.");
  }
  if (x.primary && ++*primaries > 1) return Bad("A table has one primary key.");
  RealIndexDef ri;
  for (const IndexColumnSpec& ic : x.columns) {
    int pos = -1;
    for (size_t k = 0; k < spec.columns.size(); ++k) {
      if (EqualsNoCase(spec.columns[k].name, ic.column)) pos = static_cast<int>(k);
    }
    if (pos < 0) return Bad("Index '" + x.name + "' names an unknown field '" + ic.column + "'.");
    if (!Indexable(spec.columns[pos].type) && !system) {
      return Bad("Field '" + ic.column + "' cannot be indexed here.");
    }
    IndexColumnDef cd;
    cd.column_number = bp->def.columns[pos].number;
    cd.position = pos;
    cd.ascending = ic.ascending;
    ri.columns.push_back(cd);
  }
  // Access sets 0x80 on every Jet 4 index; a primary key is unique and required.
  ri.flags = kIndexFlagAlways | (x.unique || x.primary ? format::kIndexFlagUnique : 0) |
             (x.ignore_nulls ? format::kIndexFlagIgnoreNulls : 0) |
             (x.primary ? format::kIndexFlagRequired : 0);
  IndexDef li;
  li.name = x.name;
  li.number = static_cast<uint32_t>(i);
  li.real_index = static_cast<uint32_t>(i);
  li.primary_key = x.primary;
  li.unique = x.unique || x.primary;
  bp->def.real_indexes.push_back(ri);
  bp->def.indexes.push_back(li);
  bp->index_specs.push_back(x);
  return Status::Ok();
}

Result<TableBlueprint> Blueprint(const TableSpec& spec, uint8_t table_type) {
  const bool system = table_type == format::kTableSystem;
  if (spec.name.empty() || spec.name.size() > 64)
    return Bad("A table needs a name of 1 to 64 characters.");
  if (spec.columns.empty()) return Bad("A table needs at least one field.");
  if (spec.columns.size() > 255) return Bad("A table holds at most 255 fields.");
  TableBlueprint bp;
  TableDef& def = bp.def;
  def.table_type = table_type;
  uint16_t fixed_offset = 0, var_index = 0;
  for (size_t i = 0; i < spec.columns.size(); ++i) {
    const ColumnSpec& s = spec.columns[i];
    if (s.name.empty() || s.name.size() > 64)
      return Bad("A field needs a name of 1 to 64 characters.");
    for (size_t k = 0; k < i; ++k) {
      if (EqualsNoCase(spec.columns[k].name, s.name))
        return Bad("Field '" + s.name + "' appears twice.");
    }
    Result<ColumnDef> c = BlueprintColumn(s, i, system, &fixed_offset, &var_index);
    if (!c.ok()) return c.status();
    def.columns.push_back(std::move(c.value()));
  }
  def.max_columns = static_cast<uint16_t>(def.columns.size());
  def.var_columns = var_index;
  int primaries = 0;
  for (size_t i = 0; i < spec.indexes.size(); ++i) {
    Status s = BlueprintIndex(spec, i, system, &primaries, &bp);
    if (!s.ok()) return s;
  }
  return bp;
}

// ---- Writing a table from scratch ----
//
// A new table is written in steps, each taking its pages from the writer in
// one fixed order, so that the same table always comes out as the same
// bytes: its definition's first page, a page of usage maps, the data pages
// with the long-value pages their rows ask for on the way, the index trees
// (leaves first), map pages of usage maps too wide for a row, and last the
// definition's continuation pages.

// Sorted keys of one index: (key, row pointer).
using KeyedRows = std::vector<std::pair<std::vector<uint8_t>, RowPointer>>;

// The rows of a new table as they are written: checked and numbered, their
// keys per real index (and whether each key is all Null), and where each row
// went.
struct NewRows {
  std::vector<std::vector<Value>> values;
  std::vector<std::vector<std::vector<uint8_t>>> keys;
  std::vector<std::vector<bool>> all_null;
  std::vector<RowPointer> placed;
};

// Checks each row against the columns' rules and fills AutoNumber values,
// counting on from the definition's counter.
Status CheckRows(TableBlueprint* bp, NewRows* rows) {
  TableDef& def = bp->def;
  uint32_t autonumber = def.autonumber;
  for (auto& r : rows->values) {
    if (r.size() != def.columns.size()) {
      return ItemNotFound();
    }
    FillAutoNumbers(def.columns, &r, &autonumber);
    Status s = CheckColumnRules(def.columns, r);
    if (!s.ok()) return s;
  }
  def.autonumber = autonumber;
  return Status::Ok();
}

// Every row's key in every index, before any page is used, so that a key
// that cannot be encoded stops the table early. A primary key takes no Null.
Status KeyRows(const TableBlueprint& bp, NewRows* rows) {
  const TableDef& def = bp.def;
  rows->keys.assign(def.real_indexes.size(), {});
  rows->all_null.assign(def.real_indexes.size(), {});
  for (size_t x = 0; x < def.real_indexes.size(); ++x) {
    for (const auto& r : rows->values) {
      bool any = false, all = true;
      for (const IndexColumnDef& ic : def.real_indexes[x].columns) {
        any = any || r[ic.position].is_null();
        all = all && r[ic.position].is_null();
      }
      if (any && bp.index_specs[x].primary) return NullInPrimaryKey();
      Result<std::vector<uint8_t>> k = RowIndexKey(def, def.real_indexes[x], r, true);
      if (!k.ok()) return k.status();
      rows->keys[x].push_back(std::move(k.value()));
      rows->all_null[x].push_back(all);
    }
  }
  return Status::Ok();
}

// Lays the rows onto data pages in order, each page as full as it goes (255
// rows at most); their long values go to lval. *data_pages: the pages used.
Status PlaceRows(PageWriter* w, const TableDef& def, LongValueSink* lval, NewRows* rows,
                 std::set<uint32_t>* data_pages) {
  std::optional<DataPageBuilder> page;
  uint32_t page_no = 0;
  std::vector<uint8_t> bytes;
  for (const auto& r : rows->values) {
    bytes.clear();
    Status s = EncodeRow(def.columns, r, lval, &bytes);
    if (!s.ok()) return s;
    if (!page || !page->Fits(bytes.size()) || page->row_count() >= 255) {
      if (page) {
        s = w->Put(page_no, page->Build(), kRoleData);
        if (!s.ok()) return s;
      }
      Result<uint32_t> next = NewPage(w, kRoleData);
      if (!next.ok()) return next.status();
      page_no = *next;
      data_pages->insert(page_no);
      page.emplace(kPageSize, def.page);
    }
    rows->placed.push_back({page_no, page->AddRow(bytes)});
  }
  return page ? w->Put(page_no, page->Build(), kRoleData) : Status::Ok();
}

// Builds the tree of real index x over sorted entries (key order, then row
// pointer order) on new pages; returns its root.
Result<uint32_t> BuildIndex(PageWriter* w, uint32_t tdef_page, const KeyedRows& sorted,
                            std::set<uint32_t>* pages_used) {
  std::vector<IndexEntry> entries(sorted.size());
  for (size_t i = 0; i < sorted.size(); ++i) {
    entries[i].key = sorted[i].first;
    entries[i].row = sorted[i].second;
  }
  Status alloc = Status::Ok();
  auto take = [&]() -> uint32_t {
    Result<uint32_t> p = NewPage(w, kRoleIndex);
    if (!p.ok()) {
      if (alloc.ok()) alloc = p.status();
      return 0;
    }
    pages_used->insert(*p);
    return *p;
  };
  std::vector<BuiltIndexPage> built;
  Result<uint32_t> root = BuildIndexTree(entries, tdef_page, true, kPageSize, 0, take, &built);
  if (!alloc.ok()) return alloc;
  if (!root.ok()) return root;
  for (const BuiltIndexPage& b : built) {
    Status s = w->Put(b.page, b.bytes, kRoleIndex);
    if (!s.ok()) return s;
  }
  return root;
}

// Builds every index tree; a repeated key of a unique index refuses the
// table. A key all of whose values are Null is left out of an index that
// ignores Nulls and never counts as a duplicate.
Status BuildIndexes(PageWriter* w, TableBlueprint* bp, NewRows* rows,
                    std::vector<std::set<uint32_t>>* index_pages, TableDefExtras* extras) {
  TableDef& def = bp->def;
  index_pages->assign(def.real_indexes.size(), {});
  for (size_t x = 0; x < def.real_indexes.size(); ++x) {
    const IndexSpec& spec = bp->index_specs[x];
    KeyedRows sorted;
    std::set<std::vector<uint8_t>> null_keys;
    for (size_t i = 0; i < rows->values.size(); ++i) {
      if (rows->all_null[x][i]) {
        if (spec.ignore_nulls) continue;
        null_keys.insert(rows->keys[x][i]);
      }
      sorted.emplace_back(std::move(rows->keys[x][i]), rows->placed[i]);
    }
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
      if (a.first != b.first) return a.first < b.first;
      return std::make_pair(a.second.page, a.second.row) <
             std::make_pair(b.second.page, b.second.row);
    });
    if (spec.unique || spec.primary) {
      for (size_t i = 1; i < sorted.size(); ++i) {
        if (sorted[i].first == sorted[i - 1].first && !null_keys.contains(sorted[i].first)) {
          return DuplicateKey(spec.name);
        }
      }
    }
    Result<uint32_t> root = BuildIndex(w, def.page, sorted, &(*index_pages)[x]);
    if (!root.ok()) return root.status();
    def.real_indexes[x].root_page = *root;
    extras->index_row_counts.push_back(static_cast<uint32_t>(sorted.size()));
  }
  return Status::Ok();
}

// Adds a usage map of pages to the page of usage maps being built (maps, to
// be map_page): an inline row, or a row naming map pages of its own when the
// pages span more than an inline row holds. Returns the row's pointer.
Result<uint32_t> AddUsageMap(PageWriter* w, uint32_t map_page, DataPageBuilder* maps,
                             const std::set<uint32_t>& pages) {
  std::vector<uint32_t> list(pages.begin(), pages.end());
  std::vector<uint8_t> row;
  if (!EncodeInlineUsageMap(list, &row)) {
    Status alloc = Status::Ok();
    std::vector<UsageMapPage> map_pages;
    EncodeReferenceUsageMap(
        list, kPageSize,
        [&](uint32_t) -> uint32_t {
          Result<uint32_t> p = NewPage(w, kRoleMap);
          if (!p.ok() && alloc.ok()) alloc = p.status();
          return p.ok() ? *p : 0;
        },
        &row, &map_pages);
    if (!alloc.ok()) return alloc;
    for (const UsageMapPage& mp : map_pages) {
      Status s = w->Put(mp.page, mp.bytes, kRoleMap);
      if (!s.ok()) return s;
    }
  }
  if (!maps->Fits(row.size())) return Bad("Too many usage maps for one table.");
  return (map_page << 8) | maps->AddRow(row);
}

// The table's usage maps, as rows of map_page: its data pages (used and
// with room), each index's pages, each long-value column's pages (used and
// with room).
Status WriteUsageMaps(PageWriter* w, uint32_t map_page, const std::set<uint32_t>& data_pages,
                      const std::vector<std::set<uint32_t>>& index_pages,
                      const std::map<uint16_t, std::set<uint32_t>>& long_value_pages, TableDef* def,
                      TableDefExtras* extras) {
  DataPageBuilder maps(kPageSize, 0);
  auto add_map = [&](const std::set<uint32_t>& pages) {
    return AddUsageMap(w, map_page, &maps, pages);
  };
  static const std::set<uint32_t> kNoPages;
  auto pages_of = [&](uint16_t column) -> const std::set<uint32_t>& {
    auto it = long_value_pages.find(column);
    return it == long_value_pages.end() ? kNoPages : it->second;
  };
  Result<uint32_t> used = add_map(data_pages);
  if (!used.ok()) return used.status();
  Result<uint32_t> free = add_map(data_pages);
  if (!free.ok()) return free.status();
  def->used_pages = *used;
  def->free_pages = *free;
  for (size_t x = 0; x < def->real_indexes.size(); ++x) {
    Result<uint32_t> m = add_map(index_pages[x]);
    if (!m.ok()) return m.status();
    def->real_indexes[x].used_pages = *m;
  }
  for (const ColumnDef& c : def->columns) {
    if (!IsLongValueColumn(c)) continue;
    Result<uint32_t> u = add_map(pages_of(c.number));
    if (!u.ok()) return u.status();
    Result<uint32_t> f = add_map(pages_of(c.number));
    if (!f.ok()) return f.status();
    extras->long_value_maps.push_back({c.number, *u, *f});
  }
  return w->Put(map_page, maps.Build(), kRoleMap);
}

// The definition at its first page, with continuation pages as it needs.
Status WriteDefinition(PageWriter* w, const TableBlueprint& bp, const TableDefExtras& extras) {
  TableDef written = bp.def;
  if (bp.columns_by_name) {
    std::stable_sort(written.columns.begin(), written.columns.end(),
                     [](const ColumnDef& a, const ColumnDef& b) {
                       return LessNoCase(a.info.name, b.info.name);
                     });
  }
  Result<std::vector<uint8_t>> stream = EncodeTableDef(written, extras);
  if (!stream.ok()) return stream.status();
  std::vector<uint32_t> chain = {written.page};
  for (uint32_t i = 1; i < TableDefPageCount(stream->size(), kPageSize); ++i) {
    Result<uint32_t> p = NewPage(w, kRoleDef);
    if (!p.ok()) return p.status();
    chain.push_back(*p);
  }
  std::vector<std::vector<uint8_t>> pages = SplitTableDef(*stream, chain, kPageSize);
  for (size_t i = 0; i < chain.size(); ++i) {
    Status s = w->Put(chain[i], pages[i], i == 0 ? kRoleDefHead : kRoleDef);
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

// Writes a whole table whose definition goes on tdef_page (already taken):
// rows are checked, numbered and keyed before any page is used.
Status WriteTable(PageWriter* w, uint32_t tdef_page, TableBlueprint bp,
                  std::vector<std::vector<Value>> values) {
  bp.def.page = tdef_page;
  NewRows rows;
  rows.values = std::move(values);
  Status s = CheckRows(&bp, &rows);
  if (s.ok()) s = KeyRows(bp, &rows);
  if (!s.ok()) return s;
  Result<uint32_t> map_page = NewPage(w, kRoleMap);
  if (!map_page.ok()) return map_page.status();
  LongValueWriter lval(w, tdef_page);
  std::set<uint32_t> data_pages;
  s = PlaceRows(w, bp.def, &lval, &rows, &data_pages);
  if (!s.ok()) return s;
  bp.def.row_count = static_cast<uint32_t>(rows.values.size());
  TableDefExtras extras;
  extras.extra_column_flags = bp.extra_column_flags;
  std::vector<std::set<uint32_t>> index_pages;
  s = BuildIndexes(w, &bp, &rows, &index_pages, &extras);
  if (s.ok()) {
    s = WriteUsageMaps(w, *map_page, data_pages, index_pages, lval.pages(), &bp.def, &extras);
  }
  return s.ok() ? WriteDefinition(w, bp, extras) : s;
}

// ---- The system tables ----

// index_flags: each real index's flags as Access writes them.
TableBlueprint SystemBlueprint(const TableSpec& spec, const std::vector<uint8_t>& index_flags) {
  TableBlueprint bp = Blueprint(spec, format::kTableSystem).value();
  for (size_t i = 0; i < index_flags.size() && i < bp.def.real_indexes.size(); ++i) {
    bp.def.real_indexes[i].flags = index_flags[i];
  }
  bp.extra_column_flags = format::kColumnReplication;
  bp.columns_by_name = true;
  for (ColumnDef& c : bp.def.columns) {
    c.row_number = 0;
    if (c.info.name == "Owner" || c.info.name == "SID") c.flags |= kColumnFlagSecurityId;
  }
  return bp;
}

// ---- Adding a table to a file ----

// The file at path, read whole, when it is a Jet 4 database of whole pages
// that no other program has open (kFileInUse: the file is written whole,
// which would lose what the other program writes) and that may be written.
Result<std::vector<uint8_t>> ReadDatabaseFile(const std::string& path) {
  // Its size in whole pages first, opened for writing as the engine opens a
  // file it changes, then the whole file, by the file layer (which takes
  // UTF-8 paths on every system).
  Result<std::unique_ptr<FilePageFile>> file = FilePageFile::Open(path, kPageSize, false);
  if (!file.ok()) return file.status();
  std::vector<uint8_t> all((static_cast<size_t>((*file)->page_count()) + 1) * kPageSize);
  file->reset();
  size_t got = 0;
  Status read = ReadFileStart(path, all.data(), all.size(), &got);
  if (!read.ok()) return read;
  all.resize(got);
  if (all.size() < 3 * kPageSize || all.size() % kPageSize != 0 ||
      std::memcmp(&all[format::kHeaderIdOffset], format::kJetId, format::kHeaderIdSize) != 0 ||
      all[format::kHeaderVersionOffset] != format::kVersionJet4) {
    return UnrecognizedFormat(path);
  }
  return all;
}

// Adds rows (values in column order) to a table already in the file, as
// any change in place adds them.
Status AddRows(Database& db, const std::string& table,
               const std::vector<std::vector<Value>>& rows) {
  Result<RecordSet> rs = db.OpenTable(table);
  if (!rs.ok()) return rs.status();
  for (const auto& r : rows) {
    Status s = rs->AddNew();
    for (size_t c = 0; s.ok() && c < r.size(); ++c) {
      if (!r[c].is_null()) s = rs->SetField(static_cast<int>(c), r[c]);
    }
    if (s.ok()) s = rs->Update();
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

}  // namespace

void Internals::FixCreationDate(double when) { fixed_creation_date = when; }

Status CreateDatabase(const std::string& path) {
  const double now = NowAsDate();
  std::shared_ptr<DatabaseState> db = NewDatabaseState(now);
  PageWriter w(db.get());
  SystemPages t;
  for (uint32_t* page : {&t.catalog, &t.aces, &t.queries, &t.relationships}) {
    Result<uint32_t> p = NewPage(&w, kRoleDefHead);
    if (!p.ok()) return p.status();
    *page = *p;
  }
  Status s = WriteTable(&w, t.aces, SystemBlueprint(AcesSpec(), {0x88}), SystemPermissions(t));
  if (s.ok()) s = WriteTable(&w, t.queries, SystemBlueprint(QueriesSpec(), {0x81}), {});
  if (s.ok()) {
    s = WriteTable(&w, t.relationships, SystemBlueprint(RelationshipsSpec(), {0x82, 0x82, 0x82}),
                   {});
  }
  if (s.ok()) {
    s = WriteTable(&w, t.catalog, SystemBlueprint(CatalogSpec(), {0x81, 0x81}),
                   SystemObjects(t, now));
  }
  if (s.ok()) s = WriteFreePageMap(&w);
  return s.ok() ? WriteOut(db.get(), path, true) : s;
}

Status CreateTable(const std::string& path, const TableSpec& spec,
                   const std::vector<std::vector<Value>>& rows) {
  Result<TableBlueprint> bp = Blueprint(spec, format::kTableUser);
  if (!bp.ok()) return bp.status();
  for (const auto& r : rows) {
    if (r.size() != spec.columns.size()) {
      return ItemNotFound();
    }
  }
  Result<std::vector<uint8_t>> bytes = ReadDatabaseFile(path);
  if (!bytes.ok()) return bytes.status();
  Result<Database> opened = Internals::OpenBytes(std::move(bytes.value()), path);
  if (!opened.ok()) {
    return Status(Code::kCannotOpen, "The catalog does not read: " + opened.status().description());
  }
  DatabaseState* db = Internals::state(*opened);

  // The catalog: the name must be new; MSysACEs is found through it.
  Result<TableDef> catalog = ReadTableDef(*db->pager, kCatalogPage, kCodePage);
  if (!catalog.ok()) {
    return Status(Code::kCannotOpen,
                  "The catalog does not read: " + catalog.status().description());
  }
  if (!CatalogLayoutKnown(*catalog)) {
    return Status(Code::kCannotOpen, "The catalog has an unknown layout.");
  }
  if (db->FindTable(spec.name) != nullptr) {
    return Bad("A table named '" + spec.name + "' exists already.");
  }
  const bool have_aces = db->FindTable("MSysACEs") != nullptr;

  PageWriter w(db);
  Result<uint32_t> tdef_page = NewPage(&w, kRoleDefHead);
  if (!tdef_page.ok()) return tdef_page.status();
  Status s = WriteTable(&w, *tdef_page, bp.value(), rows);
  if (s.ok()) s = FlushHeld(db);
  if (!s.ok()) return s;
  s = AddRows(*opened, "MSysObjects",
              {UserTableObject(*tdef_page, spec.name, NowAsDate(), TableProperties(spec))});
  if (s.ok() && have_aces) s = AddRows(*opened, "MSysACEs", UserTablePermissions(*tdef_page));
  if (s.ok()) s = opened->Flush();
  if (!s.ok()) return s;
  const uint8_t* map = nullptr;
  s = db->pager->Read(kGlobalMapPage, &map);
  if (s.ok() && map[0] == format::kPageData) s = WriteFreePageMap(&w);
  return s.ok() ? WriteOut(db, path, false) : s;
}

}  // namespace jet
