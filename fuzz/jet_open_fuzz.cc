// libFuzzer target: any bytes opened as a database, then every table, every
// field of every row and every index walked (the whole jet-dump output).
// A damaged file must give an error, never a crash, a hang or a read outside
// its buffers.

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
  return 0;
}
