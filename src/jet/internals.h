// Engine internals shared by the engine's own files and tools (jet-dump,
// tests): the state behind a Database and a RecordSet (the stored-order scan
// of a table is table_scanner.h's). Not for the windows.

#ifndef NUVADRI_JET_INTERNALS_H_
#define NUVADRI_JET_INTERNALS_H_

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "jet/catalog.h"
#include "jet/column_type.h"
#include "jet/data_page.h"
#include "jet/format.h"
#include "jet/index_pages.h"
#include "jet/open_mode.h"
#include "jet/pager.h"
#include "jet/status.h"
#include "jet/table_def.h"
#include "jet/table_scanner.h"
#include "jet/value.h"

namespace jet {

class Database;

struct DatabaseState {
  std::string path;
  OpenMode mode = OpenMode::kReadOnly;
  bool open = false;
  bool jet4 = false;
  uint8_t version = 0;
  uint16_t code_page = 1252;
  uint16_t sort_order = 0;
  std::unique_ptr<Pager> pager;
  std::vector<CatalogEntry> catalog;
  // Index pages decoded by the writer, by page number; a page written
  // through the writer is replaced or dropped here.
  IndexNodes index_nodes;
  // Changes written to each table (by definition page), so that record sets
  // reread a definition only when another one changed the table.
  std::unordered_map<uint32_t, uint64_t> table_versions;
  // Grows whenever nothing read before may be trusted (another writer had
  // the file, or a write failed): every record set rereads its table.
  uint64_t epoch = 0;
  // The changes held in the pager's dirty pages form one batch: changes of
  // one kind (kBatchGrow: rows added or changed; kBatchShrink: rows deleted)
  // to one table. Pages allocated in the batch are fresh: nothing on disk
  // points to them yet, so they are written first.
  int batch_kind = 0;
  uint32_t batch_table = 0;
  std::unordered_set<uint32_t> fresh_pages;
  // The long-value page each table's long values last went to (by table
  // definition page), filled on before a new one is taken.
  std::unordered_map<uint32_t, uint32_t> long_value_pages;
  // Long-value rows that rows of the batch no longer point to (a deleted
  // row's, or the old values of a changed one). They are freed only after
  // the batch is written, so that no row on disk ever points at a freed
  // long value, and their space is then taken again by later long values.
  struct FreedLongValue {
    uint32_t table = 0;  // definition page
    uint32_t row = 0;    // row pointer on an LVAL page
  };
  std::vector<FreedLongValue> freed_long_values;
  // The usage maps (row pointers: used, with room) of each Jet 4 table's
  // long-value columns, for the pages freed there (by definition page).
  std::unordered_map<uint32_t, std::vector<std::pair<uint32_t, uint32_t>>> long_value_maps;
  // Long-value pages of each table where freed rows left room.
  std::unordered_map<uint32_t, std::set<uint32_t>> long_value_room;
  // A batch that adds rows to a table whose indexes were all empty when it
  // began (a table just emptied and now filled again) keeps the rows' index
  // entries here instead of inserting them one at a time; when the batch is
  // written they are sorted and each index is built whole on its root page
  // (BuildIndexTree, as a new table's are), before anything else of the
  // batch is written.
  struct BulkIndex {
    uint32_t root = 0;        // the root page, an empty leaf until built
    uint32_t used_pages = 0;  // row pointer of the index's usage map
    bool unique = false;
    std::vector<uint8_t> key_bytes;  // the keys, one after another
    struct Entry {
      uint64_t head = 0;  // the key's first 8 bytes, big-endian, zero-padded
      uint32_t at = 0;    // of the key in key_bytes
      uint32_t size = 0;
      uint32_t row = 0;  // row pointer
    };
    std::vector<Entry> entries;
    // A unique index's keys, for the duplicate check of the next rows: a
    // hash table of entry numbers + 1 (0: empty), at most half full.
    std::vector<uint32_t> key_slots;
  };
  struct BulkIndexes {
    uint32_t table = 0;              // definition page; 0 while no batch collects
    std::vector<BulkIndex> indexes;  // by real index
    size_t bytes = 0;                // held for them, roughly
    void Clear() {
      table = 0;
      indexes.clear();
      bytes = 0;
    }
  };
  BulkIndexes bulk;
  // The rows a batch deleted whose index entries are still to go: their
  // stored bytes, from which their keys are made and their entries removed
  // once anything reads the table's indexes or the batch is written
  // (before its other pages), unless the table was emptied meanwhile, which
  // empties its indexes whole.
  struct DeletedRows {
    uint32_t table = 0;  // definition page; 0: none held
    TableDef def;        // as the batch began (deletes keep every root)
    std::vector<uint8_t> bytes;
    struct Row {
      uint32_t at = 0;  // in bytes
      uint32_t size = 0;
      uint32_t ptr = 0;  // the row pointer its entries name
    };
    std::vector<Row> rows;
    void Clear() {
      table = 0;
      def = TableDef();
      bytes = {};
      rows = {};
    }
  };
  DeletedRows deleted;
  // The batch's functions below are write_batch.cc's (see write_batch.h).
  // Brings the batch's index pages up to date, unwritten: the entries of
  // deleted rows removed, collected entries built (bulk, deleted). Index
  // pages read through the pager before it may still list deleted rows and
  // lack added ones. On failure the batch is dropped (Discard).
  Status SettleIndexes();
  // Writes the batch to the file in an order that keeps it readable if the
  // process stops between any two page writes (see write.cc); settles the
  // indexes first.
  Status Flush();
  // Drops the batch unwritten; nothing read before is trusted afterwards.
  void Discard();
  // Takes the file's write lock for a change (held while a batch is held);
  // when another writer may have changed the file meanwhile, cached pages,
  // index pages and table definitions are read again.
  Status BeginWrite();
  // Lets go of the write lock. REQUIRES: no batch is held.
  void EndWrite();
  bool write_locked = false;

  const format::Layout& layout() const { return format::Layout::For(jet4); }
  // The catalog entry of user or system table name (case-insensitive).
  const CatalogEntry* FindTable(std::string_view name) const;
  // Reads the table's definition and applies its column properties.
  Result<TableDef> LoadTable(const CatalogEntry& entry);
};

// Column values of a row being added or changed.
struct PendingRow {
  bool adding = false;
  uint32_t row_pointer = 0;  // the row being changed
  std::vector<Value> values;
  std::vector<Value> old_values;
  std::vector<bool> set;
};

struct RecordSetState {
  std::shared_ptr<DatabaseState> db;
  const CatalogEntry* entry = nullptr;
  TableDef def;
  std::vector<ColumnInfo> columns;
  std::unique_ptr<TableScanner> scan;
  std::unique_ptr<PendingRow> pending;
  size_t insert_hint = 0;            // where among the table's pages the last row went
  uint64_t def_version = 0;          // the table's version def was read at
  uint64_t def_epoch = 0;            // DatabaseState::epoch def was read at
  bool current_deleted = false;      // the current row was deleted through this record set
  std::vector<uint32_t> data_pages;  // the table's pages, once read for adding
  bool data_pages_known = false;
  bool ok() const { return db != nullptr && db->open; }
};

// Stands between Database::Open and the files it opens by path, so that tests
// can make a file refuse writing (as a file without write permission does,
// whoever runs them) or fail its writes at any point.
class FileHook {
 public:
  virtual ~FileHook() = default;
  // True when path may not be opened for writing: it is then opened
  // read-only, as a file the system will not let us write.
  virtual bool RefusesWriting(const std::string& /*path*/) { return false; }
  // The page file the database at path uses: file itself, or one around it.
  virtual std::unique_ptr<PageFile> Wrap(const std::string& /*path*/,
                                         std::unique_ptr<PageFile> file) {
    return file;
  }
};

struct Internals {
  static DatabaseState* state(const Database& db);
  // Every Database::Open from now on goes through hook (nullptr: none).
  // REQUIRES: hook outlives its use; no databases are opened meanwhile on
  // other threads.
  static void SetFileHook(FileHook* hook);
  // Opens a database held in memory (name stands for its path in messages).
  static Result<Database> OpenBytes(std::vector<uint8_t> bytes, const std::string& name);
  // Every CreateDatabase and CreateTable from now on dates what it makes at
  // when (days since 1899-12-30), so that the files written can be compared
  // byte for byte; 0 goes back to the clock.
  static void FixCreationDate(double when);
};

}  // namespace jet

#endif  // NUVADRI_JET_INTERNALS_H_
