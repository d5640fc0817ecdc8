#include "desk/scripted_desk.h"

#include <gtest/gtest.h>

#include "desk/temp_folder.h"

namespace desk {
namespace {

using nuvadri_test::TempFolder;
using nuvadri_test::WriteFile;

class ScriptedDeskMessages : public ::testing::Test {
 protected:
  ScriptedDesk desk_{"Bintora"};
};

TEST_F(ScriptedDeskMessages, RecordsTheBoxWithTheProgramTitleWhenItNamesNone) {
  desk_.MessageBox(
      {.text = "Data yang tidak dirubah", .icon = Icon::kCritical, .buttons = Buttons::kOkCancel});
  desk_.MessageBox({.text = "Selesai", .title = "Pemberitahuan"});
  ASSERT_EQ(desk_.messages().size(), 2u);
  EXPECT_EQ(desk_.messages()[0],
            (Message{"Data yang tidak dirubah", "Bintora", Icon::kCritical, Buttons::kOkCancel}));
  EXPECT_EQ(desk_.messages()[1].title, "Pemberitahuan");
}

TEST_F(ScriptedDeskMessages, AnswersTheScriptInTurnThenTheFirstButton) {
  desk_.AnswerNext(Button::kCancel);
  desk_.AnswerNext(Button::kNo);
  EXPECT_EQ(desk_.MessageBox({.buttons = Buttons::kOkCancel}), Button::kCancel);
  EXPECT_EQ(desk_.MessageBox({.buttons = Buttons::kYesNo}), Button::kNo);
  EXPECT_EQ(desk_.MessageBox({.buttons = Buttons::kOkCancel}), Button::kOk);
  EXPECT_EQ(desk_.MessageBox({.buttons = Buttons::kYesNoCancel}), Button::kYes);
  EXPECT_EQ(desk_.MessageBox({.buttons = Buttons::kRetryCancel}), Button::kRetry);
}

TEST_F(ScriptedDeskMessages, LetsTheTestLookWhileTheBoxIsUp) {
  int seen_before_answer = -1;
  desk_.set_on_message([&](const Message& m) {
    EXPECT_EQ(m.title, "Bintora");
    seen_before_answer = static_cast<int>(desk_.messages().size());
  });
  desk_.MessageBox({.text = "x"});
  EXPECT_EQ(seen_before_answer, 1);
}

TEST_F(ScriptedDeskMessages, RecordsRunTimeErrorsApartFromMessages) {
  desk_.RunTimeError(3078, "The Microsoft Jet database engine cannot find the input table.");
  EXPECT_TRUE(desk_.messages().empty());
  ASSERT_EQ(desk_.run_time_errors().size(), 1u);
  EXPECT_EQ(desk_.run_time_errors()[0].number, 3078);
}

class ScriptedDeskPrograms : public ::testing::Test {
 protected:
  ScriptedDesk desk_{"Sulvaro"};
  TempFolder folder_;
};

TEST_F(ScriptedDeskPrograms, RecordsAStartAndAnswersWhetherTheFileWasThere) {
  WriteFile(folder_ / "Pelindra.exe", "program");
  EXPECT_TRUE(desk_.StartProgram(folder_ / "Pelindra.exe"));
  EXPECT_FALSE(desk_.StartProgram(folder_ / "Morunda.dll"));
  EXPECT_EQ(desk_.started(),
            (std::vector<std::string>{folder_ / "Pelindra.exe", folder_ / "Morunda.dll"}));
}

TEST_F(ScriptedDeskPrograms, CanBeToldThatStartingFails) {
  WriteFile(folder_ / "Pelindra.exe", "program");
  desk_.set_start_succeeds(false);
  EXPECT_FALSE(desk_.StartProgram(folder_ / "Pelindra.exe"));
  EXPECT_EQ(desk_.started().size(), 1u);
}

TEST_F(ScriptedDeskPrograms, CountsEachEnd) {
  EXPECT_FALSE(desk_.ended());
  desk_.EndProgram();
  EXPECT_TRUE(desk_.ended());
  desk_.EndProgram();
  EXPECT_EQ(desk_.end_count(), 2);
}

TEST_F(ScriptedDeskPrograms, RecordsOnlyDeletionsThatHappened) {
  WriteFile(folder_ / "Tovalek.exe", "program");
  EXPECT_TRUE(desk_.DeleteFile(folder_ / "Tovalek.exe"));
  EXPECT_FALSE(desk_.DeleteFile(folder_ / "Tovalek.exe"));
  EXPECT_FALSE(desk_.FileExists(folder_ / "Tovalek.exe"));
  EXPECT_EQ(desk_.deleted(), (std::vector<std::string>{folder_ / "Tovalek.exe"}));
}

TEST_F(ScriptedDeskPrograms, RecordsOnlyCopiesThatHappened) {
  WriteFile(folder_ / "Gromvale.dll", "backup");
  EXPECT_FALSE(desk_.CopyFile(folder_ / "missing.dll", folder_ / "Pendpid.mdb"));
  EXPECT_TRUE(desk_.CopyFile(folder_ / "Gromvale.dll", folder_ / "Pendpid.mdb"));
  EXPECT_EQ(desk_.copied(),
            (std::vector<ScriptedDesk::Copy>{{folder_ / "Gromvale.dll", folder_ / "Pendpid.mdb"}}));
  EXPECT_EQ(nuvadri_test::ReadFile(folder_.path() / "Pendpid.mdb"), "backup");
}

#ifndef _WIN32
TEST_F(ScriptedDeskPrograms, FindsSystemPathsBelowItsDriveCRoot) {
  desk_.set_system_root(folder_.str());
  EXPECT_EQ(desk_.SystemPath("C:\\WINDOWS\\win.ini"), folder_ / "WINDOWS/win.ini");
}
#endif

}  // namespace
}  // namespace desk
