// Creating databases and tables.
//
// A new database, page by page (what Access 2000 writes, learned from the
// Jet 4 fixtures; our page numbers after page 2 differ from Access's, which
// readers take from the catalog and the table definitions):
//
//   0  header page (below)
//   1  global page map: a data page owned by "table 1" holding two inline
//      usage maps; the first marks the free pages (released ones and every
//      page past the end of the file), the second is empty
//   2  MSysObjects definition (always page 2)
//   3  MSysACEs, 4 MSysQueries, 5 MSysRelationships definitions
//   then per table: a data page of usage map rows, data pages, long-value
//   (LVAL) pages, index pages
//
// Header page (Jet 4):
//   0x00 00 01 00 00 | 0x04 "Standard Jet DB\0" | 0x14 u32 1 (Jet 4)
//   0x18..0x97 RC4-masked with key C7 DA 39 6B; unmasked it holds:
//     0x18 u32 0x100, 0x101, 2, 3, 4, 5 (as Access writes them)
//     0x3C u16 code page 1252 | 0x3E u32 database key 0
//     0x42 40 bytes database password (empty: all zero) XORed with the
//          creation date's whole days as a u32, repeated
//     0x6A u32 0x2341 | 0x6E u16 sort order 0x0409 (General), u16 0
//     0x72 f64 creation date
//   0x98 u32 1620 | 0x9C "4.0\0"
//   0xE00 01 01, then u16 0x0100 to the end of the page
//
// Catalog objects (MSysObjects rows) of a new database: the containers
// "Tables", "Databases", "Relationships" (type 3, parent 0x0F000000), the
// database object "MSysDb" (type 2), the four system tables (type 1, flags
// 0x80000000) and Access's containers "DataAccessPages", "Forms", "Modules",
// "Reports", "Scripts", "SysRel". Each has the permission rows (MSysACEs)
// Access gives it.
//
// Left out on purpose: MSysAccessObjects and the "AccessVersion" property of
// MSysDb. Both belong to Access's own project storage (forms, modules), which
// Access builds when it first opens a database the engine made, as it does
// for databases made through DAO's CreateDatabase; a table without the
// project data Access expects in it would look damaged to Access.

#include "jet/create.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <map>
#include <random>
#include <set>

#include "jet/column_rules.h"
#include "jet/data_page.h"
#include "jet/format.h"
#include "jet/index_key.h"
#include "jet/index_node.h"
#include "jet/index_tree.h"
#include "jet/internals.h"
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
constexpr uint16_t kCodePage = 1252;
constexpr uint8_t kIndexFlagAlways = 0x80;
constexpr uint8_t kColumnFlagSecurityId = 0x20;  // as Access marks Owner and SID

Status Bad(const std::string& what) { return Status(Code::kUnsupported, what); }

bool EqualsNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

bool LessNoCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) <
           std::tolower(static_cast<unsigned char>(y));
  });
}

// ---- The file being built, held in memory ----

class FileImage : public PageSource {
 public:
  std::vector<std::vector<uint8_t>> pages;
  std::set<uint32_t> free_pages;  // released, to be reused

  uint32_t Allocate() {
    if (!free_pages.empty()) {
      uint32_t p = *free_pages.begin();
      free_pages.erase(free_pages.begin());
      pages[p].assign(kPageSize, 0);
      return p;
    }
    pages.emplace_back(kPageSize, 0);
    return static_cast<uint32_t>(pages.size() - 1);
  }
  void Release(uint32_t p) {
    if (p < pages.size() && p > kCatalogPage) {
      pages[p].assign(kPageSize, 0);
      free_pages.insert(p);
    }
  }
  Status Read(uint32_t page_no, const uint8_t** data) override {
    if (page_no >= pages.size()) {
      return Status(Code::kCorrupt, "The database is damaged: page past the end.");
    }
    *data = pages[page_no].data();
    return Status::Ok();
  }
  uint32_t page_size() const override { return kPageSize; }
  bool jet4() const override { return true; }
};

// ---- Header page ----

void Rc4(const uint8_t* key, size_t key_size, uint8_t* data, size_t size) {
  uint8_t s[256];
  for (int i = 0; i < 256; ++i) s[i] = static_cast<uint8_t>(i);
  for (int i = 0, j = 0; i < 256; ++i) {
    j = (j + s[i] + key[i % key_size]) & 0xFF;
    std::swap(s[i], s[j]);
  }
  for (size_t k = 0, i = 0, j = 0; k < size; ++k) {
    i = (i + 1) & 0xFF;
    j = (j + s[i]) & 0xFF;
    std::swap(s[i], s[j]);
    data[k] ^= s[(s[i] + s[j]) & 0xFF];
  }
}

double fixed_creation_date = 0;

double NowAsDate() {
  if (fixed_creation_date != 0) return fixed_creation_date;
  using namespace std::chrono;
  const double unix_days =
      duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() / 86400000.0;
  return unix_days + 25569.0;  // 1970-01-01 is day 25569 after 1899-12-30
}

std::vector<uint8_t> HeaderPage(double created) {
  std::vector<uint8_t> p(kPageSize, 0);
  std::memcpy(&p[format::kHeaderMagicOffset], format::kHeaderMagic, 4);
  std::memcpy(&p[format::kHeaderIdOffset], format::kJetId, format::kHeaderIdSize);
  p[format::kHeaderVersionOffset] = format::kVersionJet4;
  const uint32_t lead[6] = {0x100, 0x101, 2, 3, 4, 5};
  for (int i = 0; i < 6; ++i) format::Store32(&p[format::kHeaderMaskOffset + 4 * i], lead[i]);
  format::Store16(&p[format::kHeaderCodePage], kCodePage);
  const uint32_t days = static_cast<uint32_t>(created);
  for (uint32_t at = 0x42; at < 0x6A; at += 4) format::Store32(&p[at], days);
  format::Store32(&p[0x6A], 0x2341);
  format::Store16(&p[format::kHeaderSortOrderJet4], 0x0409);
  std::memcpy(&p[0x72], &created, 8);
  Rc4(format::kHeaderMaskKey, 4, &p[format::kHeaderMaskOffset], format::kHeaderMaskSizeJet4);
  format::Store32(&p[0x98], 1620);
  std::memcpy(&p[0x9C], "4.0", 4);
  p[0xE00] = 0x01;
  p[0xE01] = 0x01;
  for (uint32_t at = 0xE02; at + 1 < kPageSize; at += 2) format::Store16(&p[at], 0x0100);
  return p;
}

// Page 1: the free-page map: released pages and the pages past the end of
// the file up to the end of its bitmap, which Access sizes to the file (64
// bytes at least, whole 32-byte steps: 96 for a file of 743 pages).
void WriteGlobalMap(FileImage* image) {
  const uint32_t count = static_cast<uint32_t>(image->pages.size());
  const uint32_t most =
      DataPageBuilder::MaxRowSize(kPageSize) - 2 * 69 - format::kUsageMapInlineBits;
  uint32_t bytes = std::max<uint32_t>(kInlineMapBytes, (count / 8 + 1 + 31) / 32 * 32);
  bytes = std::min(bytes, most / 32 * 32);
  std::vector<uint32_t> free;
  for (uint32_t p : image->free_pages) {
    if (p < bytes * 8) free.push_back(p);
  }
  for (uint32_t p = count; p < bytes * 8; ++p) free.push_back(p);
  std::vector<uint8_t> row, empty;
  EncodeInlineUsageMap(free, &row, bytes);
  EncodeInlineUsageMap({}, &empty);
  DataPageBuilder page(kPageSize, 1);
  page.AddRow(row);
  page.AddRow(empty);
  image->pages[kGlobalMapPage] = page.Build();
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
    switch (s.type) {
      case ColumnType::kText:
        if (s.length < 0 || s.length > 255)
          return Bad("Text field '" + s.name + "' is 1 to 255 characters.");
        c.length = static_cast<uint16_t>(2 * (s.length == 0 ? 50 : s.length));
        break;
      case ColumnType::kBinary:
        if (s.length < 0 || s.length > 510)
          return Bad("Binary field '" + s.name + "' is 1 to 510 bytes.");
        c.length = static_cast<uint16_t>(s.length == 0 ? 255 : s.length);
        break;
      case ColumnType::kMemo:
      case ColumnType::kOle:
        c.length = 0;
        break;
      case ColumnType::kBool:
        c.length = 1;
        break;
      case ColumnType::kNumeric:
        if (s.precision < 1 || s.precision > 28 || s.scale < 0 || s.scale > s.precision) {
          return Bad("Decimal field '" + s.name +
                     "' needs precision 1..28 and scale 0..precision.");
        }
        c.precision = static_cast<uint8_t>(s.precision);
        c.scale = static_cast<uint8_t>(s.scale);
        c.length = FixedSize(s.type);
        break;
      default:
        if (FixedSize(s.type) == 0) return Bad("Field '" + s.name + "' has an unknown type.");
        c.length = FixedSize(s.type);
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
      c.var_index = var_index;  // as Access writes it: the variable columns before
      c.fixed_offset = s.type == ColumnType::kBool ? 0 : fixed_offset;
      if (s.type != ColumnType::kBool)
        fixed_offset = static_cast<uint16_t>(fixed_offset + c.length);
    } else {
      c.var_index = var_index++;
    }
    c.sort_order = c.type == ColumnType::kNumeric ? 0 : 0x0409;
    c.compressed_text = !system && (s.type == ColumnType::kText || s.type == ColumnType::kMemo);
    def.columns.push_back(c);
  }
  def.max_columns = static_cast<uint16_t>(def.columns.size());
  def.var_columns = var_index;

  int primaries = 0;
  for (size_t i = 0; i < spec.indexes.size(); ++i) {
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
    if (x.primary && ++primaries > 1) return Bad("A table has one primary key.");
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
      cd.column_number = def.columns[pos].number;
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
    def.real_indexes.push_back(ri);
    def.indexes.push_back(li);
    bp.index_specs.push_back(x);
  }
  return bp;
}

// ---- Writing a table from scratch ----

// Places long values on LVAL pages, remembering which pages each column used.
class LvalWriter : public LongValueSink {
 public:
  explicit LvalWriter(FileImage* image) : image_(image) {}
  // Pages holding each long-value column's data, by column number.
  std::map<uint16_t, std::set<uint32_t>> column_pages;

  void BeginColumn(const ColumnDef& column) override {
    column_pages_ = &column_pages[column.number];
  }

  // LVAL pages already in the file that may take more rows.
  std::vector<uint32_t> open_pages;

  Result<uint32_t> AddLongValueRow(const std::vector<uint8_t>& row) override {
    for (uint32_t p : open_pages) {
      const int slot = AppendRowToDataPage(&image_->pages[p], row);
      if (slot >= 0) {
        if (column_pages_ != nullptr) column_pages_->insert(p);
        return (p << 8) | static_cast<uint32_t>(slot);
      }
    }
    if (!builder_ || !builder_->Fits(row.size()) || builder_->row_count() >= 255) {
      Flush();
      page_ = image_->Allocate();
      builder_ = std::make_unique<DataPageBuilder>(kPageSize, kLongValueOwner);
    }
    uint8_t slot = builder_->AddRow(row);
    if (column_pages_ != nullptr) column_pages_->insert(page_);
    image_->pages[page_] = builder_->Build();
    return (page_ << 8) | slot;
  }
  uint32_t max_row_size() const override { return DataPageBuilder::MaxRowSize(kPageSize); }
  void Flush() {
    if (builder_) image_->pages[page_] = builder_->Build();
  }

 private:
  FileImage* image_;
  std::unique_ptr<DataPageBuilder> builder_;
  uint32_t page_ = 0;
  std::set<uint32_t>* column_pages_ = nullptr;
};

// Sorted keys of one index: (key, row pointer).
using KeyedRows = std::vector<std::pair<std::vector<uint8_t>, RowPointer>>;

// Builds the pages of one index tree from sorted entries; returns the root.
// Pages come from reuse first, then from the image.
Result<uint32_t> WriteIndexTree(FileImage* image, uint32_t tdef_page, const KeyedRows& rows,
                                std::vector<uint32_t> reuse, std::set<uint32_t>* pages_used) {
  std::reverse(reuse.begin(), reuse.end());
  auto take = [&]() {
    uint32_t p;
    if (!reuse.empty()) {
      p = reuse.back();
      reuse.pop_back();
    } else {
      p = image->Allocate();
    }
    pages_used->insert(p);
    return p;
  };
  std::vector<IndexEntry> entries;
  entries.reserve(rows.size());
  for (const auto& [key, ptr] : rows) {
    IndexEntry e;
    e.key = key;
    e.row = ptr;
    entries.push_back(std::move(e));
  }
  std::vector<BuiltIndexPage> pages;
  Result<uint32_t> root = BuildIndexTree(entries, tdef_page, kPageSize, take, &pages);
  if (!root.ok()) return root;
  for (BuiltIndexPage& b : pages) image->pages[b.page] = std::move(b.bytes);
  for (uint32_t p : reuse) image->Release(p);
  return root;
}

// Checks a row against the columns' rules and fills AutoNumber values.
Status CheckRow(const TableBlueprint& bp, std::vector<Value>* values, uint32_t* autonumber) {
  if (values->size() != bp.def.columns.size()) {
    return Status(Code::kItemNotFound, "Item not found in this collection.");
  }
  FillAutoNumbers(bp.def.columns, values, autonumber);
  return CheckColumnRules(bp.def.columns, *values);
}

// Writes a whole table: its definition at tdef_page (continuation pages
// allocated), a page of usage maps, data pages, long values, index trees.
// rows are checked and numbered first; nothing is placed when one fails.
Status WriteTable(FileImage* image, uint32_t tdef_page, TableBlueprint bp,
                  std::vector<std::vector<Value>> rows) {
  TableDef& def = bp.def;
  uint32_t autonumber = def.autonumber;
  for (auto& r : rows) {
    Status s = CheckRow(bp, &r, &autonumber);
    if (!s.ok()) return s;
  }
  def.autonumber = autonumber;
  // Keys first: a key that cannot be encoded stops before any page is used.
  // A primary key takes no Null; a key all of whose values are Null is left
  // out of an index that ignores Nulls and never counts as a duplicate.
  std::vector<std::vector<std::vector<uint8_t>>> keys(def.real_indexes.size());
  std::vector<std::vector<bool>> all_null(def.real_indexes.size());
  for (size_t x = 0; x < def.real_indexes.size(); ++x) {
    for (const auto& r : rows) {
      bool any = false, all = true;
      for (const IndexColumnDef& ic : def.real_indexes[x].columns) {
        any = any || r[ic.position].is_null();
        all = all && r[ic.position].is_null();
      }
      if (any && bp.index_specs[x].primary) {
        return NullInPrimaryKey();
      }
      Result<std::vector<uint8_t>> k = RowIndexKey(def, def.real_indexes[x], r, true);
      if (!k.ok()) return k.status();
      keys[x].push_back(std::move(k.value()));
      all_null[x].push_back(all);
    }
  }
  const size_t first_new_page = image->pages.size();
  const std::set<uint32_t> free_before = image->free_pages;
  auto undo = [&](Status s) {
    image->pages.resize(first_new_page);
    image->free_pages = free_before;
    return s;
  };

  const uint32_t map_page = image->Allocate();
  LvalWriter lval(image);
  std::set<uint32_t> data_pages;
  std::vector<RowPointer> pointers;
  std::unique_ptr<DataPageBuilder> page;
  uint32_t page_no = 0;
  std::vector<uint8_t> bytes;
  for (const auto& r : rows) {
    bytes.clear();
    Status s = EncodeRow(def.columns, r, &lval, &bytes);
    if (!s.ok()) return undo(s);
    if (!page || !page->Fits(bytes.size()) || page->row_count() >= 255) {
      if (page) image->pages[page_no] = page->Build();
      page_no = image->Allocate();
      data_pages.insert(page_no);
      page = std::make_unique<DataPageBuilder>(kPageSize, tdef_page);
    }
    uint8_t slot = page->AddRow(bytes);
    pointers.push_back({page_no, slot});
  }
  if (page) image->pages[page_no] = page->Build();
  lval.Flush();
  def.row_count = static_cast<uint32_t>(rows.size());

  // Index trees.
  std::vector<std::set<uint32_t>> index_pages(def.real_indexes.size());
  TableDefExtras extras;
  extras.extra_column_flags = bp.extra_column_flags;
  for (size_t x = 0; x < def.real_indexes.size(); ++x) {
    const IndexSpec& spec = bp.index_specs[x];
    KeyedRows sorted;
    std::set<std::vector<uint8_t>> null_keys;
    for (size_t i = 0; i < rows.size(); ++i) {
      if (all_null[x][i]) {
        if (spec.ignore_nulls) continue;
        null_keys.insert(keys[x][i]);
      }
      sorted.emplace_back(std::move(keys[x][i]), pointers[i]);
    }
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
      if (a.first != b.first) return a.first < b.first;
      return std::make_pair(a.second.page, a.second.row) <
             std::make_pair(b.second.page, b.second.row);
    });
    if (spec.unique || spec.primary) {
      for (size_t i = 1; i < sorted.size(); ++i) {
        if (sorted[i].first == sorted[i - 1].first && !null_keys.contains(sorted[i].first)) {
          return undo(DuplicateKey(spec.name));
        }
      }
    }
    Result<uint32_t> root = WriteIndexTree(image, tdef_page, sorted, {}, &index_pages[x]);
    if (!root.ok()) return undo(root.status());
    def.real_indexes[x].root_page = *root;
    extras.index_row_counts.push_back(static_cast<uint32_t>(sorted.size()));
  }

  // Usage maps, all on map_page.
  DataPageBuilder maps(kPageSize, 0);
  auto add_map = [&](const std::set<uint32_t>& pages) -> Result<uint32_t> {
    std::vector<uint32_t> list(pages.begin(), pages.end());
    std::vector<uint8_t> row;
    if (!EncodeInlineUsageMap(list, &row)) {
      std::vector<UsageMapPage> map_pages;
      EncodeReferenceUsageMap(
          list, kPageSize, [&](uint32_t) { return image->Allocate(); }, &row, &map_pages);
      for (UsageMapPage& mp : map_pages) image->pages[mp.page] = std::move(mp.bytes);
    }
    if (!maps.Fits(row.size())) return Bad("Too many usage maps for one table.");
    return (map_page << 8) | maps.AddRow(row);
  };
  Result<uint32_t> used = add_map(data_pages);
  if (!used.ok()) return undo(used.status());
  Result<uint32_t> free = add_map(data_pages);
  if (!free.ok()) return undo(free.status());
  def.used_pages = *used;
  def.free_pages = *free;
  for (size_t x = 0; x < def.real_indexes.size(); ++x) {
    Result<uint32_t> m = add_map(index_pages[x]);
    if (!m.ok()) return undo(m.status());
    def.real_indexes[x].used_pages = *m;
  }
  for (const ColumnDef& c : def.columns) {
    if (c.type != ColumnType::kOle && c.type != ColumnType::kMemo) continue;
    Result<uint32_t> u = add_map(lval.column_pages[c.number]);
    if (!u.ok()) return undo(u.status());
    Result<uint32_t> f = add_map(lval.column_pages[c.number]);
    if (!f.ok()) return undo(f.status());
    extras.long_value_maps.push_back({c.number, *u, *f});
  }
  image->pages[map_page] = maps.Build();

  // The definition.
  TableDef written = def;
  if (bp.columns_by_name) {
    std::stable_sort(written.columns.begin(), written.columns.end(),
                     [](const ColumnDef& a, const ColumnDef& b) {
                       return LessNoCase(a.info.name, b.info.name);
                     });
  }
  Result<std::vector<uint8_t>> stream = EncodeTableDef(written, extras);
  if (!stream.ok()) return undo(stream.status());
  std::vector<uint32_t> chain = {tdef_page};
  for (uint32_t i = 1; i < TableDefPageCount(stream->size(), kPageSize); ++i) {
    chain.push_back(image->Allocate());
  }
  std::vector<std::vector<uint8_t>> tdef_pages = SplitTableDef(*stream, chain, kPageSize);
  for (size_t i = 0; i < chain.size(); ++i) image->pages[chain[i]] = std::move(tdef_pages[i]);
  return Status::Ok();
}

// ---- The system tables ----

ColumnSpec Col(const char* name, ColumnType type, int length = 0) {
  ColumnSpec c;
  c.name = name;
  c.type = type;
  c.length = length;
  c.allow_zero_length = true;
  return c;
}

IndexSpec Idx(const char* name, std::vector<const char*> columns, bool primary = false) {
  IndexSpec x;
  x.name = name;
  for (const char* c : columns) x.columns.push_back({c, true});
  x.primary = primary;
  return x;
}

TableSpec CatalogSpec() {
  using T = ColumnType;
  TableSpec t;
  t.name = "MSysObjects";
  t.columns = {Col("Id", T::kLong),
               Col("ParentId", T::kLong),
               Col("Name", T::kText, 255),
               Col("Type", T::kInt),
               Col("DateCreate", T::kDateTime),
               Col("DateUpdate", T::kDateTime),
               Col("Owner", T::kBinary, 510),
               Col("Flags", T::kLong),
               Col("Database", T::kMemo),
               Col("Connect", T::kMemo),
               Col("ForeignName", T::kText, 255),
               Col("RmtInfoShort", T::kBinary, 510),
               Col("RmtInfoLong", T::kOle),
               Col("Lv", T::kOle),
               Col("LvProp", T::kOle),
               Col("LvModule", T::kOle),
               Col("LvExtra", T::kOle)};
  t.indexes = {Idx("ParentIdName", {"ParentId", "Name"}), Idx("Id", {"Id"}, true)};
  return t;
}

TableSpec AcesSpec() {
  using T = ColumnType;
  TableSpec t;
  t.name = "MSysACEs";
  t.columns = {Col("ObjectId", T::kLong), Col("SID", T::kBinary, 510), Col("ACM", T::kLong),
               Col("FInheritable", T::kBool)};
  t.indexes = {Idx("ObjectId", {"ObjectId"})};
  return t;
}

TableSpec QueriesSpec() {
  using T = ColumnType;
  TableSpec t;
  t.name = "MSysQueries";
  t.columns = {Col("ObjectId", T::kLong),     Col("Attribute", T::kByte),
               Col("Order", T::kBinary, 510), Col("Name1", T::kText, 255),
               Col("Name2", T::kText, 255),   Col("Expression", T::kMemo),
               Col("Flag", T::kInt),          Col("LvExtra", T::kLong)};
  t.indexes = {Idx("ObjectIdAttribute", {"ObjectId", "Attribute", "Order"}, true)};
  return t;
}

TableSpec RelationshipsSpec() {
  using T = ColumnType;
  TableSpec t;
  t.name = "MSysRelationships";
  t.columns = {Col("szRelationship", T::kText, 255),
               Col("grbit", T::kLong),
               Col("ccolumn", T::kLong),
               Col("icolumn", T::kLong),
               Col("szObject", T::kText, 255),
               Col("szColumn", T::kText, 255),
               Col("szReferencedObject", T::kText, 255),
               Col("szReferencedColumn", T::kText, 255)};
  t.indexes = {Idx("szRelationship", {"szRelationship"}), Idx("szObject", {"szObject"}),
               Idx("szReferencedObject", {"szReferencedObject"})};
  return t;
}

// Ids of the catalog's containers and objects.
constexpr int32_t kRootId = 0x0F000000;
constexpr int32_t kTablesId = 0x0F000001;
constexpr int32_t kDatabasesId = 0x0F000002;
constexpr int32_t kRelationshipsId = 0x0F000003;
constexpr int32_t kMSysDbId = 0x10000000;
constexpr int32_t kAccessContainerBase = static_cast<int32_t>(0x80000000u);
constexpr int32_t kSystemObjectFlags = static_cast<int32_t>(0x80000000u);

// Security ids as Access stores them: the engine, the admin user, the admins
// and users groups.
const std::vector<uint8_t> kSidEngine = {0xA7, 0x31};
const std::vector<uint8_t> kSidAdminUser = {0xA6, 0x33};
const std::vector<uint8_t> kSidCreator = {0xA7, 0x33};
const std::vector<uint8_t> kSidUsers = {0xA7, 0x36};
// The Admins group of Access's default workgroup, as every fixture made
// with it stores it (102 bytes).
const std::vector<uint8_t> kSidAdmins = {
    0xA4, 0xF7, 0x46, 0x67, 0xE1, 0x71, 0x67, 0xEE, 0xD7, 0xB1, 0x0F, 0x8F, 0xFE, 0xEF, 0x76,
    0xFF, 0xAA, 0xE3, 0x66, 0x51, 0x05, 0xBD, 0xD2, 0x9D, 0x4D, 0x4B, 0x39, 0x52, 0xD9, 0xFB,
    0x9A, 0x07, 0x66, 0x0C, 0x5B, 0xD2, 0xD8, 0x7D, 0xDD, 0xB3, 0x1E, 0x65, 0x90, 0x19, 0x00,
    0x94, 0x89, 0xC2, 0x3C, 0x25, 0x6A, 0xCF, 0xDB, 0x34, 0x9A, 0x57, 0xAF, 0x50, 0xC5, 0x14,
    0x9A, 0x98, 0x30, 0xE6, 0x2C, 0x35, 0x55, 0x3F, 0x0E, 0x95, 0xCF, 0xB6, 0xEC, 0xB5, 0x70,
    0xB2, 0xF0, 0xA9, 0x9B, 0x1C, 0xDB, 0xCE, 0x60, 0x74, 0x7B, 0x7B, 0x13, 0xCF, 0x1D, 0xAF,
    0xC3, 0xD6, 0x18, 0x5F, 0x9C, 0x5B, 0xE4, 0xE8, 0x7E, 0x37, 0xED, 0xB3};

std::vector<Value> CatalogRow(int32_t id, int32_t parent, const std::string& name, int type,
                              double when, const std::vector<uint8_t>& owner, int32_t flags,
                              const std::vector<uint8_t>& lv_prop = {}) {
  std::vector<Value> r(17);
  r[0] = Value::Integer(id);
  r[1] = Value::Integer(parent);
  r[2] = Value::Text(name);
  r[3] = Value::Integer(type);
  r[4] = Value::Date(when);
  r[5] = Value::Date(when);
  r[6] = Value::Binary(owner);
  r[7] = Value::Integer(flags);
  if (!lv_prop.empty()) r[14] = Value::Binary(lv_prop);
  return r;
}

std::vector<Value> AceRow(int32_t object, const std::vector<uint8_t>& sid, int32_t acm,
                          bool inheritable) {
  return {Value::Integer(object), Value::Binary(sid), Value::Integer(acm),
          Value::Bool(inheritable)};
}

// Permission rows Access gives a new user table.
std::vector<std::vector<Value>> UserTableAces(int32_t id) {
  return {AceRow(id, kSidAdminUser, 1048319, false), AceRow(id, kSidAdmins, 1048319, false),
          AceRow(id, kSidCreator, 1048319, false)};
}

// The user table's LvProp: each column's "Required" and, for Text and Memo,
// "AllowZeroLength".
std::vector<uint8_t> TableProperties(const TableSpec& spec) {
  std::vector<PropertyBlock> blocks;
  blocks.push_back({"", {}});
  for (const ColumnSpec& c : spec.columns) {
    PropertyBlock b;
    b.object = c.name;
    b.values.push_back({"Required", ColumnType::kBool, {static_cast<uint8_t>(c.required ? 1 : 0)}});
    if (c.type == ColumnType::kText || c.type == ColumnType::kMemo) {
      b.values.push_back({"AllowZeroLength",
                          ColumnType::kBool,
                          {static_cast<uint8_t>(c.allow_zero_length ? 1 : 0)}});
    }
    blocks.push_back(std::move(b));
  }
  return EncodePropertyBlob(blocks);
}

// Writes the image out as the file at path, whole or not at all.
Status WriteFileAtomically(const std::string& path, const FileImage& image, bool must_be_new) {
  std::vector<uint8_t> bytes;
  bytes.reserve(image.pages.size() * kPageSize);
  for (const auto& p : image.pages) bytes.insert(bytes.end(), p.begin(), p.end());
  MemoryPageFile file(std::move(bytes), kPageSize);
  return WriteNewFile(path, file, must_be_new);
}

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

// ---- Adding rows to a table already in the file ----

// A table definition as one stream (see EncodeTableDef), where each of its
// pages starts in it, and the places CreateTable patches: the real index
// entries and the long-value column maps after the index names.
struct DefPlaces {
  std::vector<uint8_t> stream;
  std::vector<std::pair<uint32_t, size_t>> chain;  // page, stream offset of its first byte
  size_t real_index_entries = 0;                   // stream offset of real index 0
  std::vector<LongValueColumnMaps> long_value_maps;
};

Result<DefPlaces> LoadDefStream(FileImage& image, uint32_t page) {
  DefPlaces d;
  std::set<uint32_t> seen;
  uint32_t p = page;
  while (p != 0) {
    if (p >= image.pages.size() || !seen.insert(p).second) {
      return Status(Code::kCorrupt, "The database is damaged: table definition chain.");
    }
    const auto& bytes = image.pages[p];
    const size_t skip = p == page ? 0 : 8;
    d.chain.emplace_back(p, d.stream.size());
    d.stream.insert(d.stream.end(), bytes.begin() + skip, bytes.end());
    p = format::Load32(&bytes[L.tdef_next_page]);
  }
  const auto& s = d.stream;
  const uint32_t columns = format::Load16(&s[L.tdef_columns]);
  const uint32_t reals = format::Load32(&s[L.tdef_real_indexes]);
  size_t at =
      L.tdef_real_index_start + reals * L.real_index_entry_size + columns * L.column_entry_size;
  for (uint32_t i = 0; i < columns; ++i) {
    if (at + 2 > s.size()) return Status(Code::kCorrupt, "The database is damaged: definition.");
    at += 2 + format::Load16(&s[at]);
  }
  d.real_index_entries = at;
  const uint32_t logicals = format::Load32(&s[L.tdef_indexes]);
  at += reals * L.real_index_size + logicals * L.logical_index_size;
  for (uint32_t i = 0; i < logicals; ++i) {
    if (at + 2 > s.size()) return Status(Code::kCorrupt, "The database is damaged: definition.");
    at += 2 + format::Load16(&s[at]);
  }
  while (at + 10 <= s.size() && format::Load16(&s[at]) != 0xFFFF) {
    d.long_value_maps.push_back(
        {format::Load16(&s[at]), format::Load32(&s[at + 2]), format::Load32(&s[at + 6])});
    at += 10;
  }
  return d;
}

void PatchDef(FileImage& image, const DefPlaces& d, size_t offset, const uint8_t* bytes, size_t n) {
  for (size_t k = 0; k < n; ++k) {
    const size_t at = offset + k;
    size_t i = d.chain.size() - 1;
    while (i > 0 && d.chain[i].second > at) --i;
    const size_t skip = i == 0 ? 0 : 8;
    image.pages[d.chain[i].first][at - d.chain[i].second + skip] = bytes[k];
  }
}

void PatchDef32(FileImage& image, const DefPlaces& d, size_t offset, uint32_t v) {
  uint8_t b[4];
  format::Store32(b, v);
  PatchDef(image, d, offset, b, 4);
}

// Overwrites the usage-map row at ptr with a map of pages, keeping its size.
Status RewriteMapRow(FileImage& image, uint32_t ptr, const std::vector<uint32_t>& pages) {
  uint32_t start = 0, end = 0;
  uint16_t flags = 0;
  const uint32_t p = format::PointerPage(ptr);
  if (p >= image.pages.size() ||
      !LocateRow(image.pages[p].data(), L, format::PointerSlot(ptr), &start, &end, &flags)) {
    return Status(Code::kCorrupt, "The database is damaged: usage map row.");
  }
  const uint32_t size = end - start;
  std::vector<uint8_t> row;
  if (!EncodeInlineUsageMap(pages, &row) || row.size() > size) {
    // A map of map pages, keeping the map pages the row had.
    std::vector<uint32_t> old_map_pages;
    const uint8_t* old = &image.pages[p][start];
    if (old[0] == format::kUsageMapReference) {
      for (uint32_t k = 0; 1 + 4 * k + 4 <= size; ++k) {
        old_map_pages.push_back(format::Load32(old + 1 + 4 * k));
      }
    }
    std::vector<UsageMapPage> map_pages;
    EncodeReferenceUsageMap(
        pages, kPageSize,
        [&](uint32_t k) {
          if (k < old_map_pages.size() && old_map_pages[k] != 0 &&
              old_map_pages[k] < image.pages.size()) {
            return old_map_pages[k];
          }
          return image.Allocate();
        },
        &row, &map_pages);
    if (row.size() > size) return Bad("The table's pages no longer fit its usage map.");
    for (UsageMapPage& mp : map_pages) image.pages[mp.page] = std::move(mp.bytes);
  }
  row.resize(size, 0);
  std::memcpy(&image.pages[p][start], row.data(), row.size());
  return Status::Ok();
}

// Adds rows to the table whose definition starts at tdef_page, and rebuilds
// its index trees (reusing their pages). Used for the catalog tables.
Status AppendRows(FileImage& image, uint32_t tdef_page,
                  const std::vector<std::vector<Value>>& rows) {
  Result<TableDef> def = ReadTableDef(image, tdef_page, kCodePage);
  if (!def.ok()) return def.status();
  for (const RealIndexDef& ri : def->real_indexes) {
    for (const IndexColumnDef& ic : ri.columns) {
      if (ic.position < 0 || static_cast<size_t>(ic.position) >= def->columns.size()) {
        return Status(Code::kCorrupt, "The database is damaged: an index names no column.");
      }
    }
  }
  Result<DefPlaces> places = LoadDefStream(image, tdef_page);
  if (!places.ok()) return places.status();
  const uint32_t limit = static_cast<uint32_t>(image.pages.size());
  Result<std::vector<uint32_t>> owned = ReadUsageMap(image, def->used_pages, limit);
  if (!owned.ok()) return owned.status();
  std::vector<uint32_t> data_pages = *owned;

  LvalWriter lval(&image);
  for (const LongValueColumnMaps& m : places->long_value_maps) {
    Result<std::vector<uint32_t>> had = ReadUsageMap(image, m.used_pages, limit);
    if (had.ok()) lval.open_pages.insert(lval.open_pages.end(), had->begin(), had->end());
  }
  std::vector<uint8_t> bytes;
  for (const auto& r : rows) {
    Status s = EncodeRow(def->columns, r, &lval, &bytes);
    if (!s.ok()) return s;
    int slot =
        data_pages.empty() ? -1 : AppendRowToDataPage(&image.pages[data_pages.back()], bytes);
    if (slot < 0) {
      const uint32_t p = image.Allocate();
      DataPageBuilder b(kPageSize, tdef_page);
      b.AddRow(bytes);
      image.pages[p] = b.Build();
      data_pages.push_back(p);
    }
  }
  lval.Flush();
  for (const auto& [column, pages] : lval.column_pages) {
    for (const LongValueColumnMaps& m : places->long_value_maps) {
      if (m.column_number != column) continue;
      Result<std::vector<uint32_t>> had = ReadUsageMap(image, m.used_pages, limit);
      if (!had.ok()) return had.status();
      std::set<uint32_t> all(had->begin(), had->end());
      all.insert(pages.begin(), pages.end());
      const std::vector<uint32_t> list(all.begin(), all.end());
      Status s = RewriteMapRow(image, m.used_pages, list);
      if (s.ok()) s = RewriteMapRow(image, m.free_pages, list);
      if (!s.ok()) return s;
    }
  }
  if (data_pages != *owned) {
    Status s = RewriteMapRow(image, def->used_pages, data_pages);
    if (s.ok()) s = RewriteMapRow(image, def->free_pages, data_pages);
    if (!s.ok()) return s;
  }
  const uint32_t row_count = def->row_count + static_cast<uint32_t>(rows.size());
  PatchDef32(image, *places, L.tdef_row_count, row_count);

  // Every row's keys, read back through the reader.
  for (size_t x = 0; x < def->real_indexes.size(); ++x) {
    const RealIndexDef& ri = def->real_indexes[x];
    KeyedRows keyed;
    TableScanner scan(&image, &def.value());
    Status s = scan.Start();
    for (; s.ok() && !scan.at_end(); s = scan.Next()) {
      Result<const RowView*> row = scan.Row();
      if (!row.ok()) return row.status();
      std::vector<Value> values(def->columns.size());
      for (const IndexColumnDef& ic : ri.columns) {
        Result<Value> v = DecodeValue(**row, def->columns[ic.position], image, kCodePage);
        if (!v.ok()) return v.status();
        values[ic.position] = std::move(v.value());
      }
      Result<std::vector<uint8_t>> key = RowIndexKey(*def, ri, values, true);
      if (!key.ok()) return key.status();
      const uint32_t ptr = scan.row_pointer();
      keyed.emplace_back(std::move(key.value()),
                         RowPointer{format::PointerPage(ptr), format::PointerSlot(ptr)});
    }
    if (!s.ok()) return s;
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
      if (a.first != b.first) return a.first < b.first;
      return std::make_pair(a.second.page, a.second.row) <
             std::make_pair(b.second.page, b.second.row);
    });
    Result<std::vector<uint32_t>> old = ReadUsageMap(image, ri.used_pages, limit);
    if (!old.ok()) return old.status();
    std::set<uint32_t> used;
    Result<uint32_t> root = WriteIndexTree(&image, tdef_page, keyed, *old, &used);
    if (!root.ok()) return root.status();
    Status m = RewriteMapRow(image, ri.used_pages, std::vector<uint32_t>(used.begin(), used.end()));
    if (!m.ok()) return m;
    const size_t entry = places->real_index_entries + x * L.real_index_size;
    PatchDef32(image, *places, entry + L.ri_root_page, *root);
    PatchDef32(image, *places, L.tdef_real_index_start + x * L.real_index_entry_size + 4,
               row_count);
  }
  return Status::Ok();
}

Result<FileImage> LoadImage(const std::string& path) {
  // Its size in whole pages first, then the whole file, by the file layer
  // (which takes UTF-8 paths on every system).
  Result<std::unique_ptr<FilePageFile>> file = FilePageFile::Open(path, kPageSize, true);
  if (!file.ok()) {
    if (file.status().code() != Code::kFileNotFound) return file.status();
    return Status(Code::kFileNotFound, "Could not find file '" + path + "'.");
  }
  std::vector<uint8_t> all((static_cast<size_t>((*file)->page_count()) + 1) * kPageSize);
  file->reset();
  size_t got = 0;
  Status read = ReadFileStart(path, all.data(), all.size(), &got);
  if (!read.ok()) return read;
  all.resize(got);
  if (all.size() < 3 * kPageSize || all.size() % kPageSize != 0 ||
      std::memcmp(&all[format::kHeaderIdOffset], format::kJetId, format::kHeaderIdSize) != 0 ||
      all[format::kHeaderVersionOffset] != format::kVersionJet4) {
    return Status(Code::kNotADatabase, "Unrecognized database format '" + path + "'.");
  }
  FileImage image;
  for (size_t at = 0; at < all.size(); at += kPageSize) {
    image.pages.emplace_back(all.begin() + at, all.begin() + at + kPageSize);
  }
  // Released pages, from the global map.
  Result<std::vector<uint32_t>> free = ReadUsageMap(image, kGlobalMapPage << 8, 0xFFFFFFu);
  if (free.ok()) {
    for (uint32_t p : *free) {
      if (p < image.pages.size() && p > kCatalogPage) image.free_pages.insert(p);
    }
  }
  return image;
}

}  // namespace

void Internals::FixCreationDate(double when) { fixed_creation_date = when; }

Status CreateDatabase(const std::string& path) {
  FileImage image;
  const double now = NowAsDate();
  image.pages.push_back(HeaderPage(now));
  image.pages.emplace_back(kPageSize, 0);  // the global map, written last
  const uint32_t catalog = image.Allocate();
  const uint32_t aces = image.Allocate();
  const uint32_t queries = image.Allocate();
  const uint32_t relationships = image.Allocate();

  auto id = [](uint32_t page) { return static_cast<int32_t>(page); };
  std::vector<std::vector<Value>> objects = {
      CatalogRow(kTablesId, kRootId, "Tables", 3, now, kSidEngine, kSystemObjectFlags),
      CatalogRow(kDatabasesId, kRootId, "Databases", 3, now, kSidEngine, kSystemObjectFlags),
      CatalogRow(kRelationshipsId, kRootId, "Relationships", 3, now, kSidEngine,
                 kSystemObjectFlags),
      CatalogRow(kMSysDbId, kDatabasesId, "MSysDb", 2, now, kSidAdminUser, kSystemObjectFlags),
      CatalogRow(id(catalog), kTablesId, "MSysObjects", 1, now, kSidEngine, kSystemObjectFlags),
      CatalogRow(id(aces), kTablesId, "MSysACEs", 1, now, kSidEngine, kSystemObjectFlags),
      CatalogRow(id(queries), kTablesId, "MSysQueries", 1, now, kSidEngine, kSystemObjectFlags),
      CatalogRow(id(relationships), kTablesId, "MSysRelationships", 1, now, kSidEngine,
                 kSystemObjectFlags),
  };
  const char* access_containers[] = {"DataAccessPages", "Forms",   "Modules",
                                     "Reports",         "Scripts", "SysRel"};
  std::vector<std::vector<Value>> permissions;
  for (int i = 0; i < 6; ++i) {
    const int32_t cid = kAccessContainerBase + i;
    objects.push_back(CatalogRow(cid, kRootId, access_containers[i], 3, now, kSidAdminUser, 0));
    for (const auto& sid : {kSidCreator, kSidAdmins, kSidAdminUser, kSidUsers}) {
      permissions.push_back(AceRow(cid, sid, 1048575, true));
    }
  }
  auto add = [&](int32_t object, const std::vector<uint8_t>& sid, int32_t acm, bool inherit) {
    permissions.push_back(AceRow(object, sid, acm, inherit));
  };
  add(kDatabasesId, kSidAdminUser, 393216, false);
  add(kRelationshipsId, kSidUsers, 983294, true);
  add(kRelationshipsId, kSidAdminUser, 393217, false);
  add(kRelationshipsId, kSidAdmins, 1048575, true);
  add(kRelationshipsId, kSidCreator, 1048575, true);
  add(kTablesId, kSidUsers, 983294, true);
  add(kTablesId, kSidAdminUser, 1048319, true);
  add(kTablesId, kSidAdmins, 1048319, true);
  add(kTablesId, kSidCreator, 1048319, true);
  add(kMSysDbId, kSidAdminUser, 393230, false);
  add(kMSysDbId, kSidCreator, 14, false);
  add(kMSysDbId, kSidAdmins, 393230, false);
  add(id(aces), kSidAdminUser, 393216, false);
  add(id(aces), kSidAdmins, 393300, false);
  add(id(catalog), kSidAdminUser, 393216, false);
  add(id(catalog), kSidAdmins, 393300, false);
  add(id(catalog), kSidCreator, 20, false);
  for (uint32_t t : {queries, relationships}) {
    add(id(t), kSidAdminUser, t == queries ? 393216 : 917504, false);
    add(id(t), kSidAdmins, 393236, false);
    add(id(t), kSidCreator, 20, false);
  }

  Status s = WriteTable(&image, aces, SystemBlueprint(AcesSpec(), {0x88}), permissions);
  if (s.ok()) s = WriteTable(&image, queries, SystemBlueprint(QueriesSpec(), {0x81}), {});
  if (s.ok())
    s = WriteTable(&image, relationships, SystemBlueprint(RelationshipsSpec(), {0x82, 0x82, 0x82}),
                   {});
  if (s.ok())
    s = WriteTable(&image, catalog, SystemBlueprint(CatalogSpec(), {0x81, 0x81}), objects);
  if (!s.ok()) return s;
  WriteGlobalMap(&image);
  return WriteFileAtomically(path, image, true);
}

Status CreateTable(const std::string& path, const TableSpec& spec,
                   const std::vector<std::vector<Value>>& rows) {
  Result<TableBlueprint> bp = Blueprint(spec, format::kTableUser);
  if (!bp.ok()) return bp.status();
  for (const auto& r : rows) {
    if (r.size() != spec.columns.size()) {
      return Status(Code::kItemNotFound, "Item not found in this collection.");
    }
  }
  Result<FileImage> loaded = LoadImage(path);
  if (!loaded.ok()) return loaded.status();
  FileImage& image = *loaded;

  // The catalog: the name must be new; MSysACEs is found through it.
  Result<TableDef> catalog = ReadTableDef(image, kCatalogPage, kCodePage);
  if (!catalog.ok())
    return Status(Code::kCannotOpen,
                  "The catalog does not read: " + catalog.status().description());
  const auto& cc = catalog->columns;
  if (cc.size() != 17 || cc[0].info.name != "Id" || cc[0].type != ColumnType::kLong ||
      cc[2].info.name != "Name" || cc[2].type != ColumnType::kText || cc[3].info.name != "Type" ||
      cc[3].type != ColumnType::kInt) {
    return Status(Code::kCannotOpen, "The catalog has an unknown layout.");
  }
  uint32_t aces_page = 0;
  {
    TableScanner scan(&image, &catalog.value());
    Status st = scan.Start();
    for (; st.ok() && !scan.at_end(); st = scan.Next()) {
      Result<const RowView*> row = scan.Row();
      if (!row.ok()) return row.status();
      Result<Value> name = DecodeValue(**row, catalog->columns[2], image, kCodePage);
      Result<Value> oid = DecodeValue(**row, catalog->columns[0], image, kCodePage);
      Result<Value> type = DecodeValue(**row, catalog->columns[3], image, kCodePage);
      if (!name.ok() || !oid.ok() || !type.ok())
        return Status(Code::kCorrupt, "The catalog is damaged.");
      if (type->kind() != Value::Kind::kInteger || type->as_integer() != 1) continue;
      if (EqualsNoCase(name->as_text(), spec.name)) {
        return Bad("A table named '" + spec.name + "' exists already.");
      }
      if (name->as_text() == "MSysACEs")
        aces_page = static_cast<uint32_t>(oid->as_integer()) & 0xFFFFFF;
    }
    if (!st.ok()) return st;
  }

  const uint32_t tdef_page = image.Allocate();
  Status s = WriteTable(&image, tdef_page, bp.value(), rows);
  if (!s.ok()) return s;
  const double now = NowAsDate();
  const int32_t id = static_cast<int32_t>(tdef_page);
  s = AppendRows(
      image, kCatalogPage,
      {CatalogRow(id, kTablesId, spec.name, 1, now, kSidAdminUser, 0, TableProperties(spec))});
  if (s.ok() && aces_page != 0) s = AppendRows(image, aces_page, UserTableAces(id));
  if (!s.ok()) return s;
  if (image.pages[kGlobalMapPage][0] == format::kPageData) WriteGlobalMap(&image);
  return WriteFileAtomically(path, image, false);
}

}  // namespace jet
