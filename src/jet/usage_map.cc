// Usage maps.
//
// A usage map is a row (on a data page) that the table definition points at.
//
//   inline map (type 0):     +0 0x00 | +1 first page uint32 | +5 bitmap ...
//                            bit i of the bitmap (LSB first) marks page first + i
//   referenced map (type 1): +0 0x01 | +1 map page numbers, uint32 each (0 = none)
//                            map page k covers pages k*B .. k*B+B-1, where
//                            B = (page_size - 4) * 8
//
//   map page (type 0x05):    +0 0x05 | +1 0x01 | +2 two bytes | +4 bitmap ...

#include "jet/usage_map.h"

#include "jet/data_page.h"
#include "jet/format.h"

namespace jet {

namespace {
void AddBits(const uint8_t* bits, size_t size, uint64_t first, uint32_t limit,
             std::vector<uint32_t>* pages) {
  for (size_t i = 0; i < size; ++i) {
    uint8_t byte = bits[i];
    if (byte == 0) continue;
    for (int bit = 0; bit < 8; ++bit) {
      if (byte & (1u << bit)) {
        uint64_t page = first + i * 8 + bit;
        if (page < limit) pages->push_back(static_cast<uint32_t>(page));
      }
    }
  }
}
}  // namespace

Result<std::vector<uint32_t>> ReadUsageMap(PageSource& source, uint32_t map_row,
                                           uint32_t page_limit) {
  std::vector<uint8_t> row;
  Status s = ReadRowBytes(source, map_row, &row);
  if (!s.ok()) return s;
  if (row.empty()) return Status(Code::kCorrupt, "The database is damaged: empty usage map.");
  std::vector<uint32_t> pages;
  if (row[0] == format::kUsageMapInline) {
    if (row.size() < format::kUsageMapInlineBits) {
      return Status(Code::kCorrupt, "The database is damaged: usage map cut short.");
    }
    uint32_t first = format::Load32(row.data() + format::kUsageMapInlineStart);
    AddBits(row.data() + format::kUsageMapInlineBits, row.size() - format::kUsageMapInlineBits,
            first, page_limit, &pages);
  } else if (row[0] == format::kUsageMapReference) {
    const uint32_t ps = source.page_size();
    const uint64_t per_page = static_cast<uint64_t>(ps - format::kUsageMapPageHeader) * 8;
    size_t n = (row.size() - 1) / 4;
    for (size_t k = 0; k < n; ++k) {
      uint32_t map_page = format::Load32(row.data() + 1 + 4 * k);
      if (map_page == 0) continue;
      if (k * per_page >= page_limit) break;
      const uint8_t* d = nullptr;
      s = source.Read(map_page, &d);
      if (!s.ok()) return s;
      if (d[0] != format::kPageUsageMap) {
        return Status(Code::kCorrupt, "The database is damaged: usage map page " +
                                          std::to_string(map_page) + " is of another kind.");
      }
      AddBits(d + format::kUsageMapPageHeader, ps - format::kUsageMapPageHeader, k * per_page,
              page_limit, &pages);
    }
  } else {
    return Status(Code::kCorrupt, "The database is damaged: unknown usage map kind.");
  }
  return pages;
}

}  // namespace jet
