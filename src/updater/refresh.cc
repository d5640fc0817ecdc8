#include "updater/refresh.h"

#include "stores/files.h"

namespace updater {

namespace {

// Index into UpdateFiles::databases.
enum DatabaseIndex : std::size_t { kSource = 0, kSettatikDb = 1, kSettingDb = 2 };

}  // namespace

std::array<RefreshPair<jet::RecordSet>, stores::kRefreshTables.size()> UpdateFiles::Pairs() {
  std::array<RefreshPair<jet::RecordSet>, stores::kRefreshTables.size()> pairs{};
  for (std::size_t k = 0; k < pairs.size() && 2 * k + 1 < tables.size(); ++k) {
    pairs[k] = {&tables[2 * k], &tables[2 * k + 1]};
  }
  return pairs;
}

std::optional<UpdateFiles> OpenUpdateFiles(const std::string& folder, errors::ErrorRule& rule) {
  UpdateFiles files;
  for (std::string_view literal : {stores::kSarokim, stores::kSettatik, stores::kSetting}) {
    auto db = jet::Database::Open(stores::InFolder(folder, literal));
    if (!rule.Ok(db.status())) return std::nullopt;
    files.databases.push_back(std::move(*db));
  }
  for (const stores::RefreshTable& t : stores::kRefreshTables) {
    auto source = files.databases[kSource].OpenTable(t.table);
    if (!rule.Ok(source.status())) return std::nullopt;
    files.tables.push_back(std::move(*source));
    jet::Database& target_db =
        files.databases[t.target == stores::Target::kSettatikDb ? kSettatikDb : kSettingDb];
    auto target = target_db.OpenTable(t.table);
    if (!rule.Ok(target.status())) return std::nullopt;
    // A target the engine could open only for reading (the file is
    // read-only) would take no row: every later step would be skipped and
    // the run would end as if it had worked. Refused here, before anything
    // is deleted. AddNew checks this without writing.
    jet::Status writable = target->AddNew();
    target->CancelUpdate();
    if (!rule.Ok(writable)) return std::nullopt;
    files.tables.push_back(std::move(*target));
  }
  return files;
}

void RefreshAll(UpdateFiles& files, errors::ErrorRule& rule, RefreshProgress& progress) {
  RefreshTables(files.Pairs(), rule, progress);
}

jet::Status CloseUpdateFiles(UpdateFiles& files) {
  jet::Status first;
  for (jet::Database& db : files.databases) {
    jet::Status closed = db.Close();
    if (first.ok()) first = closed;
  }
  return first;
}

bool IsStorageFault(const jet::Status& status) {
  switch (status.code()) {
    case jet::Code::kIoError:
    case jet::Code::kCorrupt:
    case jet::Code::kLocked:
    case jet::Code::kReadOnly:
    case jet::Code::kObjectClosed:
    case jet::Code::kCannotOpen:
    case jet::Code::kFileNotFound:
    case jet::Code::kNotADatabase:
      return true;
    default:
      return false;
  }
}

}  // namespace updater
