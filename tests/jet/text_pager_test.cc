// Text encoding and decoding, and the page layer.

#include <gtest/gtest.h>

#include "jet/database.h"
#include "jet/internals.h"
#include "jet/pager.h"
#include "jet/text.h"
#include "jet_fixtures.h"

namespace {

std::string Jet4(std::vector<uint8_t> bytes) {
  std::string s;
  jet::AppendJet4Text(bytes.data(), bytes.size(), &s);
  return s;
}

TEST(TextTest, CompressedJet4TextTogglesBetweenOneAndTwoBytes) {
  // "AB", switch to two bytes, U+20AC, switch back, "C".
  EXPECT_EQ(Jet4({0xFF, 0xFE, 'A', 'B', 0x00, 0xAC, 0x20, 0x00, 'C'}),
            "AB\xE2\x82\xAC"
            "C");
  EXPECT_EQ(Jet4({0xFF, 0xFE, 0xE9, 't', 0xE9}), "\xC3\xA9t\xC3\xA9");  // Latin-1 bytes
  EXPECT_EQ(Jet4({0xFF, 0xFE}), "");
}

TEST(TextTest, UncompressedJet4TextIsUtf16) {
  EXPECT_EQ(Jet4({'h', 0, 'i', 0}), "hi");
  EXPECT_EQ(Jet4({0x3D, 0xD8, 0x00, 0xDE}), "\xF0\x9F\x98\x80");  // surrogate pair
  EXPECT_EQ(Jet4({0x00, 0xD8, 'a', 0}),
            "\xEF\xBF\xBD"
            "a");                       // lone surrogate
  EXPECT_EQ(Jet4({'a', 0, 'b'}), "a");  // odd byte dropped
}

TEST(TextTest, Jet3TextIsWindows1252) {
  std::vector<uint8_t> b = {0x80, 'x', 0xE9, 0x9F};
  std::string s;
  jet::AppendCodePageText(b.data(), b.size(), 1252, &s);
  EXPECT_EQ(s,
            "\xE2\x82\xAC"
            "x\xC3\xA9\xC5\xB8");
}

TEST(TextTest, EncodedTextDecodesToWhatWasEncoded) {
  const std::string text = "Caf\xC3\xA9 \xE2\x82\xAC \xCE\xA9 \xF0\x9F\x98\x80";
  EXPECT_EQ(Jet4(jet::EncodeJet4Text(text, true)), text);  // not all below U+0100: plain
  EXPECT_EQ(Jet4(jet::EncodeJet4Text("Caf\xC3\xA9", true)), "Caf\xC3\xA9");
  std::vector<uint8_t> b;
  ASSERT_TRUE(jet::EncodeJet3Text("Caf\xC3\xA9 \xE2\x82\xAC", "Nama", &b).ok());
  EXPECT_EQ(b, (std::vector<uint8_t>{'C', 'a', 'f', 0xE9, ' ', 0x80}));
  std::string s;
  jet::AppendCodePageText(b.data(), b.size(), 1252, &s);
  EXPECT_EQ(s, "Caf\xC3\xA9 \xE2\x82\xAC");
}

TEST(TextTest, Jet3EncodingNamesACharacterWindows1252Lacks) {
  std::vector<uint8_t> b;
  jet::Status s = jet::EncodeJet3Text("a\xCE\xA9", "Nama", &b);
  EXPECT_EQ(s.code(), jet::Code::kTypeMismatch);
  EXPECT_NE(s.description().find("character U+03A9 cannot"), std::string::npos) << s.ToString();
  EXPECT_NE(s.description().find("(field 'Nama')"), std::string::npos) << s.ToString();
  s = jet::EncodeJet3Text("\xF0\x9F\x98\x80", "Nama", &b);
  EXPECT_NE(s.description().find("character U+1F600 cannot"), std::string::npos) << s.ToString();
}

TEST(PagerTest, MemoryPagesReadBackWhatWasWritten) {
  jet::MemoryPageFile file(std::vector<uint8_t>(4096 * 2 + 100, 0), 4096);
  EXPECT_EQ(file.page_count(), 2u);  // the partial page is left out
  std::vector<uint8_t> page(4096, 0xAB);
  ASSERT_TRUE(file.WritePage(2, page.data()).ok());  // append
  EXPECT_EQ(file.page_count(), 3u);
  std::vector<uint8_t> back(4096);
  ASSERT_TRUE(file.ReadPage(2, back.data()).ok());
  EXPECT_EQ(back, page);
  EXPECT_EQ(file.ReadPage(3, back.data()).code(), jet::Code::kCorrupt);
  // A page written past the end leaves zeroed pages before it.
  ASSERT_TRUE(file.WritePage(5, page.data()).ok());
  EXPECT_EQ(file.page_count(), 6u);
  ASSERT_TRUE(file.ReadPage(4, back.data()).ok());
  EXPECT_EQ(back, std::vector<uint8_t>(4096, 0));
  // One far past the end comes from a damaged page number: refused, the file
  // does not grow to reach it.
  EXPECT_EQ(file.WritePage(0xFFFFF0, page.data()).code(), jet::Code::kCorrupt);
  EXPECT_EQ(file.page_count(), 6u);
}

TEST(PagerTest, CuttingFileStopsWritingAfterItsAllowance) {
  jet::MemoryPageFile base(std::vector<uint8_t>(2048 * 3, 0), 2048);
  jet::CuttingPageFile cutting(&base, 2);
  std::vector<uint8_t> page(2048, 0x11);
  EXPECT_TRUE(cutting.WritePage(1, page.data()).ok());
  EXPECT_TRUE(cutting.WritePage(3, page.data()).ok());  // append
  EXPECT_FALSE(cutting.cut());
  page.assign(2048, 0x22);
  EXPECT_EQ(cutting.WritePage(2, page.data()).code(), jet::Code::kIoError);
  EXPECT_EQ(cutting.WritePage(4, page.data()).code(), jet::Code::kIoError);
  EXPECT_TRUE(cutting.cut());
  EXPECT_EQ(cutting.writes_seen(), 4u);
  EXPECT_FALSE(cutting.Sync().ok());
  EXPECT_EQ(base.page_count(), 4u);
  std::vector<uint8_t> back(2048);
  ASSERT_TRUE(cutting.ReadPage(2, back.data()).ok());
  EXPECT_EQ(back[0], 0);  // the cut write changed nothing
  ASSERT_TRUE(cutting.ReadPage(3, back.data()).ok());
  EXPECT_EQ(back[0], 0x11);
}

TEST(PagerTest, CacheHoldsAtMostItsCapacity) {
  std::vector<uint8_t> bytes(4096 * 50);
  for (size_t p = 0; p < 50; ++p) bytes[p * 4096] = static_cast<uint8_t>(p);
  jet::Pager pager(std::make_unique<jet::MemoryPageFile>(bytes, 4096), true, 8);
  for (uint32_t round = 0; round < 3; ++round) {
    for (uint32_t p = 0; p < 50; ++p) {
      const uint8_t* d = nullptr;
      ASSERT_TRUE(pager.Read(p, &d).ok());
      EXPECT_EQ(d[0], p);
      EXPECT_LE(pager.cached_pages(), 8u);
    }
  }
  const uint8_t* d = nullptr;
  EXPECT_EQ(pager.Read(50, &d).code(), jet::Code::kCorrupt);
}

TEST(PagerTest, ScanningALargeTableKeepsTheCacheBounded) {
  if (!jet_test::HaveFixtures()) GTEST_SKIP() << "shared fixtures not found";
  auto db = jet::Database::Open(jet_test::FixtureDir() + "/village/Sarokim.dll",
                                jet::OpenMode::kReadOnly);
  ASSERT_TRUE(db.ok());
  auto rs = db->OpenTable("Desa");
  ASSERT_TRUE(rs.ok());
  int64_t rows = 0;
  for (; !rs->at_end(); rs->MoveNext()) ++rows;
  EXPECT_EQ(rows, 80534);
  jet::Pager& pager = *jet::Internals::state(db.value())->pager;
  EXPECT_LT(pager.cached_pages(), 64u);  // scans read past the cache
  EXPECT_GT(pager.page_count(), 2000u);
}

}  // namespace
