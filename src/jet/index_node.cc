// Index pages.
//
// Jet 4 (4096-byte pages):
//
//   0    u8      page type: 0x03 intermediate, 0x04 leaf
//   1    u8      0x01
//   2    u16 LE  free space: entry bytes not in use
//   4    u32 LE  table definition page of the index's table
//   8    u32     0
//   12   u32 LE  previous page on the same level (0: none)
//   16   u32 LE  next page on the same level (0: none)
//   20   u32 LE  tail page: on intermediate pages the last child, 0 on leaves
//   24   u16 LE  prefix byte count P
//   26   u8      flags (Access writes 1 on intermediate pages, 0 on leaves)
//   27   453     entry mask: bit n (byte n / 8, bit n % 8) is set when an
//                entry ends n bytes after the first entry byte
//   480  ...     entries, back to back
//
// Jet 3 (2048-byte pages): as Jet 4 without the four zero bytes at 8 and with
// a one-byte prefix count:
//
//   0 type, 1 0x01, 2 u16 free space, 4 u32 table page, 8 u32 previous,
//   12 u32 next, 16 u32 tail, 20 u8 prefix count P, 21 u8 flags,
//   22..247 entry mask (226 bytes), 248 entries
//
// An entry:
//
//   leaf:          key bytes | data page (u24 BE) | row (u8)
//   intermediate:  key bytes | data page (u24 BE) | row (u8) | child (u32 BE)
//
// Each entry after the first leaves out its first P bytes, which are the first
// P bytes of the page's first entry. P is at most the prefix all keys on the
// page share, but Access often writes pages with P = 0 whose keys share bytes
// (indexTestV2000.mdb), so P is read and kept per page. An intermediate entry carries the last
// entry of its child's subtree; the tail child comes after all entries and has no entry of its own.
// Leaves (and the intermediate pages of one level) are chained by previous/next.
//
// Seen in fixtures/access/jet4/compIndexTestV2000.mdb (page 32: P = 3),
// jet3/testIndexCodesV1997.mdb (P = 4 on leaves, flags 1 on intermediate
// pages) and the village setting.mdb (three levels, tails on both levels).

#include "jet/index_node.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>

namespace jet {
namespace {

constexpr uint32_t kLeafPointerSize = 4;
constexpr uint32_t kIntermediatePointerSize = 8;

uint32_t Le16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t Le32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void PutLe16(uint8_t* p, uint32_t v) {
  p[0] = v & 0xff;
  p[1] = (v >> 8) & 0xff;
}
void PutLe32(uint8_t* p, uint32_t v) {
  PutLe16(p, v);
  PutLe16(p + 2, v >> 16);
}

Status IndexPageDamaged(const std::string& what) {
  return Status(Code::kCorrupt, "Index page damaged: " + what);
}

uint32_t PointerSize(uint8_t type) {
  return type == kIndexLeafPage ? kLeafPointerSize : kIntermediatePointerSize;
}

}  // namespace

IndexPageLayout IndexPageLayout::For(bool jet4) {
  if (jet4) return {4096, 12, 16, 20, 24, 2, 26, 27, 453, 480};
  return {2048, 8, 12, 16, 20, 1, 21, 22, 226, 248};
}

Result<IndexPage> DecodeIndexPage(const uint8_t* data, uint32_t page_size, bool jet4) {
  const IndexPageLayout lay = IndexPageLayout::For(jet4);
  if (page_size != lay.page_size) return IndexPageDamaged("unexpected page size");
  IndexPage page;
  page.type = data[0];
  if (page.type != kIndexLeafPage && page.type != kIndexIntermediatePage) {
    return IndexPageDamaged("page type " + std::to_string(page.type) + " is not an index page");
  }
  page.table_page = Le32(data + 4);
  page.prev_page = Le32(data + lay.prev_page);
  page.next_page = Le32(data + lay.next_page);
  page.tail_page = Le32(data + lay.tail_page);
  const uint32_t prefix =
      lay.prefix_count_size == 2 ? Le16(data + lay.prefix_count) : data[lay.prefix_count];
  page.prefix = prefix;
  page.flags = data[lay.flags];

  const uint32_t space = lay.entry_space();
  const uint32_t pointer = PointerSize(page.type);
  const uint8_t* base = data + lay.entries;
  uint32_t start = 0;
  std::vector<uint8_t> head;  // the first entry's bytes, source of the prefix
  for (uint32_t bit = 0; bit < lay.mask_size * 8; ++bit) {
    if (!(data[lay.mask + bit / 8] & (1u << (bit % 8)))) continue;
    const uint32_t end = bit;
    if (end > space) return IndexPageDamaged("entry mask reaches past the page");
    if (end <= start) return IndexPageDamaged("empty entry");
    const bool first = page.entries.empty();
    // Rebuild the full entry: the shared prefix, then the stored bytes.
    std::vector<uint8_t> bytes;
    if (!first) bytes.assign(head.begin(), head.begin() + prefix);
    bytes.insert(bytes.end(), base + start, base + end);
    if (first) head = bytes;
    if (first && prefix > bytes.size())
      return IndexPageDamaged("prefix longer than the first entry");
    if (bytes.size() < pointer + 1) return IndexPageDamaged("entry shorter than its row pointer");
    IndexEntry e;
    const size_t key_size = bytes.size() - pointer;
    e.key.assign(bytes.begin(), bytes.begin() + key_size);
    const uint8_t* p = bytes.data() + key_size;
    e.row.page = (p[0] << 16) | (p[1] << 8) | p[2];
    e.row.row = p[3];
    if (pointer == kIntermediatePointerSize) {
      e.child = (static_cast<uint32_t>(p[4]) << 24) | (p[5] << 16) | (p[6] << 8) | p[7];
    }
    page.entries.push_back(std::move(e));
    start = end;
  }
  return page;
}

uint32_t SharedPrefixSize(const IndexPage& page, bool jet4) {
  if (page.entries.size() < 2) return 0;
  const std::vector<uint8_t>& first = page.entries.front().key;
  size_t n = std::min<size_t>(first.size(), jet4 ? 0xffff : 0xff);
  for (const IndexEntry& e : page.entries) {
    size_t i = 0;
    while (i < n && i < e.key.size() && e.key[i] == first[i]) ++i;
    n = i;
  }
  return static_cast<uint32_t>(n);
}

size_t EncodedEntriesSize(const IndexPage& page) {
  const size_t pointer = PointerSize(page.type);
  size_t total = 0;
  for (size_t i = 0; i < page.entries.size(); ++i) {
    const size_t full = page.entries[i].key.size() + pointer;
    total += full - (i == 0 ? 0 : std::min<size_t>(page.prefix, full));
  }
  return total;
}

namespace {

// The bytes after an entry's key: its row pointer, and on intermediate
// pages its child. Returns how many.
size_t PointerBytes(const IndexEntry& e, uint8_t type, uint8_t* b) {
  b[0] = static_cast<uint8_t>(e.row.page >> 16);
  b[1] = static_cast<uint8_t>(e.row.page >> 8);
  b[2] = static_cast<uint8_t>(e.row.page);
  b[3] = e.row.row;
  if (type != kIndexIntermediatePage) return kLeafPointerSize;
  for (int k = 0; k < 4; ++k) b[4 + k] = static_cast<uint8_t>(e.child >> (24 - 8 * k));
  return kIntermediatePointerSize;
}

// Whether the first n bytes of two entries (key, then pointer bytes a_ptr,
// b_ptr) are the same.
bool SameStart(const IndexEntry& a, const uint8_t* a_ptr, const IndexEntry& b, const uint8_t* b_ptr,
               size_t n) {
  if (n <= a.key.size() && n <= b.key.size()) {
    return n == 0 || std::memcmp(a.key.data(), b.key.data(), n) == 0;
  }
  for (size_t j = 0; j < n; ++j) {
    const uint8_t x = j < a.key.size() ? a.key[j] : a_ptr[j - a.key.size()];
    const uint8_t y = j < b.key.size() ? b.key[j] : b_ptr[j - b.key.size()];
    if (x != y) return false;
  }
  return true;
}

}  // namespace

Status EncodeIndexPage(const IndexPage& page, bool jet4, uint32_t page_size, uint8_t* out) {
  const IndexPageLayout lay = IndexPageLayout::For(jet4);
  if (page_size != lay.page_size) return Status(Code::kUnsupported, "Unexpected page size");
  if (page.type != kIndexLeafPage && page.type != kIndexIntermediatePage) {
    return Status(Code::kUnsupported, "Not an index page type");
  }
  if (page.prefix > (jet4 ? 0xffffu : 0xffu)) return IndexPageDamaged("prefix count too large");
  uint8_t head_ptr[kIntermediatePointerSize];
  uint8_t ptr[kIntermediatePointerSize];
  for (size_t i = 0; i < page.entries.size(); ++i) {
    const IndexEntry& e = page.entries[i];
    if (e.row.page > 0xffffff) return IndexPageDamaged("row page beyond 24 bits");
    if (e.key.empty()) return Status(Code::kUnsupported, "Index entry without key");
    const size_t size = e.key.size() + PointerBytes(e, page.type, i == 0 ? head_ptr : ptr);
    if (i == 0) {
      if (size < page.prefix) return IndexPageDamaged("prefix longer than the first entry");
    } else if (size <= page.prefix ||
               !SameStart(page.entries.front(), head_ptr, e, ptr, page.prefix)) {
      return IndexPageDamaged("entries do not share the prefix");
    }
  }
  const size_t used = EncodedEntriesSize(page);
  if (used > lay.entry_space()) return IndexPageDamaged("entries do not fit on one page");

  std::memset(out, 0, page_size);
  uint8_t* d = out;
  d[0] = page.type;
  d[1] = 0x01;
  PutLe16(d + 2, static_cast<uint32_t>(lay.entry_space() - used));
  PutLe32(d + 4, page.table_page);
  PutLe32(d + lay.prev_page, page.prev_page);
  PutLe32(d + lay.next_page, page.next_page);
  PutLe32(d + lay.tail_page, page.tail_page);
  if (lay.prefix_count_size == 2) {
    PutLe16(d + lay.prefix_count, page.prefix);
  } else {
    d[lay.prefix_count] = static_cast<uint8_t>(page.prefix);
  }
  d[lay.flags] = page.flags;

  uint8_t* base = d + lay.entries;
  uint32_t at = 0;
  for (size_t i = 0; i < page.entries.size(); ++i) {
    const IndexEntry& e = page.entries[i];
    const size_t pointer = PointerBytes(e, page.type, ptr);
    // The entry's bytes from skip on: what the key has of them, then the
    // pointer's.
    const size_t skip = i == 0 ? 0 : page.prefix;
    if (skip < e.key.size()) {
      std::memcpy(base + at, e.key.data() + skip, e.key.size() - skip);
      at += static_cast<uint32_t>(e.key.size() - skip);
    }
    const size_t from = skip > e.key.size() ? skip - e.key.size() : 0;
    std::memcpy(base + at, ptr + from, pointer - from);
    at += static_cast<uint32_t>(pointer - from);
    d[lay.mask + at / 8] |= static_cast<uint8_t>(1u << (at % 8));
  }
  return Status::Ok();
}

Status EncodeIndexPage(const IndexPage& page, bool jet4, uint32_t page_size,
                       std::vector<uint8_t>* out) {
  std::vector<uint8_t> bytes(page_size);
  Status s = EncodeIndexPage(page, jet4, page_size, bytes.data());
  if (s.ok()) *out = std::move(bytes);
  return s;
}

namespace {

class Walker {
 public:
  Walker(PageSource& source, const IndexVisitor& visit, const IndexWalkLimits& limits,
         const std::vector<uint8_t>* from)
      : source_(source), visit_(visit), limits_(limits), from_(from) {}

  // Returns false in *go_on when the visitor asked to stop.
  Status Walk(uint32_t page_no, uint32_t depth, bool* go_on) {
    if (depth > limits_.max_depth)
      return IndexPageDamaged("tree deeper than " + std::to_string(limits_.max_depth));
    if (++pages_read_ > limits_.max_pages) return IndexPageDamaged("walk read too many pages");
    if (page_no == 0) return IndexPageDamaged("child page 0");
    if (!seen_.insert(page_no).second) {
      return IndexPageDamaged("page " + std::to_string(page_no) + " reached twice");
    }
    const uint8_t* data = nullptr;
    Status st = source_.Read(page_no, &data);
    if (!st.ok()) return st;
    if (data == nullptr) return IndexPageDamaged("page " + std::to_string(page_no) + " unreadable");
    // Decode into owned memory: reading a child may reuse the page buffer.
    Result<IndexPage> page = DecodeIndexPage(data, source_.page_size(), source_.jet4());
    if (!page.ok()) {
      return Status(Code::kCorrupt,
                    page.status().description() + " (page " + std::to_string(page_no) + ")");
    }
    if (depth == 0) {
      table_page_ = page->table_page;
    } else if (page->table_page != table_page_) {
      return IndexPageDamaged("page " + std::to_string(page_no) + " belongs to another table");
    }
    if (page->leaf()) {
      for (const IndexEntry& e : page->entries) {
        if (Before(e.key)) continue;
        if (have_last_ && std::lexicographical_compare(e.key.begin(), e.key.end(),
                                                       last_key_.begin(), last_key_.end())) {
          return IndexPageDamaged("keys out of order on page " + std::to_string(page_no));
        }
        last_key_ = e.key;
        have_last_ = true;
        if (!visit_(e)) {
          *go_on = false;
          return Status::Ok();
        }
      }
      return Status::Ok();
    }
    for (const IndexEntry& e : page->entries) {
      // The entry holds its subtree's last key: nothing there is wanted.
      if (Before(e.key)) continue;
      st = Walk(e.child, depth + 1, go_on);
      if (!st.ok() || !*go_on) return st;
    }
    if (page->tail_page != 0) return Walk(page->tail_page, depth + 1, go_on);
    return Status::Ok();
  }

 private:
  bool Before(const std::vector<uint8_t>& key) const {
    return from_ != nullptr &&
           std::lexicographical_compare(key.begin(), key.end(), from_->begin(), from_->end());
  }

  PageSource& source_;
  const IndexVisitor& visit_;
  const IndexWalkLimits limits_;
  const std::vector<uint8_t>* from_;  // visit keys from this one on; null: all
  std::unordered_set<uint32_t> seen_;
  uint32_t pages_read_ = 0;
  uint32_t table_page_ = 0;
  std::vector<uint8_t> last_key_;
  bool have_last_ = false;
};

}  // namespace

Status WalkIndex(PageSource& source, uint32_t root_page, const IndexVisitor& visit,
                 const IndexWalkLimits& limits) {
  Walker walker(source, visit, limits, nullptr);
  bool go_on = true;
  return walker.Walk(root_page, 0, &go_on);
}

Status WalkIndexFrom(PageSource& source, uint32_t root_page, const std::vector<uint8_t>& from,
                     const IndexVisitor& visit, const IndexWalkLimits& limits) {
  Walker walker(source, visit, limits, &from);
  bool go_on = true;
  return walker.Walk(root_page, 0, &go_on);
}

}  // namespace jet
