// Usage maps: the free-page map's bits as pages are taken and given back.

#include "jet/usage_map.h"

#include <gtest/gtest.h>

#include <vector>

#include "jet/data_page.h"
#include "jet/format.h"

namespace jet {
namespace {

// Page 1 as a new Jet 4 file has it: the free-page map (a 64-byte bitmap
// from page 0) and an empty map after it.
class FreePageMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<uint8_t> row, empty;
    ASSERT_TRUE(EncodeInlineUsageMap({5, 9, 40, 300}, &row));
    ASSERT_TRUE(EncodeInlineUsageMap({}, &empty));
    DataPageBuilder page(4096, 1);
    page.AddRow(row);
    page.AddRow(empty);
    map_ = page.Build();
  }
  bool Free(uint32_t page) const { return FreePageMapMarks(map_.data(), format::kJet4, page); }

  std::vector<uint8_t> map_;
};

TEST_F(FreePageMapTest, TakesTheLowestFreePageFromAtLeastOnBeforeTheEnd) {
  EXPECT_TRUE(Free(5));
  EXPECT_EQ(TakeFreePage(map_.data(), format::kJet4, 0, 100), 5u);
  EXPECT_FALSE(Free(5));
  EXPECT_EQ(TakeFreePage(map_.data(), format::kJet4, 10, 100), 40u);
  EXPECT_TRUE(Free(9));
  // 300 lies past the file's end (100): the end itself is handed out.
  EXPECT_EQ(TakeFreePage(map_.data(), format::kJet4, 41, 100), 100u);
  EXPECT_EQ(TakeFreePage(map_.data(), format::kJet4, 0, 100), 9u);
  EXPECT_TRUE(Free(300));
  EXPECT_EQ(TakeFreePage(map_.data(), format::kJet4, 0, 300), 300u);
  EXPECT_FALSE(Free(300));
}

TEST_F(FreePageMapTest, GivenBackPagesGrowTheBitmapInStepsMarkingThePagesPastTheEnd) {
  ASSERT_TRUE(MarkFreePage(&map_, format::kJet4, 7, 550));
  EXPECT_TRUE(Free(7));
  EXPECT_FALSE(Free(6));
  // Page 600 is past the 512 pages 64 bytes cover: 32 bytes more, and the
  // pages from the file's end (550) to theirs are free too.
  ASSERT_TRUE(MarkFreePage(&map_, format::kJet4, 600, 550));
  EXPECT_TRUE(Free(600));
  EXPECT_TRUE(Free(550));
  EXPECT_TRUE(Free(767));
  EXPECT_FALSE(Free(549));
  EXPECT_FALSE(Free(768));
  EXPECT_TRUE(Free(7));  // the bits before stay
  EXPECT_TRUE(Free(300));
  // A bitmap page 1 cannot hold: the page stays unused, the map as it was.
  const std::vector<uint8_t> before = map_;
  EXPECT_FALSE(MarkFreePage(&map_, format::kJet4, 100000, 550));
  EXPECT_EQ(map_, before);
}

}  // namespace
}  // namespace jet
