// The database and record set: opening a file, its catalog, stored-order
// scans.
//
// Header page (page 0):
//   +0x00 00 01 00 00 | +0x04 "Standard Jet DB\0" ("Standard ACE DB\0": Access
//   2007 and later) | +0x14 version: 0 Jet 3, 1 Jet 4, 2+ ACE |
//   +0x18 a block of 126 (Jet 3) or 128 (Jet 4) bytes stored RC4-encoded with
//   the key C7 DA 39 6B, holding among others:
//     +0x3A Jet 3 sort order (uint16) | +0x3C code page (uint16) |
//     +0x3E database key (uint32, non-zero when pages are encoded) |
//     +0x6E Jet 4 sort order (uint16)

#include "jet/database.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "jet/data_page.h"
#include "jet/format.h"
#include "jet/internals.h"
#include "jet/pager.h"
#include "jet/table_def.h"
#include "jet/text.h"
#include "jet/usage_map.h"

namespace jet {

namespace {

void Rc4(const uint8_t* key, size_t key_size, uint8_t* data, size_t size) {
  uint8_t s[256];
  for (int i = 0; i < 256; ++i) s[i] = static_cast<uint8_t>(i);
  uint8_t j = 0;
  for (int i = 0; i < 256; ++i) {
    j = static_cast<uint8_t>(j + s[i] + key[i % key_size]);
    std::swap(s[i], s[j]);
  }
  uint8_t a = 0, b = 0;
  for (size_t k = 0; k < size; ++k) {
    a = static_cast<uint8_t>(a + 1);
    b = static_cast<uint8_t>(b + s[a]);
    std::swap(s[a], s[b]);
    data[k] ^= s[static_cast<uint8_t>(s[a] + s[b])];
  }
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

const ColumnDef* FindColumn(const TableDef& def, std::string_view name) {
  for (const auto& c : def.columns) {
    if (EqualsNoCase(c.info.name, name)) return &c;
  }
  return nullptr;
}

// Reads the catalog (MSysObjects) into state->catalog.
Status ReadCatalog(DatabaseState* state) {
  Result<TableDef> def = ReadTableDef(*state->pager, format::kCatalogPage, state->code_page);
  if (!def.ok()) return def.status();
  const ColumnDef* id = FindColumn(*def, "Id");
  const ColumnDef* parent = FindColumn(*def, "ParentId");
  const ColumnDef* name = FindColumn(*def, "Name");
  const ColumnDef* type = FindColumn(*def, "Type");
  const ColumnDef* flags = FindColumn(*def, "Flags");
  const ColumnDef* props = FindColumn(*def, "LvProp");
  if (id == nullptr || name == nullptr || type == nullptr) {
    return Status(Code::kCorrupt, "The database is damaged: its catalog lacks columns.");
  }
  TableScanner scan(state->pager.get(), &def.value());
  Status s = scan.Start();
  for (; s.ok() && !scan.at_end(); s = scan.Next()) {
    Result<const RowView*> row = scan.Row();
    if (!row.ok()) return row.status();
    CatalogEntry e;
    auto int_of = [&](const ColumnDef* c) -> int64_t {
      if (c == nullptr) return 0;
      Result<Value> v = DecodeValue(**row, *c, *state->pager, state->code_page);
      return v.ok() && v->kind() == Value::Kind::kInteger ? v->as_integer() : 0;
    };
    e.id = static_cast<int32_t>(int_of(id));
    e.parent_id = static_cast<int32_t>(int_of(parent));
    e.type = static_cast<int>(int_of(type)) & 0x7FFF;
    e.flags = static_cast<int32_t>(int_of(flags));
    Result<Value> n = DecodeValue(**row, *name, *state->pager, state->code_page);
    if (!n.ok()) return n.status();
    if (n->kind() == Value::Kind::kText) e.name = n->as_text();
    if (e.type != kObjectTable) continue;
    if (props != nullptr) {
      Result<Value> p = DecodeValue(**row, *props, *state->pager, state->code_page);
      if (p.ok() && p->kind() == Value::Kind::kBinary) e.lv_prop = p->as_binary();
    }
    e.page = static_cast<uint32_t>(e.id) & 0x00FFFFFF;
    e.system = (e.flags & kObjectSystemFlags) != 0 ||
               (e.name.size() >= 4 && EqualsNoCase(e.name.substr(0, 4), "MSys"));
    state->catalog.push_back(std::move(e));
  }
  return s;
}

}  // namespace

// ---- Column properties (LvProp) ----
//
//   "MR2\0" (Jet 4) or "KKD\0" (Jet 3), then blocks:
//     +0 block size uint32 (with this header) | +4 kind uint16
//     kind 0x80: property names, each: size uint16 + text
//     kind 0x00, 0x01: one object's values: name part (size uint32 with
//       itself, then size uint16 + object name), then entries:
//       size uint16 (with itself) | ddl flag | data type | name index uint16 |
//       value size uint16 | value
void ApplyColumnProperties(const std::vector<uint8_t>& blob, bool jet4, uint16_t code_page,
                           TableDef* def) {
  const std::vector<uint8_t>& b = blob;
  if (b.size() < 4) return;
  std::vector<std::string> names;
  size_t off = 4;
  auto text = [&](size_t at, size_t n) { return DecodeName(b.data() + at, n, jet4, code_page); };
  while (off + 6 <= b.size()) {
    uint32_t size = format::Load32(&b[off]);
    uint16_t kind = format::Load16(&b[off + 4]);
    if (size < 6 || size > b.size() - off) return;
    size_t end = off + size, p = off + 6;
    if (kind == 0x80) {
      while (p + 2 <= end) {
        uint16_t n = format::Load16(&b[p]);
        if (p + 2 + n > end) break;
        names.push_back(text(p + 2, n));
        p += 2 + n;
      }
    } else if (kind == 0x00 || kind == 0x01 || kind == 0x02) {
      std::string object;
      if (p + 4 <= end) {
        uint32_t name_block = format::Load32(&b[p]);
        if (name_block >= 4 && p + name_block <= end) {
          if (name_block > 6) {
            uint16_t n = format::Load16(&b[p + 4]);
            if (p + 6 + n <= end) object = text(p + 6, n);
          }
          p += name_block;
        } else {
          p = end;
        }
      }
      ColumnDef* column = nullptr;
      for (auto& c : def->columns) {
        if (!object.empty() && EqualsNoCase(c.info.name, object)) column = &c;
      }
      while (p + 8 <= end) {
        uint16_t entry = format::Load16(&b[p]);
        if (entry < 8 || p + entry > end) break;
        uint16_t name_index = format::Load16(&b[p + 4]);
        uint16_t value_size = format::Load16(&b[p + 6]);
        if (column != nullptr && name_index < names.size() && value_size >= 1 &&
            p + 8 + value_size <= end) {
          bool yes = b[p + 8] != 0;
          if (EqualsNoCase(names[name_index], "Required")) column->info.required = yes;
          if (EqualsNoCase(names[name_index], "AllowZeroLength")) {
            column->info.allow_zero_length = yes;
          }
        }
        p += entry;
      }
    }
    off = end;
  }
}

// ---- TableScanner ----

Status TableScanner::Start() {
  at_end_ = true;  // until a row is found
  Result<std::vector<uint32_t>> pages = ReadUsageMap(*source_, def_->used_pages, 0xFFFFFFu);
  if (!pages.ok()) return pages.status();
  // A table's pages lie inside the file: one past its end means the file
  // was cut short, and the table cannot be read whole.
  const uint8_t* last = nullptr;  // the file may have grown since it was opened
  if (pager_ != nullptr && !pages->empty() && pages->back() >= pager_->page_count() &&
      !pager_->Read(pages->back(), &last).ok()) {
    return Status(Code::kCorrupt, "The database is damaged: the table's page " +
                                      std::to_string(pages->back()) +
                                      " lies beyond the end of the file.");
  }
  pages_ = std::move(pages.value());
  page_index_ = 0;
  position_ = 0;
  page_.resize(source_->page_size());
  slots_ = 0;
  slot_ = 0;
  page_no_ = 0;
  if (!pages_.empty()) {
    Status s = LoadPage();
    if (!s.ok()) return s;
  }
  at_end_ = false;
  Status s = SeekRow();
  if (!s.ok()) at_end_ = true;
  return s;
}

Status TableScanner::LoadPage() {
  page_no_ = pages_[page_index_];
  slot_ = 0;
  slots_ = 0;
  if (pager_ != nullptr) {
    Status s = pager_->ReadInto(page_no_, page_.data());
    if (!s.ok()) return s;
  } else {
    const uint8_t* d = nullptr;
    Status s = source_->Read(page_no_, &d);
    if (!s.ok()) return s;
    std::memcpy(page_.data(), d, page_.size());
  }
  const format::Layout& L = format::Layout::For(source_->jet4());
  // Pages the map marks that hold no rows of this table are passed over.
  const uint8_t* d = page_.data();
  if (d[0] != format::kPageData || format::Load32(d + L.data_tdef_page) != def_->page) {
    return Status::Ok();
  }
  slots_ = DataPageRowCount(d, L);
  return Status::Ok();
}

Status TableScanner::SeekRow() {
  const format::Layout& L = format::Layout::For(source_->jet4());
  row_ready_ = false;
  while (true) {
    while (slot_ < slots_) {
      uint32_t start, end;
      uint16_t flags;
      if (!LocateRow(page_.data(), L, slot_, &start, &end, &flags)) {
        at_end_ = true;
        return Status(Code::kCorrupt, "The database is damaged: row " + std::to_string(slot_) +
                                          " of page " + std::to_string(page_no_) +
                                          " lies outside its page.");
      }
      if (flags & format::kRowDeleted) {
        ++slot_;
        continue;
      }
      if (flags & format::kRowOverflow) {
        // The row moved; the slot holds where to. Follow a few hops at most.
        if (end - start < 4)
          return Status(Code::kCorrupt, "The database is damaged: bad moved row.");
        uint32_t ptr = format::Load32(page_.data() + start);
        Status s;
        for (int hop = 0;; ++hop) {
          if (hop == 8) return Status(Code::kCorrupt, "The database is damaged: moved row loops.");
          const uint8_t* d = nullptr;
          s = source_->Read(format::PointerPage(ptr), &d);
          if (!s.ok()) return s;
          uint32_t s2, e2;
          uint16_t f2;
          if (format::PointerPage(ptr) == 0 || d[0] != format::kPageData ||
              !LocateRow(d, L, format::PointerSlot(ptr), &s2, &e2, &f2)) {
            at_end_ = true;
            return Status(Code::kCorrupt, "The database is damaged: a moved row is missing.");
          }
          if ((f2 & format::kRowOverflow) && !(f2 & format::kRowDeleted) && e2 - s2 >= 4) {
            ptr = format::Load32(d + s2);
            continue;
          }
          moved_.assign(d + s2, d + e2);
          break;
        }
        row_data_ = moved_.data();
        row_size_ = static_cast<uint32_t>(moved_.size());
        return Status::Ok();
      }
      row_data_ = page_.data() + start;
      row_size_ = end - start;
      return Status::Ok();
    }
    ++page_index_;
    if (page_index_ >= pages_.size()) {
      at_end_ = true;
      return Status::Ok();
    }
    Status s = LoadPage();
    if (!s.ok()) {
      at_end_ = true;
      return s;
    }
  }
}

Status TableScanner::Reload() {
  if (at_end_ || pages_.empty()) return Status::Ok();
  const uint32_t slot = slot_;
  Status s = LoadPage();
  if (!s.ok()) {
    at_end_ = true;
    return s;
  }
  slot_ = slot;
  s = SeekRow();
  if (!s.ok()) at_end_ = true;
  return s;
}

Status TableScanner::Next() {
  if (at_end_) return NoCurrentRecord();
  ++slot_;
  ++position_;
  Status s = SeekRow();
  if (!s.ok()) at_end_ = true;  // a damaged row ends the walk
  return s;
}

void TableScanner::PrepareRow() const {
  row_bad_ =
      !row_.Init(row_data_, row_size_, format::Layout::For(source_->jet4()), def_->var_columns > 0);
  row_ready_ = true;
}

Result<const RowView*> TableScanner::Row() const {
  if (!row_ready_) PrepareRow();
  if (row_bad_) {
    return Status(Code::kCorrupt, "The database is damaged: row " + std::to_string(slot_) +
                                      " of page " + std::to_string(page_no_) + " is malformed.");
  }
  return &row_;
}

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

// What the header page says about a file.
struct HeaderFacts {
  bool jet4 = false;
  uint8_t version = 0;
  uint16_t code_page = 0;
  uint16_t sort_order = 0;
};

// Checks the first kMinHeaderBytes of a file.
Status ReadHeader(const uint8_t* bytes, size_t size, const std::string& path, HeaderFacts* out) {
  if (size < format::kMinHeaderBytes || std::memcmp(bytes, format::kHeaderMagic, 4) != 0) {
    return UnrecognizedFormat(path);
  }
  uint8_t head[format::kMinHeaderBytes];
  std::memcpy(head, bytes, sizeof head);
  const char* id = reinterpret_cast<const char*>(head + format::kHeaderIdOffset);
  uint8_t version = head[format::kHeaderVersionOffset];
  if (std::memcmp(id, format::kAceId, format::kHeaderIdSize) == 0 ||
      (std::memcmp(id, format::kJetId, format::kHeaderIdSize) == 0 &&
       version > format::kVersionJet4)) {
    return Status(Code::kUnsupported,
                  "Unrecognized database format '" + path +
                      "': files of Access 2007 and later (.accdb, ACE) are not supported.");
  }
  if (std::memcmp(id, format::kJetId, format::kHeaderIdSize) != 0) return UnrecognizedFormat(path);
  out->jet4 = version == format::kVersionJet4;
  out->version = version;
  const format::Layout& L = format::Layout::For(out->jet4);
  Rc4(format::kHeaderMaskKey, 4, head + format::kHeaderMaskOffset, L.header_mask_size);
  if (format::Load32(head + format::kHeaderDbKey) != 0) {
    return Status(Code::kUnsupported,
                  "Unrecognized database format '" + path + "': the file is encoded.");
  }
  out->code_page = format::Load16(head + format::kHeaderCodePage);
  out->sort_order = format::Load16(head + L.header_sort_order);
  return Status::Ok();
}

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
  Status s = ReadCatalog(state.get());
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
    return Status(Code::kTableNotFound,
                  "The Microsoft Jet database engine could not find the "
                  "input table or query '" +
                      std::string(name) +
                      "'. Make sure it exists and that its name is "
                      "spelled correctly.");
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
