// The write batch (see write_batch.h): settling its indexes, writing it and
// dropping it, and the write lock around it.

#include "jet/write_batch.h"

#include <algorithm>
#include <cstring>

#include "jet/format.h"
#include "jet/index_node.h"
#include "jet/index_tree.h"
#include "jet/long_value.h"
#include "jet/page_writer.h"
#include "jet/row_encode.h"

namespace jet {

Status KeysOf(const TableDef& def, const std::vector<Value>& values, bool jet4, RowKeys* out,
              bool allow_unknown) {
  out->keys.clear();
  out->listed.clear();
  out->known.clear();
  out->keys.reserve(def.real_indexes.size());
  out->listed.reserve(def.real_indexes.size());
  out->known.reserve(def.real_indexes.size());
  for (size_t x = 0; x < def.real_indexes.size(); ++x) {
    bool all_null = false;
    Result<std::vector<uint8_t>> k = RowIndexKey(def, def.real_indexes[x], values, jet4, &all_null);
    const bool unknown = !k.ok() && k.status().code() == Code::kKeyNotEncodable;
    if (!k.ok() && !(unknown && allow_unknown)) return k.status();
    out->keys.push_back(k.ok() ? std::move(k.value()) : std::vector<uint8_t>());
    out->listed.push_back(
        !(all_null && (def.real_indexes[x].flags & format::kIndexFlagIgnoreNulls)));
    out->known.push_back(k.ok());
  }
  return Status::Ok();
}

// The values of a stored row's indexed columns (the others left Null).
Status IndexedValues(const TableDef& def, const RowView& row, PageSource& pages, uint16_t code_page,
                     std::vector<Value>* values) {
  values->assign(def.columns.size(), Value());
  for (const RealIndexDef& ri : def.real_indexes) {
    for (const IndexColumnDef& ic : ri.columns) {
      if (ic.position < 0 || static_cast<size_t>(ic.position) >= values->size()) {
        return Corrupt("an index names no column");
      }
      Result<Value> v = DecodeValue(row, def.columns[ic.position], pages, code_page);
      if (!v.ok()) return v.status();
      (*values)[ic.position] = std::move(v.value());
    }
  }
  return Status::Ok();
}

namespace {

// Builds each index the batch collected entries for on its root page, its
// other pages new, and names them in the index's usage map (see
// DatabaseState::bulk). The collected entries are let go as they are used.
Status BuildCollectedIndexes(DatabaseState* db) {
  PageWriter w(db);
  for (DatabaseState::BulkIndex& bi : db->bulk.indexes) {
    if (bi.entries.empty()) continue;
    const uint8_t* bytes = bi.key_bytes.data();
    using Entry = DatabaseState::BulkIndex::Entry;
    auto before = [bytes](const Entry& a, const Entry& b) {
      if (a.head != b.head) return a.head < b.head;
      const int c = std::memcmp(bytes + a.at, bytes + b.at, std::min(a.size, b.size));
      if (c != 0) return c < 0;
      return a.size != b.size ? a.size < b.size : a.row < b.row;
    };
    // Rows often come in the order of an index (the primary key's).
    if (!std::is_sorted(bi.entries.begin(), bi.entries.end(), before)) {
      std::sort(bi.entries.begin(), bi.entries.end(), before);
    }
    std::vector<IndexEntry> sorted(bi.entries.size());
    for (size_t i = 0; i < sorted.size(); ++i) {
      const Entry& e = bi.entries[i];
      sorted[i].key.assign(bytes + e.at, bytes + e.at + e.size);
      sorted[i].row = RowPointer{format::PointerPage(e.row), format::PointerSlot(e.row)};
    }
    bi.entries = {};
    bi.key_bytes = {};
    bi.key_slots = {};
    Status alloc = Status::Ok();
    std::vector<uint32_t> added;
    auto take = [&]() -> uint32_t {
      Result<uint32_t> p = w.Allocate();
      if (!p.ok()) {
        if (alloc.ok()) alloc = p.status();
        return 0;
      }
      added.push_back(*p);
      return *p;
    };
    std::vector<BuiltIndexPage> built;
    Result<uint32_t> root = BuildIndexTree(sorted, db->bulk.table, db->jet4, w.pager()->page_size(),
                                           bi.root, take, &built);
    if (!alloc.ok()) return alloc;
    if (!root.ok()) return root.status();
    sorted = {};
    for (const BuiltIndexPage& b : built) {
      Status s = w.Put(b.page, b.bytes, kRoleIndex);
      if (!s.ok()) return s;
    }
    w.Written();
    if (added.empty()) continue;
    Status s = AddPagesToIndexMap(&w, bi.used_pages, added);
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

// Removes the index entries of the rows the batch deleted
// (DatabaseState::deleted): keys made from their stored bytes, and an entry
// not found under its key found by its row.
Status RemoveDeletedEntries(DatabaseState* db) {
  DatabaseState::DeletedRows& d = db->deleted;
  if (d.table == 0) return Status::Ok();
  PageWriter w(db);
  const TableDef& def = d.def;
  Status s = Status::Ok();
  std::vector<Value> values;
  RowKeys keys;
  for (const DatabaseState::DeletedRows::Row& r : d.rows) {
    RowView view;
    if (!view.Init(d.bytes.data() + r.at, r.size, w.layout(), def.var_columns > 0)) {
      s = Corrupt("a deleted row is malformed");
    }
    if (s.ok()) s = IndexedValues(def, view, *db->pager, db->code_page, &values);
    if (s.ok()) s = KeysOf(def, values, db->jet4, &keys, true);
    const RowPointer rp{format::PointerPage(r.ptr), format::PointerSlot(r.ptr)};
    for (size_t x = 0; x < def.real_indexes.size() && s.ok(); ++x) {
      if (!keys.listed[x]) continue;
      IndexEditor ed(&w, def.page, def.real_indexes[x].root_page);
      s = keys.known[x] ? ed.Remove(keys.keys[x], rp) : ed.RemoveRow(rp);
    }
    if (!s.ok()) break;
  }
  d.Clear();
  return s;
}

}  // namespace

Status DatabaseState::BeginWrite() {
  if (write_locked) return Status::Ok();
  bool changed = false;
  Status s = pager->file().LockForWriting(&changed);
  if (!s.ok()) return s;
  write_locked = true;
  if (changed) {
    // Another writer may have had the file: nothing cached is trusted.
    pager->ForgetClean();
    index_nodes.clear();
    long_value_pages.clear();
    long_value_room.clear();
    long_value_maps.clear();
    ++epoch;
  }
  return Status::Ok();
}

void DatabaseState::EndWrite() {
  if (!write_locked || pager == nullptr) return;
  pager->file().Unlock();
  write_locked = false;
}

void DatabaseState::Discard() {
  if (pager == nullptr) return;
  pager->Discard();
  batch_kind = 0;
  bulk.Clear();
  deleted.Clear();
  fresh_pages.clear();
  long_value_pages.clear();
  index_nodes.clear();
  ++epoch;
}

Status DatabaseState::SettleIndexes() {
  Status s = RemoveDeletedEntries(this);
  if (s.ok() && bulk.table != 0) s = BuildCollectedIndexes(this);
  bulk.Clear();
  deleted.Clear();
  if (!s.ok()) {
    // The batch cannot be written whole: nothing of it is.
    Discard();
    long_value_room.clear();
    freed_long_values.clear();
  }
  return s;
}

Status DatabaseState::Flush() {
  if (pager == nullptr || batch_kind == 0) {
    bulk.Clear();
    deleted.Clear();
    return Status::Ok();
  }
  Status s = SettleIndexes();
  if (!s.ok()) return s;
  // Pages are written in the order kGrowRank or kShrinkRank gives their
  // roles; the long values the batch stopped pointing to are freed after.
  const int* rank = batch_kind == kBatchShrink ? kShrinkRank : kGrowRank;
  s = pager->Flush([rank](uint8_t role) { return rank[role < 8 ? role : 7]; });
  batch_kind = 0;
  fresh_pages.clear();
  if (!s.ok()) {
    long_value_pages.clear();
    long_value_room.clear();
    freed_long_values.clear();  // left unused
    // What the file holds is not known: every record set rereads its table.
    index_nodes.clear();
    ++epoch;
    return s;
  }
  if (!freed_long_values.empty()) s = FreeLongValueRows(this);
  return s;
}

}  // namespace jet
