// The Access (Jet 3 and Jet 4) database engine: the public surface.
//
// A Database is a handle on one open .mdb file; copies share the file. A
// RecordSet walks one table in stored order, the order the data-access
// interface gives a table opened without an index, and can change it in
// place. Record sets end with their database: once the database is closed,
// every call on them fails with Code::kObjectClosed.

#ifndef NUVADRI_JET_DATABASE_H_
#define NUVADRI_JET_DATABASE_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "jet/column_type.h"
#include "jet/open_mode.h"
#include "jet/status.h"
#include "jet/value.h"

namespace jet {

class RecordSet;
struct DatabaseState;
struct RecordSetState;

class Database {
 public:
  // Opens an existing file, shared. Fails with kFileNotFound, kNotADatabase,
  // kUnsupported (an .accdb or unknown version) or kCannotOpen.
  static Result<Database> Open(const std::string& path, OpenMode mode = OpenMode::kReadWrite);

  Database(Database&&) noexcept;
  Database& operator=(Database&&) noexcept;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database();  // closes

  // User tables, in catalog order; system tables are left out.
  std::vector<std::string> TableNames() const;

  // A record set over the whole table, positioned on the first row (or at
  // end when the table is empty). The name is matched without regard to case.
  Result<RecordSet> OpenTable(std::string_view name);

  // Writes changes the engine still holds to the file. Changes are held
  // while rows of one table are added (or deleted) in a run, and written at
  // the latest when the run turns to another table or kind of change, when
  // many pages are held, and on Flush or Close.
  Status Flush();

  // Writes held changes, then ends every record set of this database. Safe
  // to call twice. Fails when the held changes could not be written.
  Status Close();
  bool is_open() const;

  // Drops the changes the engine still holds, unwritten: the file keeps what
  // its last write left, and record sets read their tables again. For a
  // change made of several steps that must all be kept or none.
  void Discard();

  bool is_jet4() const;

 private:
  explicit Database(std::shared_ptr<DatabaseState> state);
  std::shared_ptr<DatabaseState> state_;
  friend class RecordSet;
  friend struct Internals;  // engine-internal tools (jet/internals.h)
};

class RecordSet {
 public:
  RecordSet(RecordSet&&) noexcept;
  RecordSet& operator=(RecordSet&&) noexcept;
  RecordSet(const RecordSet&) = delete;
  RecordSet& operator=(const RecordSet&) = delete;
  ~RecordSet();

  const std::vector<ColumnInfo>& columns() const;
  int field_count() const;

  // Navigation in stored order. MoveFirst on an empty table and MoveNext at
  // end fail with kNoCurrentRecord.
  Status MoveFirst();
  Status MoveNext();
  // True once moved past the last row, or when the table is empty.
  bool at_end() const;

  // The current row's field by 0-based position. kNoCurrentRecord at end,
  // kItemNotFound for a position out of range.
  Result<Value> Field(int position) const;

  // How far the current row lies through the table, 0 at the first row and
  // growing with the row's place, at most 100.
  Result<float> RelativePosition() const;

  // Changing rows. Edit begins changing the current row, AddNew a new one;
  // SetField fills the pending row; Update stores it (and checks it: nothing
  // is written when the row is refused); CancelUpdate drops it. Delete removes
  // the current row; MoveNext then goes on to the row after it.
  Status Edit();
  Status AddNew();
  Status SetField(int position, const Value& value);
  Status Update();
  void CancelUpdate();
  Status Delete();

  // Writes the changes held for this record set's database to its file
  // (as Database::Flush does), e.g. once a run of added rows is complete.
  Status Flush();

  // Rows in the table (as the table definition counts them).
  int64_t row_count() const;

  // The current row's Text or Memo field as UTF-8, appended to *out without
  // building a Value; false when it is Null. kTypeMismatch for other types.
  // For scans that read many rows.
  Result<bool> AppendFieldText(int position, std::string* out) const;

 private:
  explicit RecordSet(std::unique_ptr<RecordSetState> state);
  std::unique_ptr<RecordSetState> state_;
  friend class Database;
  friend struct Internals;
};

}  // namespace jet

#endif  // NUVADRI_JET_DATABASE_H_
