// Changing rows of a Jet 3 or Jet 4 table in place: AddNew, Edit, SetField,
// Update, CancelUpdate and Delete of RecordSet, each a change staged into
// the database's write batch and taken back whole when it fails part way
// (ChangeUndo). Rows are placed here; the slots of a data page are changed
// through data_page.h, index trees and their usage maps through
// index_tree.h, definition fields through table_patch.h, and the batch is
// written by write_batch.cc.
//
// Both versions take the same steps; every offset comes from the file's
// format::Layout and IndexPageLayout, keys from the version's sort order.
// Jet 3 (Access 97) stores text in Windows-1252: a character it lacks is
// refused (kTypeMismatch) rather than stored as "?", and text is measured in
// those bytes. Rows Access wrote with keys our encoder cannot make keep their
// index entries while their key columns keep their values, and are found by
// row pointer when they change or go.
//
// Order of page writes, so that a run cut short between any two writes leaves
// a file every reader opens:
//   1. long-value pages and new data pages (nothing points to them yet);
//   2. the data page that takes the row (the row exists, unindexed);
//   3. usage maps naming a new page;
//   4. index pages: new pages of a split first, then the pages pointing to
//      them, from the leaves up; a new root before the definition naming it.
//      An index built whole (a batch that fills a table whose indexes were
//      empty, DatabaseState::bulk) is built before the batch is written: its
//      new pages go with step 1, its usage map with step 3, and its root,
//      the page the definition names all along, here;
//   5. the table definition (row count, AutoNumber counter, index roots and
//      index row counts) last.
// A delete flags the row and drops the row count; its index entries are
// removed when its batch is written, and written before the row (a batch of
// deletes writes index pages first, kShrinkRank); a change rewrites the
// index entries after the row.
//
// Long values (Memo, OLE) of deleted rows, and those a change replaces, are
// freed only once the batch that stopped pointing to them is written: their
// LVAL pages are laid out again without them, a page left empty is taken
// off its table's long-value usage maps (Jet 4) and then put back on the
// free-page map. Later long values go into that space. A run cut short
// there leaves space unused, never a row pointing at a freed long value.
// Long values a change leaves as they were keep their rows.

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "jet/column_rules.h"
#include "jet/data_page.h"
#include "jet/database.h"
#include "jet/format.h"
#include "jet/index_key.h"
#include "jet/index_node.h"
#include "jet/index_tree.h"
#include "jet/internals.h"
#include "jet/long_value.h"
#include "jet/page_writer.h"
#include "jet/row_encode.h"
#include "jet/table_patch.h"
#include "jet/usage_map.h"
#include "jet/write_batch.h"

namespace jet {

namespace {

constexpr size_t kUnknownHint = ~size_t{0};

// The bytes of the row whose home slot is ptr (a moved row's from where it
// went).
Status StoredRow(PageWriter* w, uint32_t ptr, std::vector<uint8_t>* out) {
  std::vector<uint8_t> page;
  Status s = w->Get(format::PointerPage(ptr), &page);
  if (!s.ok()) return s;
  uint32_t start = 0, end = 0;
  uint16_t flags = 0;
  if (!LocateRow(page.data(), w->layout(), format::PointerSlot(ptr), &start, &end, &flags)) {
    return Corrupt("the changed row is missing");
  }
  out->assign(page.begin() + start, page.begin() + end);
  if (!(flags & format::kRowOverflow)) return Status::Ok();
  if (out->size() < 4) return Corrupt("bad moved row");
  return ReadRowBytes(*w->pager(), format::Load32(out->data()), out);
}

// ---- Rows and keys ----

std::string IndexNameOf(const TableDef& def, size_t real) {
  for (const IndexDef& x : def.indexes) {
    if (x.real_index == real) return x.name;
  }
  return "";
}

bool UniqueReal(const TableDef& def, size_t real) {
  for (const IndexDef& x : def.indexes) {
    if (x.real_index == real && x.unique) return true;
  }
  return (def.real_indexes[real].flags & format::kIndexFlagUnique) != 0;
}

bool PrimaryReal(const TableDef& def, size_t real) {
  for (const IndexDef& x : def.indexes) {
    if (x.real_index == real && x.primary_key) return true;
  }
  return false;
}

Status ReadValues(RecordSetState& st, std::vector<Value>* out) {
  Result<const RowView*> row = st.scan->Row();
  if (!row.ok()) return row.status();
  out->clear();
  for (const ColumnDef& c : st.def.columns) {
    Result<Value> v = DecodeValue(**row, c, *st.db->pager, st.db->code_page);
    if (!v.ok()) return v.status();
    out->push_back(std::move(v.value()));
  }
  return Status::Ok();
}

Status CheckWritable(RecordSetState& st) {
  if (!st.ok()) return ObjectInvalid();
  if (st.db->mode == OpenMode::kReadOnly) {
    return ReadOnlyObject();
  }
  // Jet 3 text is written in Windows-1252: a file of another code page
  // would get the wrong characters.
  if (!st.db->jet4 && st.db->code_page != 1252) {
    return CodePageUnsupported(st.db->code_page);
  }
  return Status::Ok();
}

// Whether the columns of real index x hold the same values in a and b.
bool SameIndexValues(const TableDef& def, size_t x, const std::vector<Value>& a,
                     const std::vector<Value>& b) {
  for (const IndexColumnDef& ic : def.real_indexes[x].columns) {
    if (!(a[ic.position] == b[ic.position])) return false;
  }
  return true;
}

// Places a row on one of the table's pages, or on a new page added to its
// usage maps. Returns its row pointer.
// The table's data pages, read from its usage map the first time.
Status KnowDataPages(RecordSetState& st, PageWriter* w) {
  if (st.data_pages_known) return Status::Ok();
  Result<std::vector<uint32_t>> owned =
      ReadUsageMap(*w->pager(), st.def.used_pages, w->pager()->page_count());
  if (!owned.ok()) return owned.status();
  st.data_pages = std::move(owned.value());
  st.data_pages_known = true;
  st.insert_hint = kUnknownHint;
  return Status::Ok();
}

// Page p's bytes in *d, or nullptr when it is not a data page of the table.
Status ReadTablePage(PageWriter* w, const TableDef& def, uint32_t p, const uint8_t** d) {
  Status s = w->pager()->Read(p, d);
  if (!s.ok()) return s;
  if ((*d)[0] != format::kPageData || format::Load32(*d + w->layout().data_tdef_page) != def.page) {
    *d = nullptr;
  }
  return Status::Ok();
}

// Points st.insert_hint at the last of the table's pages holding a row (the
// first page when none does).
Status FindLastRowPage(RecordSetState& st, PageWriter* w) {
  const format::Layout& L = w->layout();
  const std::vector<uint32_t>& pages = st.data_pages;
  st.insert_hint = 0;
  for (size_t k = pages.size(); k-- > 0;) {
    const uint8_t* d = nullptr;
    Status s = ReadTablePage(w, st.def, pages[k], &d);
    if (!s.ok()) return s;
    if (d != nullptr && DataPageHoldsRows(d, L)) {
      st.insert_hint = k;
      break;
    }
  }
  return Status::Ok();
}

// The row put on data page p (whose bytes are d): its slot, or -1 when it
// does not fit there.
Result<int> PutRowOnPage(PageWriter* w, uint32_t p, const uint8_t* d,
                         const std::vector<uint8_t>& row) {
  const format::Layout& L = w->layout();
  const uint32_t ps = w->pager()->page_size();
  uint32_t header_end = 0, row_start = 0;
  if (RowAppendParts(d, ps, row.size(), &header_end, &row_start)) {
    Result<uint8_t*> m = w->ModifyParts(p, kRoleData,
                                        {{L.data_free_space, header_end - L.data_free_space},
                                         {row_start, static_cast<uint32_t>(row.size())}});
    if (!m.ok()) return m.status();
    const int slot = AppendRowToDataPage(*m, ps, row);
    if (slot >= 0) return slot;
  }
  // Room freed by deleted rows counts once the page is laid out again; a
  // page of deleted rows alone starts over empty.
  std::vector<uint8_t> page(d, d + ps);
  const int slot = AddRowLayingOut(&page, row);
  if (slot < 0) return -1;
  Status s = w->Put(p, page, kRoleData);
  if (!s.ok()) return s;
  return slot;
}

// The row on a new data page past the table's others, added to its maps.
Result<uint32_t> PlaceRowOnNewPage(RecordSetState& st, PageWriter* w,
                                   const std::vector<uint8_t>& row) {
  TableDef& def = st.def;
  std::vector<uint32_t>& pages = st.data_pages;
  const uint32_t past = pages.empty() ? 0 : pages.back() + 1;
  Result<uint32_t> np = w->Allocate(past);
  if (!np.ok()) return np.status();
  DataPageBuilder b(w->pager()->page_size(), def.page);
  const uint8_t slot = b.AddRow(row);
  Status s = w->Put(*np, b.Build(), kRoleData);
  if (!s.ok()) return s;
  w->Written();
  pages.insert(std::upper_bound(pages.begin(), pages.end(), *np), *np);
  s = w->RewriteMap(def.used_pages, pages);
  if (s.ok() && def.free_pages != 0) s = w->RewriteMap(def.free_pages, pages);
  if (!s.ok()) return s;
  st.insert_hint =
      static_cast<size_t>(std::lower_bound(pages.begin(), pages.end(), *np) - pages.begin());
  return (*np << 8) | slot;
}

Result<uint32_t> PlaceRow(RecordSetState& st, PageWriter* w, const std::vector<uint8_t>& row) {
  Status s = KnowDataPages(st, w);
  if (!s.ok()) return s;
  const std::vector<uint32_t>& pages = st.data_pages;
  // Rows go after the last row there is, so that the stored order is the
  // order rows were added in: on the last page holding rows, then on the
  // pages after it (emptied ones start over), then on a new page past them.
  if (st.insert_hint == kUnknownHint || st.insert_hint >= pages.size()) {
    s = FindLastRowPage(st, w);
    if (!s.ok()) return s;
  }
  for (size_t n = st.insert_hint; n < pages.size(); ++n) {
    const uint32_t p = pages[n];
    const uint8_t* d = nullptr;
    s = ReadTablePage(w, st.def, p, &d);
    if (!s.ok()) return s;
    if (d == nullptr) continue;
    Result<int> slot = PutRowOnPage(w, p, d, row);
    if (!slot.ok()) return slot.status();
    if (*slot < 0) continue;
    st.insert_hint = n;
    return (p << 8) | static_cast<uint32_t>(*slot);
  }
  return PlaceRowOnNewPage(st, w, row);
}

// Rereads the definition when the table was changed through another record
// set (or a change of this one failed part way).
Status ReloadDefinition(RecordSetState& st) {
  const uint64_t version = st.db->table_versions[st.def.page];
  if (version == st.def_version && st.def_epoch == st.db->epoch) return Status::Ok();
  Result<TableDef> def = st.db->LoadTable(*st.entry);
  if (!def.ok()) return def.status();
  st.def = std::move(def.value());
  st.def_version = version;
  st.def_epoch = st.db->epoch;
  st.insert_hint = kUnknownHint;
  st.data_pages_known = false;
  return Status::Ok();
}

// Lets go of the file's write lock at the end of a change that left no
// batch behind (one refused before anything was staged).
class WriteGuard {
 public:
  explicit WriteGuard(DatabaseState* db) : db_(db) {}
  WriteGuard(const WriteGuard&) = delete;
  WriteGuard& operator=(const WriteGuard&) = delete;
  ~WriteGuard() {
    if (db_->batch_kind == 0) db_->EndWrite();
  }

 private:
  DatabaseState* db_;
};

// Takes a change back when it fails part way (a refused row, a damaged
// page met): the pages, decoded index pages and batch the database held
// before it are put back, so a refusal leaves the file as it was, and the
// record set rereads the table's definition.
// REQUIRES: declared after the change's WriteGuard (it must act first).
class ChangeUndo {
 public:
  ChangeUndo(RecordSetState* st, PageWriter* w) : st_(st), w_(w) {}
  ChangeUndo(const ChangeUndo&) = delete;
  ChangeUndo& operator=(const ChangeUndo&) = delete;
  ~ChangeUndo() {
    if (!started_) return;
    DatabaseState& db = *st_->db;
    db.pager->RollBack();
    db.index_nodes.RollBack(db.pager.get());
    w_->RollBack();
    db.batch_kind = kind_;
    db.batch_table = table_;
    // A batch this change began collects nothing yet.
    if (kind_ == 0) db.bulk.Clear();
    if (had_long_value_page_) {
      db.long_value_pages[st_->def.page] = long_value_page_;
    } else {
      db.long_value_pages.erase(st_->def.page);
    }
    st_->def_version = ~0ull;
  }
  // Once the batch before the change is written (if it had to be).
  void Start() {
    DatabaseState& db = *st_->db;
    kind_ = db.batch_kind;
    table_ = db.batch_table;
    auto it = db.long_value_pages.find(st_->def.page);
    had_long_value_page_ = it != db.long_value_pages.end();
    long_value_page_ = had_long_value_page_ ? it->second : 0;
    db.pager->BeginUndo();
    db.index_nodes.BeginUndo();
    w_->BeginUndo();
    started_ = true;
  }
  // The change is staged whole: it stays.
  void Keep() {
    if (!started_) return;
    st_->db->pager->EndUndo();
    st_->db->index_nodes.EndUndo();
    w_->EndUndo();
    started_ = false;
  }

 private:
  RecordSetState* st_;
  PageWriter* w_;
  bool started_ = false;
  int kind_ = 0;
  uint32_t table_ = 0;
  bool had_long_value_page_ = false;
  uint32_t long_value_page_ = 0;
};

// A batch that begins by adding a row to a table whose indexes are all
// empty collects their entries (DatabaseState::bulk) instead of inserting
// them. A root that cannot be read leaves the rows to be inserted one at a
// time, which then meets the same fault.
void StartBulk(RecordSetState& st) {
  DatabaseState& db = *st.db;
  const TableDef& def = st.def;
  db.bulk.Clear();
  if (def.real_indexes.empty()) return;
  PageWriter w(&db);
  std::vector<DatabaseState::BulkIndex> indexes(def.real_indexes.size());
  for (size_t x = 0; x < def.real_indexes.size(); ++x) {
    const RealIndexDef& ri = def.real_indexes[x];
    Result<IndexPage*> root = IndexNode(&w, ri.root_page);
    if (!root.ok() || !(*root)->leaf() || !(*root)->entries.empty()) return;
    indexes[x].root = ri.root_page;
    indexes[x].used_pages = ri.used_pages;
    indexes[x].unique = UniqueReal(def, x);
  }
  db.bulk.table = def.page;
  db.bulk.indexes = std::move(indexes);
}

// FNV-1a over a key's bytes.
uint64_t KeyHash(const uint8_t* d, size_t n) {
  uint64_t h = 14695981039346656037ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ d[i]) * 1099511628211ull;
  return h;
}

// Whether a unique index's collected keys hold key.
bool HasCollectedKey(const DatabaseState::BulkIndex& bi, const std::vector<uint8_t>& key) {
  if (bi.key_slots.empty()) return false;
  const size_t mask = bi.key_slots.size() - 1;
  for (size_t i = KeyHash(key.data(), key.size()) & mask;; i = (i + 1) & mask) {
    const uint32_t slot = bi.key_slots[i];
    if (slot == 0) return false;
    const DatabaseState::BulkIndex::Entry& e = bi.entries[slot - 1];
    if (e.size == key.size() && std::memcmp(bi.key_bytes.data() + e.at, key.data(), e.size) == 0) {
      return true;
    }
  }
}

// Puts entry number n of a unique index in its hash table of keys.
void AddCollectedKey(DatabaseState::BulkIndex* bi, uint32_t n) {
  auto place = [bi](uint32_t k) {
    const DatabaseState::BulkIndex::Entry& e = bi->entries[k];
    const size_t mask = bi->key_slots.size() - 1;
    size_t i = KeyHash(bi->key_bytes.data() + e.at, e.size) & mask;
    while (bi->key_slots[i] != 0) i = (i + 1) & mask;
    bi->key_slots[i] = k + 1;
  };
  if (2 * (size_t{n} + 1) > bi->key_slots.size()) {
    bi->key_slots.assign(std::bit_ceil(std::max<size_t>(1024, 4 * (size_t{n} + 1))), 0);
    for (uint32_t k = 0; k < n; ++k) place(k);
  }
  place(n);
}

// Whether rows added to the table go to the batch's collected entries.
bool Collecting(const RecordSetState& st) { return st.db->bulk.table == st.def.page; }

// Called before a change stages its first page: a batch of another table or
// kind is written first, then the undo record starts. Until the change ends
// well, every record set of the table rereads the definition.
Status BeginChange(RecordSetState& st, int kind, ChangeUndo* undo, bool adding = false) {
  DatabaseState& db = *st.db;
  if (db.batch_kind != 0 &&
      (db.batch_kind != kind || db.batch_table != st.def.page ||
       db.pager->dirty_pages() > kMaxBatchPages || db.index_nodes.size() > kMaxIndexNodes ||
       db.bulk.bytes > kMaxBulkBytes)) {
    Status s = db.Flush();
    if (!s.ok()) return s;
  }
  const bool new_batch = db.batch_kind == 0;
  if (db.batch_kind == 0 && db.index_nodes.size() > kMaxIndexNodes) db.index_nodes.clear();
  db.index_nodes.InstallEncoder(db.pager.get(), db.jet4);
  undo->Start();
  if (new_batch) {
    db.bulk.Clear();
    if (adding) StartBulk(st);
  }
  db.batch_kind = kind;
  db.batch_table = st.def.page;
  ++db.table_versions[st.def.page];
  st.def_version = ~0ull;
  return Status::Ok();
}
// Called when the change is staged: st.def holds what the file will hold.
void EndChange(RecordSetState& st, ChangeUndo* undo) {
  undo->Keep();
  st.def_version = st.db->table_versions[st.def.page];
}

// ---- The steps of Update and Delete ----

// What Update learns of the row it stores, step by step.
struct RowChange {
  RowKeys keys;      // of the row as it will be stored
  RowKeys old_keys;  // of the row as it was (a changed row)
  // A changed row's stored bytes, and the view over them.
  std::vector<uint8_t> old_row;
  RowView old_view;
  // Long-value columns whose values stay on the LVAL rows they have.
  std::set<uint16_t> keep;
  // The LVAL rows of the old values, by column number; those still here
  // once the row is stored are freed after the batch.
  std::map<uint16_t, std::vector<uint32_t>> old_rows;
  std::vector<uint8_t> bytes;    // the row as it will be stored
  bool long_values = false;      // some value goes to LVAL pages
  bool new_long_values = false;  // some value goes to LVAL pages anew
  uint32_t ptr = 0;              // the stored row's slot
};

// Whether the row's key in real index x is the one it had.
bool SameKey(const PendingRow& p, const RowChange& ch, size_t x) {
  return !p.adding && ch.old_keys.known[x] && ch.old_keys.keys[x] == ch.keys.keys[x];
}

// The row's keys, checked against each index's rules before anything is
// written: no Null in a primary key, no duplicate in a unique index, no key
// too long for an index page. A row whose key cannot be encoded keeps its
// index entries while the index's columns keep their values; new values
// must give a key.
Status CheckKeys(RecordSetState& st, PageWriter* w, const PendingRow& p, RowChange* ch) {
  const TableDef& def = st.def;
  const bool jet4 = st.db->jet4;
  Status s = KeysOf(def, p.values, jet4, &ch->keys, !p.adding);
  if (!s.ok()) return s;
  if (!p.adding) {
    s = KeysOf(def, p.old_values, jet4, &ch->old_keys, true);
    if (!s.ok()) return s;
    for (size_t x = 0; x < ch->keys.known.size(); ++x) {
      if (!ch->keys.known[x] && !SameIndexValues(def, x, p.values, p.old_values)) {
        return RowIndexKey(def, def.real_indexes[x], p.values, jet4).status();
      }
    }
  }
  for (size_t x = 0; x < def.real_indexes.size(); ++x) {
    bool any_null = false;
    for (const IndexColumnDef& ic : def.real_indexes[x].columns) {
      any_null = any_null || p.values[ic.position].is_null();
    }
    if (PrimaryReal(def, x) && any_null) return NullInPrimaryKey();
    if (!UniqueReal(def, x) || any_null || !ch->keys.known[x] || SameKey(p, *ch, x)) continue;
    if (p.adding && Collecting(st)) {
      // The tree is empty; the batch's rows are in its collected keys.
      if (HasCollectedKey(st.db->bulk.indexes[x], ch->keys.keys[x])) {
        return DuplicateKey(IndexNameOf(def, x));
      }
      continue;
    }
    IndexEditor ed(w, def.page, def.real_indexes[x].root_page);
    Result<bool> dup = ed.Contains(ch->keys.keys[x]);
    if (!dup.ok()) return dup.status();
    if (*dup) return DuplicateKey(IndexNameOf(def, x));
  }
  // A key that would not fit an index page even alone (with the child page
  // an entry above the leaves carries) is refused; any other key finds room
  // when pages split.
  for (size_t x = 0; x < def.real_indexes.size(); ++x) {
    if (!ch->keys.listed[x] || !ch->keys.known[x] || SameKey(p, *ch, x)) continue;
    if (ch->keys.keys[x].size() + 8 > IndexPageLayout::For(jet4).entry_space()) {
      return KeyTooLong();
    }
  }
  return Status::Ok();
}

// A changed row as stored, and the LVAL rows of its long values. Those kept
// on LVAL pages stay where they are while their value stays; the others'
// rows are freed once the new row is written.
Status ReadChangedRow(RecordSetState& st, PageWriter* w, const PendingRow& p, RowChange* ch) {
  const TableDef& def = st.def;
  Status s = StoredRow(w, p.row_pointer, &ch->old_row);
  if (!s.ok()) return s;
  if (!ch->old_view.Init(ch->old_row.data(), static_cast<uint32_t>(ch->old_row.size()), w->layout(),
                         def.var_columns > 0)) {
    return Corrupt("the changed row is malformed");
  }
  for (size_t i = 0; i < def.columns.size(); ++i) {
    const ColumnDef& c = def.columns[i];
    const uint8_t* d = nullptr;
    uint32_t n = 0;
    if (!IsLongValueColumn(c) || !ch->old_view.Bytes(c, &d, &n)) continue;
    std::vector<uint32_t>& rows = ch->old_rows[c.number];
    AppendLongValueRows(*w->pager(), d, n, &rows);
    if (!rows.empty() && n == format::kLongValueHeaderSize && p.values[i] == p.old_values[i]) {
      ch->keep.insert(c.number);
    }
  }
  return Status::Ok();
}

// Encodes the row before anything is staged, so that a row refused (too
// large for a page) leaves no long-value pages behind; long values that go
// to LVAL pages get pointers that are never stored (EncodeLongValues stores
// them).
Status EncodeChangedRow(const RecordSetState& st, const PendingRow& p, RowChange* ch) {
  const TableDef& def = st.def;
  for (size_t i = 0; i < def.columns.size(); ++i) {
    const Value& v = p.values[i];
    const bool out_of_row =
        IsLongValueColumn(def.columns[i]) && !v.is_null() &&
        (v.kind() == Value::Kind::kText ? v.as_text().size() : v.as_binary().size()) >
            kInlineLongValueLimit / 2;
    ch->long_values = ch->long_values || out_of_row;
    ch->new_long_values =
        ch->new_long_values || (out_of_row && !ch->keep.count(def.columns[i].number));
  }
  DryLongValueSink dry(DataPageBuilder::MaxRowSize(st.db->pager->page_size()));
  return EncodeRow(def.columns, p.values, &dry, &ch->bytes, st.db->jet4);
}

// Encodes the row again, its long values stored on LVAL pages; the fields
// of kept long values are the old ones. The LVAL rows the row no longer
// points to are added to *freed.
Status EncodeLongValues(RecordSetState& st, PageWriter* w, const PendingRow& p, RowChange* ch,
                        std::vector<uint32_t>* freed) {
  const TableDef& def = st.def;
  if (ch->long_values) {
    LearnLongValueMaps(w, st.def);
    LongValueWriter lval(w, def.page, ch->keep);
    Status s = EncodeRow(def.columns, p.values, &lval, &ch->bytes, st.db->jet4);
    if (!s.ok()) return s;
    RowView nv;
    if (!lval.kept().empty() && !nv.Init(ch->bytes.data(), static_cast<uint32_t>(ch->bytes.size()),
                                         w->layout(), def.var_columns > 0)) {
      return Corrupt("row encoding");
    }
    for (uint16_t number : lval.kept()) {
      // The placeholder field gives way to the old one.
      for (const ColumnDef& c : def.columns) {
        const uint8_t *d = nullptr, *od = nullptr;
        uint32_t n = 0, on = 0;
        if (c.number != number || !nv.Bytes(c, &d, &n) || !ch->old_view.Bytes(c, &od, &on) ||
            n != format::kLongValueHeaderSize || on != n) {
          continue;
        }
        std::memcpy(&ch->bytes[static_cast<size_t>(d - ch->bytes.data())], od, n);
        ch->old_rows.erase(number);
      }
    }
    if (st.db->jet4) {
      s = AddLongValuePagesToMaps(w, def, lval.pages());
      if (!s.ok()) return s;
    }
  }
  for (const auto& [number, rows] : ch->old_rows) {
    freed->insert(freed->end(), rows.begin(), rows.end());
  }
  return Status::Ok();
}

// Frees the slot at row pointer ptr, the place a moved row had: flagged as
// deleted, its bytes given back when the page is laid out again. A slot
// that is not there is left alone.
Status FreeMovedRow(PageWriter* w, uint32_t ptr) {
  std::vector<uint8_t> page;
  Status s = w->Get(format::PointerPage(ptr), &page);
  if (!s.ok()) return s;
  if (!FreeSlotOnPage(&page, format::PointerSlot(ptr))) return Status::Ok();
  return w->Put(format::PointerPage(ptr), page, kRoleData);
}

// Stores a changed row in its slot when the page takes it; otherwise the
// row moves and its slot points on to it, so index entries keep pointing at
// the slot.
Status ReplaceRow(RecordSetState& st, PageWriter* w, const RowChange& ch) {
  const format::Layout& L = w->layout();
  const uint32_t ptr = ch.ptr;
  const uint32_t pg = format::PointerPage(ptr);
  std::vector<uint8_t> page;
  Status s = w->Get(pg, &page);
  if (!s.ok()) return s;
  std::vector<Slot> slots;
  if (!ReadSlots(page, &slots) || format::PointerSlot(ptr) >= slots.size()) {
    return Corrupt("the changed row is missing");
  }
  const Slot& slot = slots[format::PointerSlot(ptr)];
  uint32_t target = 0;
  if (slot.flags & format::kRowOverflow) {
    if (slot.bytes.size() < 4) return Corrupt("bad moved row");
    target = format::Load32(slot.bytes.data());
  }
  if (SetSlot(&page, format::PointerSlot(ptr), ch.bytes, 0)) {
    s = w->Put(pg, page, kRoleData);
    if (!s.ok()) return s;
    // The row came back home: the place it had moved to is freed.
    return target != 0 ? FreeMovedRow(w, target) : Status::Ok();
  }
  Result<uint32_t> placed = PlaceRow(st, w, ch.bytes);
  if (!placed.ok()) return placed.status();
  // The moved row is flagged deleted alone: scans pass it over, its home
  // slot leads to it, and its bytes are kept when the page is laid out
  // again.
  Result<uint8_t*> np = w->Modify(format::PointerPage(*placed), kRoleData);
  if (!np.ok()) return np.status();
  FlagSlot(*np, L, format::PointerSlot(*placed), format::kRowDeleted);
  if (target != 0) {
    // A row that had moved already: its old place is freed, else it would
    // stay flagged as a moved row that no home slot leads to.
    s = FreeMovedRow(w, target);
    if (!s.ok()) return s;
  }
  // The home page as the steps above left it.
  s = w->Get(pg, &page);
  if (!s.ok()) return s;
  if (!PointSlotAt(&page, format::PointerSlot(ptr), *placed)) return Corrupt("data page");
  return w->Put(pg, page, kRoleData);
}

// Moves the row's entries in each index whose key changed, adds the pages
// a split took to the index's usage map, and adds a moved root to the
// definition fields to patch. *new_roots gets each index's new root (0:
// unchanged).
Status UpdateIndexes(RecordSetState& st, PageWriter* w, const PendingRow& p, const RowChange& ch,
                     std::vector<std::pair<size_t, uint32_t>>* fields,
                     std::vector<uint32_t>* new_roots) {
  const TableDef& def = st.def;
  const format::Layout& L = w->layout();
  const RowPointer rp{format::PointerPage(ch.ptr), format::PointerSlot(ch.ptr)};
  std::optional<size_t> block;
  new_roots->assign(def.real_indexes.size(), 0);
  for (size_t x = 0; x < def.real_indexes.size(); ++x) {
    const RealIndexDef& ri = def.real_indexes[x];
    const bool was = !p.adding && ch.old_keys.listed[x];
    if (SameKey(p, ch, x) && was == ch.keys.listed[x]) continue;
    if (!p.adding && !ch.keys.known[x]) continue;  // values unchanged (CheckKeys)
    IndexEditor ed(w, def.page, ri.root_page);
    Status s;
    if (was) s = ch.old_keys.known[x] ? ed.Remove(ch.old_keys.keys[x], rp) : ed.RemoveRow(rp);
    if (s.ok() && ch.keys.listed[x]) s = ed.Insert(ch.keys.keys[x], rp);
    if (!s.ok()) return s;
    if (!ed.new_pages().empty()) {
      s = AddPagesToIndexMap(w, ri.used_pages, ed.new_pages());
      if (!s.ok()) return s;
    }
    if (ed.root() != ri.root_page) {
      if (!block) {
        Result<size_t> b = RealIndexBlockOffset(w, def);
        if (!b.ok()) return b.status();
        block = *b;
      }
      fields->emplace_back(*block + x * L.real_index_size + L.ri_root_page, ed.root());
      (*new_roots)[x] = ed.root();
    }
  }
  return Status::Ok();
}

// The added row's index entries, to the batch's collected ones.
void CollectEntries(DatabaseState::BulkIndexes* bulk, const RowKeys& keys, uint32_t ptr) {
  for (size_t x = 0; x < bulk->indexes.size(); ++x) {
    if (!keys.listed[x]) continue;
    DatabaseState::BulkIndex& bi = bulk->indexes[x];
    const std::vector<uint8_t>& k = keys.keys[x];
    uint64_t head = 0;
    for (size_t i = 0; i < 8; ++i) head = head << 8 | (i < k.size() ? k[i] : 0);
    bi.entries.push_back(
        {head, static_cast<uint32_t>(bi.key_bytes.size()), static_cast<uint32_t>(k.size()), ptr});
    bi.key_bytes.insert(bi.key_bytes.end(), k.begin(), k.end());
    bulk->bytes += k.size() + sizeof(DatabaseState::BulkIndex::Entry) + (bi.unique ? 8 : 0);
    if (bi.unique) AddCollectedKey(&bi, static_cast<uint32_t>(bi.entries.size() - 1));
  }
}

// For the current row: which indexes list it (only its indexed columns are
// read), and the LVAL rows of its long values, to be freed after it.
Status ReadDeletedRow(RecordSetState& st, std::vector<bool>* listed,
                      std::vector<uint32_t>* long_value_rows) {
  Result<const RowView*> row = st.scan->Row();
  if (!row.ok()) return row.status();
  *long_value_rows = LongValueRowsOf(*st.db->pager, st.def, **row);
  std::vector<Value> values;
  Status s = IndexedValues(st.def, **row, *st.db->pager, st.db->code_page, &values);
  if (!s.ok()) return s;
  listed->clear();
  for (const RealIndexDef& ri : st.def.real_indexes) {
    bool all_null = true;
    for (const IndexColumnDef& ic : ri.columns) {
      all_null = all_null && values[ic.position].is_null();
    }
    listed->push_back(!(all_null && (ri.flags & format::kIndexFlagIgnoreNulls)));
  }
  return Status::Ok();
}

// Flags the row's slot deleted in place (its bytes count as free once the
// page is laid out again); a moved row's bytes are freed too.
Status FlagRowDeleted(PageWriter* w, RowPointer rp) {
  const format::Layout& L = w->layout();
  Result<uint8_t*> page = w->ModifyParts(rp.page, kRoleData, {{SlotEntryOffset(L, rp.row), 2}});
  if (!page.ok()) return page.status();
  if (rp.row >= DataPageRowCount(*page, L)) return Corrupt("the row is missing");
  const uint32_t moved = MovedRowPointer(*page, L, rp.row);
  FlagSlot(*page, L, rp.row, kSlotFreed);
  return moved != 0 ? FreeMovedRow(w, moved) : Status::Ok();
}

// Once the last row went: each index starts over as one empty leaf at its
// root, and its other pages go back to the file's free pages.
Status EmptyIndexes(RecordSetState& st, PageWriter* w) {
  for (const RealIndexDef& ri : st.def.real_indexes) {
    Status s = EmptyIndex(w, st.def.page, ri.root_page, ri.used_pages);
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

}  // namespace

// ---- RecordSet ----

Status RecordSet::AddNew() {
  if (!state_) return ObjectInvalid();
  Status s = CheckWritable(*state_);
  if (!s.ok()) return s;
  auto p = std::make_unique<PendingRow>();
  p->adding = true;
  p->values.assign(state_->def.columns.size(), Value());
  p->set.assign(state_->def.columns.size(), false);
  state_->pending = std::move(p);
  return Status::Ok();
}

Status RecordSet::Edit() {
  if (!state_) return ObjectInvalid();
  Status s = CheckWritable(*state_);
  if (!s.ok()) return s;
  if (state_->scan->at_end()) return NoCurrentRecord();
  if (state_->current_deleted) return RecordIsDeleted();
  auto p = std::make_unique<PendingRow>();
  s = ReadValues(*state_, &p->values);
  if (!s.ok()) return s;
  p->old_values = p->values;
  p->row_pointer = state_->scan->row_pointer();
  p->set.assign(state_->def.columns.size(), false);
  state_->pending = std::move(p);
  return Status::Ok();
}

Status RecordSet::SetField(int position, const Value& value) {
  if (!state_ || !state_->ok()) return ObjectInvalid();
  if (!state_->pending) {
    return UpdateWithoutEdit();
  }
  if (position < 0 || position >= field_count()) {
    return ItemNotFound();
  }
  const ColumnDef& c = state_->def.columns[position];
  if (c.info.auto_number) return CannotUpdateField();
  Result<Value> v = ConvertForColumn(c, value);
  if (!v.ok()) return v.status();
  Status s = CheckTextSize(c, *v, state_->db->jet4);
  if (!s.ok()) return s;
  state_->pending->values[position] = std::move(v.value());
  state_->pending->set[position] = true;
  return Status::Ok();
}

void RecordSet::CancelUpdate() {
  if (state_) state_->pending.reset();
}

Status RecordSet::Update() {
  if (!state_ || !state_->ok()) return ObjectInvalid();
  if (!state_->pending) {
    return UpdateWithoutEdit();
  }
  RecordSetState& st = *state_;
  PendingRow& p = *st.pending;
  Status s = st.db->BeginWrite();
  if (!s.ok()) return s;
  WriteGuard guard(st.db.get());
  s = ReloadDefinition(st);
  if (!s.ok()) return s;
  TableDef& def = st.def;
  uint32_t autonumber = def.autonumber;
  if (p.adding) FillAutoNumbers(def.columns, &p.values, &autonumber);
  s = CheckColumnRules(def.columns, p.values);
  if (!s.ok()) return s;
  if (st.db->deleted.table != 0 || (!p.adding && Collecting(st))) {
    // The checks below read the indexes: deleted rows leave them, and
    // collected entries are built into them, first.
    s = st.db->SettleIndexes();
    if (!s.ok()) return s;
  }
  PageWriter w(st.db.get());
  RowChange ch;
  s = CheckKeys(st, &w, p, &ch);
  if (s.ok() && !p.adding) s = ReadChangedRow(st, &w, p, &ch);
  if (s.ok()) s = EncodeChangedRow(st, p, &ch);
  if (!s.ok()) return s;
  if (ch.new_long_values && !st.db->freed_long_values.empty()) {
    // Long values freed by earlier changes are freed now, for these to
    // take their place.
    s = st.db->Flush();
    if (!s.ok()) return s;
  }

  ChangeUndo undo(&st, &w);
  s = BeginChange(st, kBatchGrow, &undo, p.adding);
  if (!s.ok()) return s;
  const bool collect = p.adding && Collecting(st);
  std::vector<uint32_t> freed;
  s = EncodeLongValues(st, &w, p, &ch, &freed);
  if (!s.ok()) return s;
  if (p.adding) {
    Result<uint32_t> placed = PlaceRow(st, &w, ch.bytes);
    if (!placed.ok()) return placed.status();
    ch.ptr = *placed;
  } else {
    ch.ptr = p.row_pointer;
    s = ReplaceRow(st, &w, ch);
    if (!s.ok()) return s;
  }
  std::vector<std::pair<size_t, uint32_t>> fields;
  std::vector<uint32_t> new_roots;
  if (!collect) {
    s = UpdateIndexes(st, &w, p, ch, &fields, &new_roots);
    if (!s.ok()) return s;
  }
  // The definition last.
  if (p.adding) {
    AddRowCountFields(w.layout(), def, def.row_count + 1, &fields);
    fields.emplace_back(w.layout().tdef_autonumber, autonumber);
  }
  if (!fields.empty()) {
    s = PatchDefinition(&w, def, fields);
    if (!s.ok()) return s;
  }
  for (size_t x = 0; x < new_roots.size(); ++x) {
    if (new_roots[x] != 0) def.real_indexes[x].root_page = new_roots[x];
  }
  if (p.adding) {
    def.row_count += 1;
    def.autonumber = autonumber;
  }
  LearnLongValueMaps(&w, st.def);
  QueueFreedLongValues(st.db.get(), st.def.page, freed);
  if (collect) CollectEntries(&st.db->bulk, ch.keys, ch.ptr);
  st.pending.reset();  // p refers into it: dropped only once done with
  EndChange(st, &undo);
  if (!st.scan->at_end()) s = st.scan->Reload();
  return s;
}

Status RecordSet::Delete() {
  if (!state_) return ObjectInvalid();
  Status s = CheckWritable(*state_);
  if (!s.ok()) return s;
  RecordSetState& st = *state_;
  if (st.scan->at_end()) return NoCurrentRecord();
  if (st.current_deleted) return RecordIsDeleted();
  st.pending.reset();
  s = st.db->BeginWrite();
  if (!s.ok()) return s;
  WriteGuard guard(st.db.get());
  s = ReloadDefinition(st);
  if (!s.ok()) return s;
  std::vector<bool> listed;
  std::vector<uint32_t> long_value_rows;
  s = ReadDeletedRow(st, &listed, &long_value_rows);
  if (!s.ok()) return s;
  const RowView& row = *st.scan->RowOrNull();
  const std::vector<uint8_t> row_bytes(row.data(), row.data() + row.size());
  const uint32_t ptr = st.scan->row_pointer();
  const RowPointer rp{format::PointerPage(ptr), format::PointerSlot(ptr)};
  PageWriter w(st.db.get());
  ChangeUndo undo(&st, &w);
  s = BeginChange(st, kBatchShrink, &undo);
  if (!s.ok()) return s;
  // The row's index entries go before the batch's rows are written
  // (DatabaseState::deleted), so that no entry on disk points at a deleted
  // row; the root of each index that lists the row is read now, and a
  // delete refused when one cannot be.
  for (size_t x = 0; x < st.def.real_indexes.size() && s.ok(); ++x) {
    if (listed[x]) s = IndexNode(&w, st.def.real_indexes[x].root_page).status();
  }
  if (s.ok()) s = FlagRowDeleted(&w, rp);
  if (!s.ok()) return s;
  std::vector<std::pair<size_t, uint32_t>> fields;
  const uint32_t n = st.def.row_count > 0 ? st.def.row_count - 1 : 0;
  const bool emptied = n == 0 && st.def.row_count != 0;
  AddRowCountFields(w.layout(), st.def, n, &fields);
  s = PatchDefinition(&w, st.def, fields);
  if (s.ok() && emptied) s = EmptyIndexes(st, &w);
  if (!s.ok()) return s;
  if (!long_value_rows.empty()) LearnLongValueMaps(&w, st.def);
  QueueFreedLongValues(st.db.get(), st.def.page, long_value_rows);
  DatabaseState::DeletedRows& deleted = st.db->deleted;
  if (emptied) {
    deleted.Clear();  // the indexes hold nothing now
  } else {
    if (deleted.table == 0) {
      deleted.table = st.def.page;
      deleted.def = st.def;
    }
    deleted.rows.push_back({static_cast<uint32_t>(deleted.bytes.size()),
                            static_cast<uint32_t>(row_bytes.size()), ptr});
    deleted.bytes.insert(deleted.bytes.end(), row_bytes.begin(), row_bytes.end());
  }
  st.def.row_count = n;
  if (n == 0) st.insert_hint = 0;
  st.current_deleted = true;
  EndChange(st, &undo);
  return Status::Ok();
}

}  // namespace jet
