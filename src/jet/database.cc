// The database and record set: opening a file (its header page and catalog
// are read by catalog.cc) and walking and reading its tables.

#include "jet/database.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "jet/catalog.h"
#include "jet/data_page.h"
#include "jet/format.h"
#include "jet/internals.h"
#include "jet/pager.h"
#include "jet/table_def.h"
#include "jet/text.h"
#include "jet/usage_map.h"

namespace jet {

// ---- DatabaseState ----

const CatalogEntry* DatabaseState::FindTable(std::string_view name) const {
  for (const auto& e : catalog) {
    if (EqualsNoCase(e.name, name)) return &e;
  }
  return nullptr;
}

Result<TableDef> DatabaseState::LoadTable(const CatalogEntry& entry) {
  Result<TableDef> def = ReadTableDef(*pager, entry.page, code_page);
  if (!def.ok()) return def;
  ApplyColumnProperties(entry.lv_prop, jet4, code_page, &def.value());
  return def;
}

// ---- Database ----

Database::Database(std::shared_ptr<DatabaseState> state) : state_(std::move(state)) {}
Database::Database(Database&&) noexcept = default;
Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    Close();
    state_ = std::move(other.state_);
  }
  return *this;
}
Database::~Database() { Close(); }

namespace {

FileHook* file_hook = nullptr;  // tests only (Internals::SetFileHook)

// Builds the state of an open database over file and reads its catalog.
Result<std::shared_ptr<DatabaseState>> OpenState(const std::string& path, const HeaderFacts& h,
                                                 std::unique_ptr<PageFile> file, bool read_only) {
  if (file->page_count() <= format::kCatalogPage) return UnrecognizedFormat(path);
  auto state = std::make_shared<DatabaseState>();
  state->path = path;
  state->jet4 = h.jet4;
  state->version = h.version;
  state->code_page = h.code_page;
  state->sort_order = h.sort_order;
  state->mode = read_only ? OpenMode::kReadOnly : OpenMode::kReadWrite;
  state->pager = std::make_unique<Pager>(std::move(file), h.jet4);
  state->open = true;
  Status s = ReadCatalog(state->pager.get(), state->code_page, &state->catalog);
  if (!s.ok()) {
    return Status(s.code() == Code::kCorrupt ? Code::kNotADatabase : s.code(),
                  "Unrecognized database format '" + path + "': " + s.description());
  }
  return state;
}

}  // namespace

Result<Database> Database::Open(const std::string& path, OpenMode mode) {
  uint8_t head[format::kMinHeaderBytes];
  size_t got = 0;
  Status s = ReadFileStart(path, head, sizeof head, &got);
  if (!s.ok()) return s;
  HeaderFacts h;
  s = ReadHeader(head, got, path, &h);
  if (!s.ok()) return s;
  const format::Layout& L = format::Layout::For(h.jet4);
  bool read_only = mode == OpenMode::kReadOnly;
  const bool refused = !read_only && file_hook != nullptr && file_hook->RefusesWriting(path);
  auto file = refused ? Result<std::unique_ptr<FilePageFile>>(CannotOpenFile(path))
                      : FilePageFile::Open(path, L.page_size, read_only);
  if (!file.ok() && !read_only && file.status().code() == Code::kCannotOpen) {
    // A file we may not write is opened read-only, as the engine does.
    read_only = true;
    file = FilePageFile::Open(path, L.page_size, true);
  }
  if (!file.ok()) return file.status();
  std::unique_ptr<PageFile> pages = std::move(file.value());
  if (file_hook != nullptr) pages = file_hook->Wrap(path, std::move(pages));
  auto state = OpenState(path, h, std::move(pages), read_only);
  if (!state.ok()) return state.status();
  return Database(std::move(state.value()));
}

DatabaseState* Internals::state(const Database& db) { return db.state_.get(); }

void Internals::SetFileHook(FileHook* hook) { file_hook = hook; }

Result<Database> Internals::OpenBytes(std::vector<uint8_t> bytes, const std::string& name) {
  HeaderFacts h;
  Status s = ReadHeader(bytes.data(), bytes.size(), name, &h);
  if (!s.ok()) return s;
  const format::Layout& L = format::Layout::For(h.jet4);
  auto file = std::make_unique<MemoryPageFile>(std::move(bytes), L.page_size);
  auto state = OpenState(name, h, std::move(file), false);
  if (!state.ok()) return state.status();
  return Database(std::move(state.value()));
}

std::vector<std::string> Database::TableNames() const {
  std::vector<std::string> names;
  if (!is_open()) return names;
  for (const auto& e : state_->catalog) {
    if (!e.system) names.push_back(e.name);
  }
  return names;
}

// ---- RecordSet ----

Result<RecordSet> Database::OpenTable(std::string_view name) {
  if (!is_open()) return ObjectInvalid();
  const CatalogEntry* entry = state_->FindTable(name);
  if (entry == nullptr) {
    return TableNotFound(std::string(name));
  }
  auto rs = std::make_unique<RecordSetState>();
  rs->db = state_;
  rs->entry = entry;
  Result<TableDef> def = state_->LoadTable(*entry);
  if (!def.ok()) return def.status();
  rs->def = std::move(def.value());
  for (const auto& c : rs->def.columns) rs->columns.push_back(c.info);
  rs->scan = std::make_unique<TableScanner>(state_->pager.get(), &rs->def);
  Status s = rs->scan->Start();
  if (!s.ok()) return s;
  return RecordSet(std::move(rs));
}

Status Database::Flush() {
  if (!is_open()) return ObjectInvalid();
  Status s = state_->Flush();
  state_->EndWrite();
  return s;
}

Status Database::Close() {
  if (state_ == nullptr) return Status::Ok();
  Status s = state_->open ? state_->Flush() : Status::Ok();
  if (state_->open) state_->EndWrite();
  state_->open = false;
  state_->pager.reset();
  state_->catalog.clear();
  state_.reset();
  return s;
}
void Database::Discard() {
  if (!is_open()) return;
  state_->Discard();
  state_->EndWrite();
}

bool Database::is_open() const { return state_ != nullptr && state_->open; }
bool Database::is_jet4() const { return state_ != nullptr && state_->jet4; }

RecordSet::RecordSet(std::unique_ptr<RecordSetState> state) : state_(std::move(state)) {}
RecordSet::RecordSet(RecordSet&&) noexcept = default;
RecordSet& RecordSet::operator=(RecordSet&&) noexcept = default;
RecordSet::~RecordSet() = default;

const std::vector<ColumnInfo>& RecordSet::columns() const {
  static const std::vector<ColumnInfo> kNone;
  return state_ ? state_->columns : kNone;
}
int RecordSet::field_count() const { return state_ ? static_cast<int>(state_->columns.size()) : 0; }

Status RecordSet::MoveFirst() {
  if (!state_ || !state_->ok()) return ObjectInvalid();
  state_->current_deleted = false;
  Status s = state_->scan->Start();
  if (!s.ok()) return s;
  if (state_->scan->at_end()) return NoCurrentRecord();
  return Status::Ok();
}

Status RecordSet::MoveNext() {
  if (!state_ || !state_->ok()) return ObjectInvalid();
  state_->current_deleted = false;
  return state_->scan->Next();
}

bool RecordSet::at_end() const { return !state_ || !state_->ok() || state_->scan->at_end(); }

Result<Value> RecordSet::Field(int position) const {
  if (!state_ || !state_->ok()) return ObjectInvalid();
  if (position < 0 || position >= field_count()) {
    return ItemNotFound();
  }
  if (state_->scan->at_end()) return NoCurrentRecord();
  if (state_->current_deleted) return RecordIsDeleted();
  Result<const RowView*> row = state_->scan->Row();
  if (!row.ok()) return row.status();
  return DecodeValue(**row, state_->def.columns[position], *state_->db->pager,
                     state_->db->code_page);
}

Result<bool> RecordSet::AppendFieldText(int position, std::string* out) const {
  if (!state_ || !state_->ok()) return ObjectInvalid();
  if (position < 0 || position >= field_count()) {
    return ItemNotFound();
  }
  if (state_->scan->at_end()) return NoCurrentRecord();
  if (state_->current_deleted) return RecordIsDeleted();
  const ColumnDef& c = state_->def.columns[position];
  if (c.info.type != ColumnType::kText && c.info.type != ColumnType::kMemo) {
    return DataTypeConversion();
  }
  const RowView* row = state_->scan->RowOrNull();
  if (row == nullptr) return state_->scan->Row().status();
  return AppendText(*row, c, *state_->db->pager, state_->db->code_page, out);
}

Result<float> RecordSet::RelativePosition() const {
  if (!state_ || !state_->ok()) return ObjectInvalid();
  if (state_->scan->at_end()) return NoCurrentRecord();
  // The definition's row count can lag behind the rows really there; the
  // place still grows then, and stays at most 100.
  const int64_t place = state_->scan->position();
  const int64_t n = std::max<int64_t>(row_count(), place + 1);
  double p = 100.0 * static_cast<double>(place) / static_cast<double>(n);
  return static_cast<float>(std::min(p, 100.0));
}

Status RecordSet::Flush() {
  if (!state_ || !state_->ok()) return ObjectInvalid();
  Status s = state_->db->Flush();
  state_->db->EndWrite();
  return s;
}

int64_t RecordSet::row_count() const {
  return state_ && state_->ok() ? static_cast<int64_t>(state_->def.row_count) : 0;
}

}  // namespace jet
