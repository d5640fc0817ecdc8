// Placeholder until the engine lands: every open fails cleanly.
#include "jet/database.h"

namespace jet {

struct DatabaseState {};
struct RecordSetState {
  std::vector<ColumnInfo> columns;
};

Database::Database(std::shared_ptr<DatabaseState> state) : state_(std::move(state)) {}
Database::Database(Database&&) noexcept = default;
Database& Database::operator=(Database&&) noexcept = default;
Database::~Database() = default;

Result<Database> Database::Open(const std::string& path, OpenMode) {
  return Status(Code::kUnsupported, "Access engine not built yet: '" + path + "'.");
}
std::vector<std::string> Database::TableNames() const { return {}; }
Result<RecordSet> Database::OpenTable(std::string_view) {
  return Status(Code::kObjectClosed, "Object invalid or no longer set.");
}
void Database::Close() { state_.reset(); }
bool Database::is_open() const { return state_ != nullptr; }
bool Database::is_jet4() const { return true; }

RecordSet::RecordSet(std::unique_ptr<RecordSetState> state) : state_(std::move(state)) {}
RecordSet::RecordSet(RecordSet&&) noexcept = default;
RecordSet& RecordSet::operator=(RecordSet&&) noexcept = default;
RecordSet::~RecordSet() = default;
const std::vector<ColumnInfo>& RecordSet::columns() const { return state_->columns; }
int RecordSet::field_count() const { return 0; }
static Status Closed() { return Status(Code::kObjectClosed, "Object invalid or no longer set."); }
Status RecordSet::MoveFirst() { return Closed(); }
Status RecordSet::MoveNext() { return Closed(); }
bool RecordSet::at_end() const { return true; }
Result<Value> RecordSet::Field(int) const { return Closed(); }
Result<float> RecordSet::RelativePosition() const { return Closed(); }
Status RecordSet::Edit() { return Closed(); }
Status RecordSet::AddNew() { return Closed(); }
Status RecordSet::SetField(int, const Value&) { return Closed(); }
Status RecordSet::Update() { return Closed(); }
void RecordSet::CancelUpdate() {}
Status RecordSet::Delete() { return Closed(); }
int64_t RecordSet::row_count() const { return 0; }

}  // namespace jet
