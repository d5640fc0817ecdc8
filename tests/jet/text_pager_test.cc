// Text encoding and decoding, and the page layer.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "cutting_page_file.h"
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

// Plain text is taken several characters at a time, short values in
// overlapping blocks: a character that is not ASCII must be found wherever
// it falls against those blocks, in values of every length.
TEST(TextTest, NonAsciiIsFoundAtEveryPlaceInValuesOfEveryLength) {
  const std::string longest = "Teupah Selatan Simeulue Kabupaten Aceh Barat";
  for (size_t length = 0; length <= longest.size(); ++length) {
    const std::string ascii = longest.substr(0, length);
    std::vector<uint8_t> plain;
    for (char c : ascii) plain.insert(plain.end(), {static_cast<uint8_t>(c), 0x00});
    EXPECT_EQ(Jet4(plain), ascii);
    for (size_t at = 0; at <= ascii.size(); ++at) {
      std::vector<uint8_t> utf16, compressed = {0xFF, 0xFE}, cp1252;
      std::string want;
      for (size_t k = 0; k <= ascii.size(); ++k) {
        if (k == at) {  // U+00E9, then a surrogate pair (U+1F600) in UTF-16
          utf16.insert(utf16.end(), {0xE9, 0x00, 0x3D, 0xD8, 0x00, 0xDE});
          compressed.push_back(0xE9);
          cp1252.push_back(0xE9);
          want += "\xC3\xA9";
        }
        if (k == ascii.size()) break;
        utf16.insert(utf16.end(), {static_cast<uint8_t>(ascii[k]), 0x00});
        compressed.push_back(static_cast<uint8_t>(ascii[k]));
        cp1252.push_back(static_cast<uint8_t>(ascii[k]));
        want += ascii[k];
      }
      const std::string want16 = want.substr(0, want.find("\xC3\xA9") + 2) + "\xF0\x9F\x98\x80" +
                                 want.substr(want.find("\xC3\xA9") + 2);
      EXPECT_EQ(Jet4(utf16), want16) << "length " << length << " at " << at;
      EXPECT_EQ(Jet4(compressed), want) << "length " << length << " at " << at;
      std::string s = "x";  // appended to what is there
      jet::AppendCodePageText(cp1252.data(), cp1252.size(), 1252, &s);
      EXPECT_EQ(s, "x" + want) << "length " << length << " at " << at;
    }
  }
  // A switch to two bytes a character after a long one-byte run, and back.
  EXPECT_EQ(Jet4({0xFF, 0xFE, 'a',  'b',  'c', 'd', 'e', 'f', 'g', 'h', 'i', 0x00, 0xAC,
                  0x20, 'j',  0x00, 0x00, 'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r'}),
            "abcdefghi\xE2\x82\xAC"
            "jklmnopqr");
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

// Plain ASCII text is encoded and measured a shorter way: the same bytes and
// lengths as from its UTF-16 units, beside text that is not plain ASCII.
TEST(TextTest, PlainAsciiEncodesAsItsUtf16Units) {
  for (const std::string& tail :
       std::vector<std::string>{"", std::string(1, '\0'), "\xC3\xA9", "\xF0\x9F\x98\x80", "\xFF"}) {
    for (size_t n = 0; n < 40; ++n) {
      std::string text;
      for (size_t i = 0; i < n; ++i) text.push_back(static_cast<char>(1 + (i * 37) % 127));
      text += tail;
      const std::vector<uint8_t> units = jet::Utf16Le(text);
      EXPECT_EQ(jet::Utf16Length(text), units.size() / 2);
      EXPECT_EQ(jet::EncodeJet4Text(text, false), units);
      bool narrow = !units.empty();
      std::vector<uint8_t> compressed{0xFF, 0xFE};
      for (size_t i = 0; i < units.size(); i += 2) {
        narrow = narrow && units[i + 1] == 0 && units[i] != 0;
        compressed.push_back(units[i]);
      }
      EXPECT_EQ(jet::EncodeJet4Text(text, true), narrow ? compressed : units) << n << tail;
    }
  }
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

// Access says 3024 "Could not find file" for a missing file, however it is
// opened; for writing too, where the page file is opened without a look at
// the header first.
TEST(PagerTest, AMissingFileIsNotFoundWhicheverWayItIsOpened) {
  const std::string path = ::testing::TempDir() + "nuvadri-no-such-folder/Penduduk.mdb";
  const std::string said = "Could not find file '" + path + "'.";
  for (bool read_only : {true, false}) {
    auto file = jet::FilePageFile::Open(path, 4096, read_only);
    ASSERT_FALSE(file.ok());
    EXPECT_EQ(file.status().code(), jet::Code::kFileNotFound);
    EXPECT_EQ(file.status().description(), said);
  }
  EXPECT_EQ(jet::Database::Open(path).status().description(), said);
}

// Page offsets past 2 and 4 GiB (a file grown to the size limit, or a page
// number of a damaged one) are offsets into the file in a 32-bit build too:
// never cut to 32 bits, where a write fails or lands on another page.
TEST(PagerTest, PagesPastTwoAndFourGibibytesAreWrittenAndReadWhereTheyLie) {
  const std::string path = ::testing::TempDir() + "nuvadri-4gib.mdb";
  constexpr uint32_t kPage = 4096;
  constexpr uint32_t kTwo = (uint64_t{1} << 31) / kPage;       // at 2 GiB
  constexpr uint32_t kFour = (uint64_t{1} << 32) / kPage + 1;  // at 4 GiB + 4 KiB
  struct Removed {
    std::string path;
    ~Removed() {
      std::error_code ec;
      std::filesystem::remove(path, ec);
    }
  } removed{path};
  std::error_code ec;
  { std::ofstream(path, std::ios::binary) << std::string(kPage, '\x01'); }
  std::filesystem::resize_file(path, uint64_t{kFour + 1} * kPage, ec);  // sparse
  if (ec) GTEST_SKIP() << "no file of 4 GiB here: " << ec.message();
  const std::vector<uint8_t> page(kPage, 0xAB);
  {
    auto file = jet::FilePageFile::Open(path, kPage, false);
    ASSERT_TRUE(file.ok()) << file.status().ToString();
    EXPECT_EQ((*file)->page_count(), kFour + 1);
    for (uint32_t p : {kTwo, kFour, kFour + 1}) {  // the last one makes the file longer
      EXPECT_TRUE((*file)->WritePage(p, page.data()).ok()) << "page " << p;
    }
  }
  auto file = jet::FilePageFile::Open(path, kPage, true);
  ASSERT_TRUE(file.ok()) << file.status().ToString();
  EXPECT_EQ((*file)->page_count(), kFour + 2);
  std::vector<uint8_t> back(kPage);
  for (uint32_t p : {kTwo, kFour, kFour + 1}) {
    ASSERT_TRUE((*file)->ReadPage(p, back.data()).ok()) << "page " << p;
    EXPECT_EQ(back, page) << "page " << p;
  }
  // The first pages, where offsets cut to 32 bits would land, are as they were.
  ASSERT_TRUE((*file)->ReadPage(0, back.data()).ok());
  EXPECT_EQ(back, std::vector<uint8_t>(kPage, 0x01));
  ASSERT_TRUE((*file)->ReadPage(1, back.data()).ok());
  EXPECT_EQ(back, std::vector<uint8_t>(kPage, 0));
  file->reset();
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

TEST(PagerTest, ReadPagesShowsEachPageAsReadWouldWithoutCachingIt) {
  std::vector<uint8_t> bytes(2048 * 6);
  for (size_t p = 0; p < 6; ++p) bytes[p * 2048] = static_cast<uint8_t>(p);
  jet::Pager pager(std::make_unique<jet::MemoryPageFile>(bytes, 2048), false, 8);
  pager.set_encoder([](uint32_t page_no, uint8_t* out) {
    out[0] = static_cast<uint8_t>(0x40 + page_no);
    return jet::Status::Ok();
  });
  const uint64_t before = pager.change_count();
  auto changed = pager.Modify(2, 1);
  ASSERT_TRUE(changed.ok());
  (*changed)[0] = 0x22;
  pager.StageUnencoded(4, 1);
  EXPECT_GT(pager.change_count(), before);
  const size_t cached = pager.cached_pages();

  std::vector<uint8_t> run(2048 * 6);
  ASSERT_TRUE(pager.ReadPages(0, 6, run.data()).ok());
  const uint8_t want[6] = {0, 1, 0x22, 3, 0x44, 5};  // held pages from the cache, made if need be
  for (size_t p = 0; p < 6; ++p) EXPECT_EQ(run[p * 2048], want[p]) << "page " << p;
  EXPECT_EQ(pager.cached_pages(), cached);  // the others were not kept
  EXPECT_EQ(pager.ReadPages(5, 2, run.data()).code(), jet::Code::kCorrupt);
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

// A scan copies pages ahead of the row it is on; a row changed meanwhile on
// one of them, through another record set, is read as it now is.
TEST(ScanTest, RowsChangedAheadOfAScanAreReadAsChanged) {
  if (!jet_test::HaveFixtures()) GTEST_SKIP() << "shared fixtures not found";
  auto db = jet::Internals::OpenBytes(
      jet_test::ReadBytes(jet_test::FixtureDir() + "/village/Sarokim.dll"), "Sarokim");
  ASSERT_TRUE(db.ok());
  auto scan = db->OpenTable("Desa");
  auto edit = db->OpenTable("Desa");
  ASSERT_TRUE(scan.ok() && edit.ok());
  // Desa holds about 50 rows a page: by row 360 the scan reads eight pages
  // at a time, and row 500 lies on one of those it has copied.
  for (int k = 0; k < 360; ++k) ASSERT_TRUE(scan->MoveNext().ok());
  std::string name;
  ASSERT_TRUE(scan->AppendFieldText(1, &name).ok());
  for (int k = 0; k < 500; ++k) ASSERT_TRUE(edit->MoveNext().ok());
  ASSERT_TRUE(edit->Edit().ok());
  ASSERT_TRUE(edit->SetField(1, jet::Value::Text("CHANGED AHEAD")).ok());
  ASSERT_TRUE(edit->Update().ok());
  for (int k = 360; k < 500; ++k) ASSERT_TRUE(scan->MoveNext().ok());
  name.clear();
  ASSERT_TRUE(scan->AppendFieldText(1, &name).ok());
  EXPECT_EQ(name, "CHANGED AHEAD");
}

}  // namespace
