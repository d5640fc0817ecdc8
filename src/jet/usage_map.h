// Usage maps: which pages belong to a table (or index), as a bitmap stored in
// a row (layout drawn in usage_map.cc): reading one, encoding one, rewriting
// one in the space its row has, and the file's free-page map on page 1.
//
// Invariants: a map row keeps its size when rewritten (a row of a table's
// definition is never moved); a map of map pages keeps the map pages it
// named. The free-page map marks a page free only when nothing points to it;
// its bitmap grows in 32-byte steps, as Access sizes it, and the pages past
// the file's end it covers are marked free.

#ifndef NUVADRI_JET_USAGE_MAP_H_
#define NUVADRI_JET_USAGE_MAP_H_

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "jet/format.h"
#include "jet/page_source.h"
#include "jet/status.h"

namespace jet {

// ---- Reading ----

// The pages the map at row pointer map_row marks, in map order (ascending).
// Pages at or past page_limit are left out (a map may run past the file's
// end). A map row that is missing or malformed gives kCorrupt.
Result<std::vector<uint32_t>> ReadUsageMap(PageSource& source, uint32_t map_row,
                                           uint32_t page_limit);

// ---- Encoding ----

// Pages one inline map row covers.
inline constexpr uint32_t kInlineMapBytes = 64;
inline constexpr uint32_t kInlineMapPages = kInlineMapBytes * 8;

// An inline (type 0) map row of bitmap_bytes bitmap bytes marking pages
// (tables' maps have kInlineMapBytes; the file's free-page map on page 1
// grows with the file); the start page is 0 when the bitmap reaches the
// highest page from there, otherwise the lowest page rounded down to a
// multiple of 8. False when the pages span more than the bitmap holds.
bool EncodeInlineUsageMap(const std::vector<uint32_t>& pages, std::vector<uint8_t>* row,
                          uint32_t bitmap_bytes = kInlineMapBytes);

// A reference (type 1) map: the map row lists map pages, each a bitmap of
// (page_size - 4) * 8 pages; map page k covers pages from k times that.
// page_of(k) gives the page number to use for map page k (allocating it);
// *map_pages receives (page number, bytes) of each map page written.
struct UsageMapPage {
  uint32_t page = 0;
  std::vector<uint8_t> bytes;
};
template <typename Allocate>
void EncodeReferenceUsageMap(const std::vector<uint32_t>& pages, uint32_t page_size,
                             Allocate page_of, std::vector<uint8_t>* row,
                             std::vector<UsageMapPage>* map_pages);

// ---- Rewriting in place ----

// The row that replaces the usage-map row old (size bytes) to mark pages,
// in the size old has: an inline map when old is one whose bitmap reaches
// them, else a map of map pages keeping the map pages old named, new ones
// taken from allocate. *row gets size bytes; *map_pages the map pages to
// write before the row names them. kUnsupported when the pages no longer
// fit the row; allocate's error as it gives it.
Status RewriteUsageMapRow(const uint8_t* old, uint32_t size, const std::vector<uint32_t>& pages,
                          uint32_t page_size, const std::function<Result<uint32_t>()>& allocate,
                          std::vector<uint8_t>* row, std::vector<UsageMapPage>* map_pages);

// ---- The free-page map ----

// Page 1 holds the map of the file's free pages (row 0, an inline map).
inline constexpr uint32_t kFreePageMapPage = 1;

// Whether the free-page map (page 1's bytes) marks page as free.
bool FreePageMapMarks(const uint8_t* map, const format::Layout& layout, uint32_t page);

// Takes a page for new contents off the free-page map (page 1's bytes): the
// first it marks free at or after at_least, past the catalog and before
// limit (the file's end, with the pages handed out past it); else limit
// itself, taken off the map when the map covers it.
uint32_t TakeFreePage(uint8_t* map, const format::Layout& layout, uint32_t at_least,
                      uint32_t limit);

// Marks page as free on the free-page map *map (page 1's bytes), growing its
// bitmap to reach it; the pages from limit (as for TakeFreePage) to the new
// end of the bitmap are marked free too. False, *map as it was, when there
// is no map, page is before its first page, or page 1 cannot hold a bitmap
// that reaches it (the page then stays unused).
bool MarkFreePage(std::vector<uint8_t>* map, const format::Layout& layout, uint32_t page,
                  uint32_t limit);

// ---- Template definition ----

template <typename Allocate>
void EncodeReferenceUsageMap(const std::vector<uint32_t>& pages, uint32_t page_size,
                             Allocate page_of, std::vector<uint8_t>* row,
                             std::vector<UsageMapPage>* map_pages) {
  const uint32_t per_page = (page_size - 4) * 8;
  uint32_t last = 0;
  for (uint32_t p : pages) last = p > last ? p : last;
  const uint32_t count = last / per_page + 1;
  row->assign(1 + 4 * count, 0);
  (*row)[0] = 0x01;
  map_pages->clear();
  for (uint32_t k = 0; k < count; ++k) {
    UsageMapPage mp;
    mp.bytes.assign(page_size, 0);
    mp.bytes[0] = 0x05;
    mp.bytes[1] = 0x01;
    bool any = false;
    for (uint32_t p : pages) {
      if (p / per_page != k) continue;
      uint32_t bit = p % per_page;
      mp.bytes[4 + bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
      any = true;
    }
    if (!any) continue;  // a zero entry stands for a map page with no pages
    mp.page = page_of(k);
    for (int i = 0; i < 4; ++i) (*row)[1 + 4 * k + i] = static_cast<uint8_t>(mp.page >> (8 * i));
    map_pages->push_back(std::move(mp));
  }
}

}  // namespace jet

#endif  // NUVADRI_JET_USAGE_MAP_H_
