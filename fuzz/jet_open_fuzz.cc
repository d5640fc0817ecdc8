// libFuzzer target: any bytes opened as a database, then every table, every
// field of every row and every index walked (the whole jet-dump output), then
// a row added, one changed and one deleted in every table and the changes
// written (to memory). A damaged file must give an error, never a crash, a
// hang or a read or write outside its buffers.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "jet/dump.h"
#include "jet/internals.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  auto db = jet::Internals::OpenBytes(std::move(bytes), "fuzz.mdb");
  if (!db.ok()) return 0;
  auto json = jet::DumpJson(*db);
  (void)json;
  for (const std::string& name : db->TableNames()) {
    auto rs = db->OpenTable(name);
    if (!rs.ok()) continue;
    for (int guard = 0; !rs->at_end() && guard < 100000; ++guard) {
      for (int i = 0; i < rs->field_count(); ++i) {
        auto v = rs->Field(i);
        if (v.ok()) (void)v->ToText();
      }
      (void)rs->RelativePosition();
      if (!rs->MoveNext().ok()) break;
    }
  }
  for (const std::string& name : db->TableNames()) {
    auto rs = db->OpenTable(name);
    if (!rs.ok()) continue;
    if (rs->AddNew().ok()) {
      for (int i = 0; i < rs->field_count(); ++i) (void)rs->SetField(i, jet::Value::Text("7"));
      if (!rs->Update().ok()) rs->CancelUpdate();
    }
    if (rs->MoveFirst().ok() && rs->Edit().ok()) {
      for (int i = 0; i < rs->field_count(); i += 2) {
        (void)rs->SetField(i, jet::Value::Text(std::string(static_cast<size_t>(i) * 40, 'w')));
      }
      if (!rs->Update().ok()) rs->CancelUpdate();
    }
    if (rs->MoveFirst().ok()) (void)rs->Delete();
  }
  (void)db->Close();
  return 0;
}
