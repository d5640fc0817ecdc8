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
//
//   free-page map: row 0 of page 1, an inline map; its bitmap is 64 bytes
//   or more, whole 32-byte steps, enough for the file (96 for 743 pages)

#include "jet/usage_map.h"

#include <algorithm>
#include <cstring>
#include <string>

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
  if (row.empty()) return Corrupt("empty usage map");
  std::vector<uint32_t> pages;
  if (row[0] == format::kUsageMapInline) {
    if (row.size() < format::kUsageMapInlineBits) {
      return Corrupt("usage map cut short");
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
        return Corrupt("usage map page " + std::to_string(map_page) + " is of another kind");
      }
      AddBits(d + format::kUsageMapPageHeader, ps - format::kUsageMapPageHeader, k * per_page,
              page_limit, &pages);
    }
  } else {
    return Corrupt("unknown usage map kind");
  }
  return pages;
}

bool EncodeInlineUsageMap(const std::vector<uint32_t>& pages, std::vector<uint8_t>* row,
                          uint32_t bitmap_bytes) {
  const uint32_t covered = bitmap_bytes * 8;
  uint32_t first = pages.empty() ? 0 : *std::min_element(pages.begin(), pages.end());
  uint32_t last = pages.empty() ? 0 : *std::max_element(pages.begin(), pages.end());
  // Access starts the maps of small files at page 0.
  uint32_t start = last < covered ? 0 : first & ~7u;
  if (last - start >= covered) return false;
  row->assign(format::kUsageMapInlineBits + bitmap_bytes, 0);
  (*row)[0] = format::kUsageMapInline;
  format::Store32(&(*row)[format::kUsageMapInlineStart], start);
  for (uint32_t p : pages) {
    uint32_t bit = p - start;
    (*row)[format::kUsageMapInlineBits + bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
  }
  return true;
}

Status RewriteUsageMapRow(const uint8_t* old, uint32_t size, const std::vector<uint32_t>& pages,
                          uint32_t page_size, const std::function<Result<uint32_t>()>& allocate,
                          std::vector<uint8_t>* row, std::vector<UsageMapPage>* map_pages) {
  map_pages->clear();
  if (old[0] != format::kUsageMapInline || size <= format::kUsageMapInlineBits ||
      !EncodeInlineUsageMap(pages, row, size - format::kUsageMapInlineBits) || row->size() > size) {
    std::vector<uint32_t> old_map_pages;
    if (old[0] == format::kUsageMapReference) {
      for (uint32_t k = 0; 1 + 4 * k + 4 <= size; ++k) {
        old_map_pages.push_back(format::Load32(&old[1 + 4 * k]));
      }
    }
    Status alloc_status;
    EncodeReferenceUsageMap(
        pages, page_size,
        [&](uint32_t k) -> uint32_t {
          if (k < old_map_pages.size() && old_map_pages[k] != 0) return old_map_pages[k];
          Result<uint32_t> n = allocate();
          if (!n.ok()) {
            alloc_status = n.status();
            return 0;
          }
          return *n;
        },
        row, map_pages);
    if (!alloc_status.ok()) return alloc_status;
    if (row->size() > size) {
      return Status(Code::kUnsupported, "The table's pages no longer fit its usage map.");
    }
  }
  row->resize(size, 0);
  return Status::Ok();
}

namespace {

// Bounds of the free-page map's row on page 1, when it is an inline map.
bool LocateFreePageMap(const uint8_t* map, const format::Layout& layout, uint32_t* start,
                       uint32_t* end) {
  uint16_t flags = 0;
  return map[0] == format::kPageData && LocateRow(map, layout, 0, start, end, &flags) &&
         *end - *start > format::kUsageMapInlineBits && map[*start] == format::kUsageMapInline;
}

}  // namespace

bool FreePageMapMarks(const uint8_t* map, const format::Layout& layout, uint32_t page) {
  uint32_t start = 0, end = 0;
  if (!LocateFreePageMap(map, layout, &start, &end)) return false;
  const uint32_t first = format::Load32(&map[start + format::kUsageMapInlineStart]);
  if (page < first) return false;
  const uint64_t byte = start + format::kUsageMapInlineBits + (page - first) / 8ull;
  return byte < end && ((map[byte] >> ((page - first) % 8)) & 1);
}

uint32_t TakeFreePage(uint8_t* map, const format::Layout& layout, uint32_t at_least,
                      uint32_t limit) {
  uint32_t start = 0, end = 0;
  const bool have_map = LocateFreePageMap(map, layout, &start, &end);
  if (have_map) {
    const uint32_t first = format::Load32(&map[start + format::kUsageMapInlineStart]);
    // Bytes wholly below at_least are passed over.
    uint32_t i = start + format::kUsageMapInlineBits;
    if (at_least > first) {
      i = std::max<uint64_t>(i, start + format::kUsageMapInlineBits + (at_least - first) / 8ull);
    }
    for (; i < end; ++i) {
      if (map[i] == 0) continue;
      for (int bit = 0; bit < 8; ++bit) {
        if (!(map[i] & (1u << bit))) continue;
        const uint64_t page = first + (i - start - format::kUsageMapInlineBits) * 8ull + bit;
        if (page <= format::kCatalogPage || page >= limit || page < at_least) continue;
        map[i] = static_cast<uint8_t>(map[i] & ~(1u << bit));
        return static_cast<uint32_t>(page);
      }
    }
  }
  // A page past the end: the map marks those free too; it is taken off
  // the map before it is used.
  const uint32_t page = limit;
  if (have_map) {
    const uint32_t first = format::Load32(&map[start + format::kUsageMapInlineStart]);
    if (page >= first) {
      const uint64_t byte = start + format::kUsageMapInlineBits + (page - first) / 8ull;
      const uint8_t bit = static_cast<uint8_t>(1u << ((page - first) % 8));
      if (byte < end && (map[byte] & bit)) map[byte] = static_cast<uint8_t>(map[byte] & ~bit);
    }
  }
  return page;
}

bool MarkFreePage(std::vector<uint8_t>* map, const format::Layout& layout, uint32_t page,
                  uint32_t limit) {
  uint32_t start = 0, end = 0;
  if (!LocateFreePageMap(map->data(), layout, &start, &end)) return false;
  const uint32_t first = format::Load32(&(*map)[start + format::kUsageMapInlineStart]);
  if (page < first) return false;
  uint64_t byte = start + format::kUsageMapInlineBits + (page - first) / 8ull;
  if (byte >= end) {
    // The bitmap grows (in 32-byte steps, as Access sizes it) to reach the
    // page; the pages past the file's end it comes to cover are free.
    std::vector<Slot> slots;
    if (!ReadSlots(*map, &slots) || slots.empty()) return false;
    std::vector<uint8_t>& row = slots[0].bytes;
    const uint64_t need = (page - first) / 8ull + 1;
    const uint64_t bytes = (need + 31) / 32 * 32;
    const uint64_t old = row.size() - format::kUsageMapInlineBits;
    // Past what page 1 holds: the page stays unused.
    if (bytes + format::kUsageMapInlineBits + 300 > map->size()) return false;
    row.resize(format::kUsageMapInlineBits + bytes, 0);
    for (uint64_t k = old * 8; k < bytes * 8; ++k) {
      if (first + k >= limit) row[format::kUsageMapInlineBits + k / 8] |= 1u << (k % 8);
    }
    std::vector<uint8_t> grown = *map;
    uint16_t flags = 0;
    if (!WriteSlots(slots, &grown) || !LocateRow(grown.data(), layout, 0, &start, &end, &flags)) {
      return false;
    }
    *map = std::move(grown);
    byte = start + format::kUsageMapInlineBits + (page - first) / 8ull;
  }
  (*map)[byte] = static_cast<uint8_t>((*map)[byte] | (1u << ((page - first) % 8)));
  return true;
}

}  // namespace jet
