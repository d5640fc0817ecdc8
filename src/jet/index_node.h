// Index pages: the nodes of an index's tree, and a walk over its leaf entries.
//
// An index is a tree of pages. Leaf pages (type 0x04) hold one entry per row:
// the row's key bytes (see index_key.h) and a pointer to the row. Intermediate
// pages (type 0x03) hold one entry per child page, carrying the last entry of
// that child (its key and row pointer) and the child's page number, plus a
// "tail" child after all of them. The layout is drawn in index_node.cc.
//
// DecodeIndexPage and EncodeIndexPage are exact mirrors: a page decoded and
// encoded again gives the same entries, prefix and mask.

#ifndef NUVADRI_JET_INDEX_NODE_H_
#define NUVADRI_JET_INDEX_NODE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "jet/format.h"
#include "jet/page_source.h"
#include "jet/status.h"

namespace jet {

// Offsets and sizes of an index page, for one file version. Readers and
// writers take every offset from here.
struct IndexPageLayout {
  uint32_t page_size;
  uint32_t prev_page;     // uint32 LE
  uint32_t next_page;     // uint32 LE
  uint32_t tail_page;     // uint32 LE
  uint32_t prefix_count;  // prefix byte count (Jet 4: uint16 LE, Jet 3: uint8)
  uint32_t prefix_count_size;
  uint32_t flags;  // one byte after the prefix count
  uint32_t mask;   // bitmask of entry ends
  uint32_t mask_size;
  uint32_t entries;  // first entry byte

  static IndexPageLayout For(bool jet4);
  // Bytes available for entries on one page.
  uint32_t entry_space() const { return page_size - entries; }
};

inline constexpr uint8_t kIndexIntermediatePage = format::kPageIndexNode;
inline constexpr uint8_t kIndexLeafPage = format::kPageIndexLeaf;

// Where a row lives: data page number and the row's slot on that page.
struct RowPointer {
  uint32_t page = 0;  // at most 24 bits
  uint8_t row = 0;
  friend bool operator==(const RowPointer&, const RowPointer&) = default;
};

struct IndexEntry {
  std::vector<uint8_t> key;  // the key bytes, without row pointer
  RowPointer row;
  uint32_t child = 0;  // intermediate pages only: the child page

  friend bool operator==(const IndexEntry&, const IndexEntry&) = default;
};

struct IndexPage {
  uint8_t type = kIndexLeafPage;  // kIndexLeafPage or kIndexIntermediatePage
  uint32_t table_page = 0;        // the table definition the index belongs to
  uint32_t prev_page = 0;         // neighbours on the same level, 0 for none
  uint32_t next_page = 0;
  uint32_t tail_page = 0;  // intermediate pages: the last child
  uint8_t flags = 0;       // Access writes 1 on intermediate pages
  // Bytes each entry after the first leaves out, being equal to the first
  // entry's. Access does not always use the longest possible prefix (pages
  // with prefix 0 and shared leading bytes are common), so it is kept as read;
  // a writer sets it, usually to SharedPrefixSize().
  uint32_t prefix = 0;
  std::vector<IndexEntry> entries;

  bool leaf() const { return type == kIndexLeafPage; }
};

// Decodes one index page. A page that does not hold a well-formed index node
// (wrong type, mask beyond the page, prefix longer than the first entry, entry
// shorter than its pointer) gives a kCorrupt status.
// REQUIRES: data holds page_size bytes.
Result<IndexPage> DecodeIndexPage(const uint8_t* data, uint32_t page_size, bool jet4);

// The longest prefix all entries' keys share (0 for fewer than two entries),
// capped at what the page's prefix count can hold.
uint32_t SharedPrefixSize(const IndexPage& page, bool jet4);

// The number of entry bytes the page's entries take once encoded with
// page.prefix. A page fits when this is at most
// IndexPageLayout::For(jet4).entry_space().
size_t EncodedEntriesSize(const IndexPage& page);

// Encodes page into page_size bytes at *out (resized); bytes past the entries
// are zero. Fails when the entries do not fit on one page, a row page does not
// fit in 24 bits, an entry has no key, or page.prefix is longer than the bytes
// the entries really share.
Status EncodeIndexPage(const IndexPage& page, bool jet4, uint32_t page_size,
                       std::vector<uint8_t>* out);
// The same into the page_size bytes at out, left as they were when it fails.
Status EncodeIndexPage(const IndexPage& page, bool jet4, uint32_t page_size, uint8_t* out);

// Bounds on one walk over a tree.
struct IndexWalkLimits {
  uint32_t max_pages = 1u << 20;  // pages read in all
  uint32_t max_depth = 32;        // levels from the root down
};

// Called for each leaf entry, in key order. Return false to stop the walk.
using IndexVisitor = std::function<bool(const IndexEntry& entry)>;

// Visits every leaf entry of the index whose root page is root_page, in key
// order: each intermediate page's children in entry order, then its tail page.
// A damaged tree (a page that is not an index page, a page reached twice, a
// page of another table, keys out of order, too deep or too many pages) stops
// the walk with a kCorrupt status; entries visited before stay visited.
Status WalkIndex(PageSource& source, uint32_t root_page, const IndexVisitor& visit,
                 const IndexWalkLimits& limits = {});

// As WalkIndex, from the first leaf entry whose key is not less than from
// (memcmp order), descending only into subtrees that can hold such keys.
Status WalkIndexFrom(PageSource& source, uint32_t root_page, const std::vector<uint8_t>& from,
                     const IndexVisitor& visit, const IndexWalkLimits& limits = {});

}  // namespace jet

#endif  // NUVADRI_JET_INDEX_NODE_H_
