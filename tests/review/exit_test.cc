// Closing the review window: the warning while records are pending, and the
// hand-over to the updater once none is left.
#include "review/support.h"

namespace review_test {
namespace {

// Critical warning with OK and Cancel, shown on closing while records are pending; the tests
// compare the whole message, including its title, icon and buttons.
const desk::Message kWarning{
    "Data yang tidak dirubah bisa mempengaruhi pada lapor bulan, sebaiknya rubah semua dahulu",
    "Peringatan", desk::Icon::kCritical, desk::Buttons::kOkCancel};

class ExitTest : public VillageTest {};

TEST_F(ExitTest, CancelOnTheWarningKeepsTheRecordAndTheCounter) {
  SKIP_UNLESS_ENGINE_READS();
  PutUpdater();
  auto& f = Open();
  // The answer is queued before CloseBox, so the warning box returns Cancel.
  desk_.AnswerNext(desk::Button::kCancel);
  Operator().CloseBox();
  ASSERT_EQ(desk_.messages().size(), 1u);
  EXPECT_EQ(desk_.messages()[0], kWarning);
  EXPECT_TRUE(Visible());
  EXPECT_EQ(f.no->Caption(), "40");
  EXPECT_EQ(f.txt_Induk->Text(), "100044");
  EXPECT_FALSE(desk_.ended());
  EXPECT_TRUE(desk_.started().empty());
}

// OK ends the program, but the updater is not started while records are still pending.
TEST_F(ExitTest, OkOnTheWarningEndsWithoutStartingTheUpdater) {
  SKIP_UNLESS_ENGINE_READS();
  PutUpdater();
  Open();
  desk_.AnswerNext(desk::Button::kOk);
  Operator().CloseBox();
  EXPECT_EQ(desk_.messages(), std::vector<desk::Message>{kWarning});
  EXPECT_TRUE(desk_.ended());
  EXPECT_TRUE(desk_.started().empty());
  EXPECT_FALSE(Visible());
}

TEST_F(ExitTest, AfterTheLastCommitTheUpdaterStartsAndTheProgramEnds) {
  SKIP_UNLESS_ENGINE_WRITES();
  PutUpdater();
  auto& f = Open();
  Type(f.t_prop7, "JAWA TIMUR");
  Type(f.t_kab7, "KOTA MALANG");
  Type(f.t_kec7, "KLOJEN");
  Type(f.t_desa7, "KAUMAN");
  int commits = 0;
  // The limit of 45 stops the loop if the form never closes; exactly 40 presses are expected
  // because the counter starts at 40.
  while (Visible() && commits < 45) {
    Press(f.Command3);
    ++commits;
  }
  EXPECT_EQ(commits, 40);
  EXPECT_EQ(f.no->Caption(), "0");
  EXPECT_TRUE(desk_.messages().empty());  // no warning, no district message
  EXPECT_EQ(desk_.started(), std::vector<std::string>{UpdaterPath()});
  EXPECT_TRUE(desk_.ended());
  // The mover table is counted only when mdb-export is available.
  if (HaveMdbTools()) {
    EXPECT_EQ(Export(folder_.path() / "Pendpid.mdb", "Pendatang").size(), 40u);
  }
}

// With the desk's today changed, Open alone ends the program without a message, and nothing is
// started because no updater was placed.
TEST_F(ExitTest, WithoutTheUpdaterTheProgramEndsSilently) {
  SKIP_UNLESS_ENGINE_READS();
  desk_.set_today({2027, 1, 10});
  Open();
  EXPECT_FALSE(Visible());
  EXPECT_TRUE(desk_.messages().empty());
  EXPECT_TRUE(desk_.started().empty());
  EXPECT_TRUE(desk_.ended());
}

TEST_F(ExitTest, AnUpdaterThatWillNotStartIsReportedAndTheProgramStillEnds) {
  SKIP_UNLESS_ENGINE_READS();
  PutUpdater();
  // The start attempt is still recorded, the failure message names Morunda.dll, and the program
  // ends anyway.
  desk_.set_start_succeeds(false);
  desk_.set_today({2027, 1, 10});
  Open();
  EXPECT_EQ(desk_.started(), std::vector<std::string>{UpdaterPath()});
  ASSERT_EQ(desk_.messages().size(), 1u);
  EXPECT_NE(desk_.messages()[0].text.find("Morunda.dll"), std::string::npos);
  EXPECT_TRUE(desk_.ended());
}

// A caption that is not a number is treated as zero, so closing starts the updater without the
// warning.
TEST_F(ExitTest, ACounterThatIsNoNumberCountsAsNothingLeft) {
  PutUpdater();
  auto& f = Open();
  f.no->SetCaption("abc");
  Operator().CloseBox();
  EXPECT_TRUE(desk_.ended());
  EXPECT_EQ(desk_.started(), std::vector<std::string>{UpdaterPath()});
  for (const auto& m : desk_.messages()) EXPECT_NE(m, kWarning);
}

}  // namespace
}  // namespace review_test
