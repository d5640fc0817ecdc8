// Index pages: encoding mirrors decoding (also on pages Access wrote), and a
// damaged page or tree gives an error instead of a crash or a hang.

#include "jet/index_node.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "jet/page_source.h"

namespace jet {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kTable = 77;

std::filesystem::path SharedDir() {
  if (const char* env = std::getenv("NUVADRI_SHARED")) return env;
  return NUVADRI_SHARED_DIR;
}

// Pages held in memory; a missing page reads as an I/O error.
class MemPages : public PageSource {
 public:
  explicit MemPages(bool jet4) : jet4_(jet4) {}
  Status Read(uint32_t page_no, const uint8_t** data) override {
    ++reads;
    auto it = pages.find(page_no);
    if (it == pages.end()) return Status(Code::kIoError, "no such page");
    *data = it->second.data();
    return Status::Ok();
  }
  uint32_t page_size() const override { return jet4_ ? 4096 : 2048; }
  bool jet4() const override { return jet4_; }

  void Put(uint32_t page_no, const IndexPage& page) {
    IndexPage compressed = page;
    compressed.prefix = SharedPrefixSize(page, jet4_);
    Bytes bytes;
    ASSERT_TRUE(EncodeIndexPage(compressed, jet4_, page_size(), &bytes).ok());
    pages[page_no] = bytes;
  }

  std::map<uint32_t, Bytes> pages;
  int reads = 0;

 private:
  bool jet4_;
};

IndexEntry Entry(Bytes key, uint32_t page, uint8_t row, uint32_t child = 0) {
  IndexEntry e;
  e.key = std::move(key);
  e.row = {page, row};
  e.child = child;
  return e;
}

IndexPage Leaf(std::vector<IndexEntry> entries, uint32_t prev = 0, uint32_t next = 0) {
  IndexPage p;
  p.type = kIndexLeafPage;
  p.table_page = kTable;
  p.prev_page = prev;
  p.next_page = next;
  p.entries = std::move(entries);
  return p;
}

IndexPage Node(std::vector<IndexEntry> entries, uint32_t tail) {
  IndexPage p;
  p.type = kIndexIntermediatePage;
  p.table_page = kTable;
  p.tail_page = tail;
  p.flags = 1;
  p.entries = std::move(entries);
  return p;
}

// Keys 7F 00 00 n: many share the prefix 7F 00 00.
Bytes NumberKey(uint32_t n) {
  return {0x7f, static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8),
          static_cast<uint8_t>(n)};
}

// A two-level tree over keys 0..n-1: leaves of `per_leaf` entries, the last
// leaf as the root's tail. Returns the root page number (1).
uint32_t BuildTree(MemPages* mem, uint32_t n, uint32_t per_leaf) {
  std::vector<IndexEntry> node_entries;
  const uint32_t leaves = (n + per_leaf - 1) / per_leaf;
  for (uint32_t l = 0; l < leaves; ++l) {
    std::vector<IndexEntry> entries;
    for (uint32_t k = l * per_leaf; k < std::min(n, (l + 1) * per_leaf); ++k) {
      entries.push_back(Entry(NumberKey(k), 100 + k / 50, static_cast<uint8_t>(k % 50)));
    }
    const uint32_t page_no = 10 + l;
    IndexEntry last = entries.back();
    mem->Put(page_no, Leaf(entries, l == 0 ? 0 : page_no - 1, l + 1 == leaves ? 0 : page_no + 1));
    if (l + 1 < leaves) {
      last.child = page_no;
      node_entries.push_back(last);
    }
  }
  mem->Put(1, Node(node_entries, 10 + leaves - 1));
  return 1;
}

std::vector<uint32_t> WalkKeys(MemPages& mem, uint32_t root, Status* status,
                               const IndexWalkLimits& limits = {}) {
  std::vector<uint32_t> keys;
  *status = WalkIndex(
      mem, root,
      [&](const IndexEntry& e) {
        keys.push_back((e.key[1] << 16) | (e.key[2] << 8) | e.key[3]);
        return true;
      },
      limits);
  return keys;
}

// ---- Page encoding ----

class IndexPageCoding : public ::testing::TestWithParam<bool> {};

TEST_P(IndexPageCoding, DecodeGivesBackWhatWasEncoded) {
  const bool jet4 = GetParam();
  const uint32_t size = IndexPageLayout::For(jet4).page_size;
  IndexPage leaf = Leaf(
      {Entry(NumberKey(1), 0x123456, 7), Entry(NumberKey(2), 9, 0), Entry(NumberKey(0x300), 9, 1)},
      4, 5);
  IndexPage node =
      Node({Entry(NumberKey(9), 3, 2, 0x01020304), Entry({0x7f, 0x01, 0x00}, 3, 4, 12)}, 13);
  leaf.prefix = SharedPrefixSize(leaf, jet4);
  for (const IndexPage& page : {leaf, node}) {
    Bytes bytes;
    ASSERT_TRUE(EncodeIndexPage(page, jet4, size, &bytes).ok());
    Result<IndexPage> back = DecodeIndexPage(bytes.data(), size, jet4);
    ASSERT_TRUE(back.ok()) << back.status().ToString();
    EXPECT_EQ(back->type, page.type);
    EXPECT_EQ(back->table_page, kTable);
    EXPECT_EQ(back->prev_page, page.prev_page);
    EXPECT_EQ(back->next_page, page.next_page);
    EXPECT_EQ(back->tail_page, page.tail_page);
    EXPECT_EQ(back->flags, page.flags);
    EXPECT_EQ(back->prefix, page.prefix);
    EXPECT_EQ(back->entries, page.entries);
  }
}

TEST_P(IndexPageCoding, SharedPrefixIsStoredOnceAndCounted) {
  const bool jet4 = GetParam();
  const IndexPageLayout lay = IndexPageLayout::For(jet4);
  IndexPage leaf =
      Leaf({Entry(NumberKey(1), 1, 1), Entry(NumberKey(2), 1, 2), Entry(NumberKey(3), 1, 3)});
  leaf.prefix = SharedPrefixSize(leaf, jet4);
  Bytes bytes;
  ASSERT_TRUE(EncodeIndexPage(leaf, jet4, lay.page_size, &bytes).ok());
  EXPECT_EQ(bytes[lay.prefix_count], 3);  // 7F 00 00
  leaf.prefix = 4;                        // more than the keys share
  EXPECT_FALSE(EncodeIndexPage(leaf, jet4, lay.page_size, &bytes).ok());
  leaf.prefix = 3;
  // 8 bytes for the first entry, 5 for each other: ends at 8, 13, 18.
  EXPECT_EQ(EncodedEntriesSize(leaf), 18u);
  const uint32_t free_space = bytes[2] | (bytes[3] << 8);
  EXPECT_EQ(free_space, lay.entry_space() - 18);
  EXPECT_EQ(bytes[lay.mask + 1], 0x01 | 0x20);  // bits 8 and 13
  EXPECT_EQ(bytes[lay.mask + 2], 0x04);         // bit 18
}

TEST_P(IndexPageCoding, RefusesEntriesThatDoNotFit) {
  const bool jet4 = GetParam();
  const IndexPageLayout lay = IndexPageLayout::For(jet4);
  std::vector<IndexEntry> entries;
  for (uint32_t i = 0; i < lay.entry_space() / 4; ++i)
    entries.push_back(Entry(NumberKey(i * 0x10101), 1, 0));
  Bytes bytes;
  Status st = EncodeIndexPage(Leaf(entries), jet4, lay.page_size, &bytes);
  EXPECT_FALSE(st.ok());
  EXPECT_GT(EncodedEntriesSize(Leaf(entries)), lay.entry_space());
  EXPECT_FALSE(
      EncodeIndexPage(Leaf({Entry(NumberKey(1), 0x1000000, 0)}), jet4, lay.page_size, &bytes).ok());
}

INSTANTIATE_TEST_SUITE_P(Jet3AndJet4, IndexPageCoding, ::testing::Values(false, true));

// Every index page Access wrote in these files encodes back to its own bytes.
TEST(IndexPageCodingOnFixtures, ReencodesAccessPagesByteForByte) {
  int pages = 0;
  for (const char* name :
       {"access/jet3/compIndexTestV1997.mdb", "access/jet3/testIndexCodesV1997.mdb",
        "access/jet4/compIndexTestV2000.mdb", "access/jet4/indexTestV2000.mdb"}) {
    const auto path = SharedDir() / "fixtures" / name;
    if (!std::filesystem::exists(path)) continue;
    std::ifstream in(path, std::ios::binary);
    Bytes file((std::istreambuf_iterator<char>(in)), {});
    const bool jet4 = file[0x14] >= 1;
    const IndexPageLayout lay = IndexPageLayout::For(jet4);
    for (size_t at = 0; at + lay.page_size <= file.size(); at += lay.page_size) {
      const uint8_t* page = file.data() + at;
      if (page[0] != kIndexLeafPage && page[0] != kIndexIntermediatePage) continue;
      Result<IndexPage> decoded = DecodeIndexPage(page, lay.page_size, jet4);
      ASSERT_TRUE(decoded.ok()) << name << " page " << at / lay.page_size;
      Bytes again;
      ASSERT_TRUE(EncodeIndexPage(*decoded, jet4, lay.page_size, &again).ok());
      const size_t used = lay.entries + EncodedEntriesSize(*decoded);
      EXPECT_TRUE(std::equal(again.begin(), again.begin() + used, page))
          << name << " page " << at / lay.page_size;
      ++pages;
    }
  }
  if (pages == 0) GTEST_SKIP() << "fixtures not found under " << SharedDir();
  EXPECT_GT(pages, 100);
}

// ---- Damaged pages ----

class DamagedIndexPage : public ::testing::Test {
 protected:
  void SetUp() override {
    IndexPage leaf = Leaf({Entry(NumberKey(1), 1, 1), Entry(NumberKey(2), 1, 2)});
    leaf.prefix = 3;
    ASSERT_TRUE(EncodeIndexPage(leaf, true, 4096, &bytes_).ok());
  }
  Status Decode() { return DecodeIndexPage(bytes_.data(), 4096, true).status(); }
  Bytes bytes_;
  const IndexPageLayout lay_ = IndexPageLayout::For(true);
};

TEST_F(DamagedIndexPage, OtherPageTypesAreRefused) {
  bytes_[0] = 0x01;
  EXPECT_EQ(Decode().code(), Code::kCorrupt);
}

TEST_F(DamagedIndexPage, MaskBeyondThePageIsRefused) {
  bytes_[lay_.mask + lay_.mask_size - 1] = 0x80;  // an entry ending past the last byte
  EXPECT_EQ(Decode().code(), Code::kCorrupt);
}

TEST_F(DamagedIndexPage, PrefixLongerThanTheFirstEntryIsRefused) {
  bytes_[lay_.prefix_count] = 40;
  EXPECT_EQ(Decode().code(), Code::kCorrupt);
}

TEST_F(DamagedIndexPage, EntryShorterThanItsPointerIsRefused) {
  bytes_[lay_.mask] = 0x02;  // the first entry ends after one byte
  EXPECT_EQ(Decode().code(), Code::kCorrupt);
}

TEST_F(DamagedIndexPage, RandomDamageNeverCrashes) {
  std::mt19937 rng(7);
  const Bytes good = bytes_;
  for (int round = 0; round < 20000; ++round) {
    bytes_ = good;
    for (int k = 0; k < 4; ++k) {
      const uint32_t at = rng() % (lay_.entries + 64);
      bytes_[at] = static_cast<uint8_t>(rng());
    }
    Result<IndexPage> page = DecodeIndexPage(bytes_.data(), 4096, true);
    if (page.ok()) {
      for (const IndexEntry& e : page->entries) ASSERT_FALSE(e.key.empty());
    }
  }
}

// ---- Walks ----

class IndexWalk : public ::testing::Test {
 protected:
  MemPages mem_{true};
};

TEST_F(IndexWalk, VisitsEveryEntryInKeyOrderIncludingTheTail) {
  const uint32_t root = BuildTree(&mem_, 1000, 64);
  Status st;
  std::vector<uint32_t> keys = WalkKeys(mem_, root, &st);
  ASSERT_TRUE(st.ok()) << st.ToString();
  ASSERT_EQ(keys.size(), 1000u);
  for (uint32_t i = 0; i < 1000; ++i) EXPECT_EQ(keys[i], i);
}

TEST_F(IndexWalk, RootLeafAndEmptyIndex) {
  mem_.Put(5, Leaf({Entry(NumberKey(4), 1, 1)}));
  mem_.Put(6, Leaf({}));
  Status st;
  EXPECT_EQ(WalkKeys(mem_, 5, &st), std::vector<uint32_t>{4});
  EXPECT_TRUE(st.ok());
  EXPECT_TRUE(WalkKeys(mem_, 6, &st).empty());
  EXPECT_TRUE(st.ok());
}

TEST_F(IndexWalk, StopsWhenTheVisitorSaysSo) {
  const uint32_t root = BuildTree(&mem_, 1000, 64);
  int seen = 0;
  Status st = WalkIndex(mem_, root, [&](const IndexEntry&) { return ++seen < 70; });
  EXPECT_TRUE(st.ok());
  EXPECT_EQ(seen, 70);
  EXPECT_LE(mem_.reads, 3);  // root and two leaves
}

TEST_F(IndexWalk, SeeksToTheFirstKeyNotLessThanTheGivenOne) {
  const uint32_t root = BuildTree(&mem_, 1000, 64);
  for (uint32_t from : {0u, 63u, 64u, 500u, 999u}) {
    mem_.reads = 0;
    std::vector<uint32_t> keys;
    Status st = WalkIndexFrom(mem_, root, NumberKey(from), [&](const IndexEntry& e) {
      keys.push_back(e.key[3] | (e.key[2] << 8));
      return keys.size() < 3;
    });
    ASSERT_TRUE(st.ok()) << st.ToString();
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys[0], from);
    EXPECT_LE(mem_.reads, 3) << from;  // root, the leaf, maybe its neighbour
  }
  int after_end = 0;
  EXPECT_TRUE(WalkIndexFrom(mem_, root, NumberKey(5000), [&](const IndexEntry&) {
                return ++after_end, true;
              }).ok());
  EXPECT_EQ(after_end, 0);
}

TEST_F(IndexWalk, CycleIsReportedNotFollowed) {
  // The root's tail is the root itself.
  mem_.Put(1, Node({Entry(NumberKey(1), 1, 1, 2)}, 1));
  mem_.Put(2, Leaf({Entry(NumberKey(1), 1, 1)}));
  Status st;
  WalkKeys(mem_, 1, &st);
  EXPECT_EQ(st.code(), Code::kCorrupt);
}

TEST_F(IndexWalk, ChildOfAnotherTableOrNotAnIndexIsReported) {
  mem_.Put(1, Node({Entry(NumberKey(1), 1, 1, 2)}, 3));
  IndexPage other = Leaf({Entry(NumberKey(1), 1, 1)});
  other.table_page = kTable + 1;
  mem_.Put(2, other);
  mem_.Put(3, Leaf({Entry(NumberKey(2), 1, 1)}));
  Status st;
  WalkKeys(mem_, 1, &st);
  EXPECT_EQ(st.code(), Code::kCorrupt);

  mem_.Put(2, Leaf({Entry(NumberKey(1), 1, 1)}));
  mem_.pages[3].assign(4096, 0);  // tail is a blank page
  WalkKeys(mem_, 1, &st);
  EXPECT_EQ(st.code(), Code::kCorrupt);
}

TEST_F(IndexWalk, KeysOutOfOrderAreReported) {
  mem_.Put(1, Node({Entry(NumberKey(5), 1, 1, 2)}, 3));
  mem_.Put(2, Leaf({Entry(NumberKey(5), 1, 1)}));
  mem_.Put(3, Leaf({Entry(NumberKey(4), 1, 2)}));
  Status st;
  EXPECT_EQ(WalkKeys(mem_, 1, &st), std::vector<uint32_t>{5});
  EXPECT_EQ(st.code(), Code::kCorrupt);
}

TEST_F(IndexWalk, ReadErrorsAndLimitsEndTheWalk) {
  const uint32_t root = BuildTree(&mem_, 1000, 64);
  Status st;
  WalkKeys(mem_, root, &st, IndexWalkLimits{.max_pages = 5, .max_depth = 32});
  EXPECT_EQ(st.code(), Code::kCorrupt);
  WalkKeys(mem_, root, &st, IndexWalkLimits{.max_pages = 1000, .max_depth = 0});
  EXPECT_EQ(st.code(), Code::kCorrupt);
  mem_.pages.erase(12);
  WalkKeys(mem_, root, &st);
  EXPECT_EQ(st.code(), Code::kIoError);
  WalkKeys(mem_, 4242, &st);
  EXPECT_EQ(st.code(), Code::kIoError);
}

TEST_F(IndexWalk, RandomDamageToATreeNeverCrashesOrHangs) {
  const uint32_t root = BuildTree(&mem_, 3000, 200);
  const std::map<uint32_t, Bytes> good = mem_.pages;
  std::mt19937 rng(11);
  int failed = 0;
  for (int round = 0; round < 3000; ++round) {
    mem_.pages = good;
    for (int k = 0; k < 3; ++k) {
      auto it = mem_.pages.begin();
      std::advance(it, rng() % mem_.pages.size());
      // Hit the header and mask mostly, where pointers and counts live.
      const uint32_t at = rng() % 2 ? rng() % 600 : rng() % 4096;
      it->second[at] = static_cast<uint8_t>(rng());
    }
    size_t n = 0;
    Status st = WalkIndex(mem_, root, [&](const IndexEntry&) { return ++n, true; });
    if (!st.ok()) ++failed;
    EXPECT_LE(n, 3000u + 4096u);
  }
  EXPECT_GT(failed, 0);
}

}  // namespace
}  // namespace jet
