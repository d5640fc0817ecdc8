// The address pickers: each list holds exactly the rows its filter admits,
// in table order, and Enter walks the address to the OK button.
#include <cstdlib>

#include "desk/text.h"
#include "review/support.h"

namespace review_test {
namespace {

class PickersTest : public VillageTest {
 protected:
  // Field `name` of the rows of setting.mdb's `table` whose row passes keep.
  template <typename Keep>
  std::vector<std::string> Expected(const std::string& table, int name, Keep keep) {
    std::vector<std::string> out;
    for (const auto& row : Export(folder_.path() / "setting.mdb", table)) {
      if (keep(row) && row.size() > static_cast<size_t>(name) && row[name]) {
        out.push_back(*row[name]);
      }
    }
    return out;
  }
  static std::string Upper(const Cell& c) { return c ? desk::UpperCase(*c) : "\x01"; }
  void SetUp() override {
    VillageTest::SetUp();
    if (IsSkipped()) return;
    if (!HaveMdbTools()) GTEST_SKIP() << "mdb-export not installed";
  }
};

TEST_F(PickersTest, ChoosingTheThirdProvinceListsItsRegenciesInTableOrder) {
  SKIP_UNLESS_ENGINE_READS();
  auto& f = Open();
  Choose(f.t_prop7, 2);
  EXPECT_EQ(f.t_prop7->ListIndex(), 2);
  std::vector<std::string> expected = Expected(
      "Kabupaten", 2, [](const auto& row) { return row[1] && std::atoi(row[1]->c_str()) == 3; });
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(Items(f.t_kab7), expected);
  EXPECT_EQ(f.t_kab7->Text(), "");  // nothing chosen for the operator
}

TEST_F(PickersTest, TypingAProvinceComparesWithNoChoice) {
  SKIP_UNLESS_ENGINE_READS();
  auto& f = Open();
  Choose(f.t_prop7, 2);
  Type(f.t_prop7, "X");  // typed, not chosen: position -1, so number 0
  EXPECT_EQ(f.t_prop7->ListIndex(), -1);
  EXPECT_EQ(f.t_prop7->Text(), std::string("SUMATERA BARATX"));
  std::vector<std::string> expected = Expected(
      "Kabupaten", 2, [](const auto& row) { return !row[1] || std::atoi(row[1]->c_str()) == 0; });
  EXPECT_EQ(Items(f.t_kab7), expected);
}

TEST_F(PickersTest, ChoosingARegencyListsDistrictsByPrefixButTypingListsThemAll) {
  SKIP_UNLESS_ENGINE_READS();
  auto& f = Open();
  Choose(f.t_prop7, 0);
  Choose(f.t_kab7, "KABUPATEN SIMEULUE");
  std::vector<std::string> by_prefix = Expected("Kecamatan", 1, [](const auto& row) {
    return row[0] && row[0]->starts_with("KABUPATEN SIMEULUE");
  });
  EXPECT_EQ(by_prefix.size(), 10);  // "KABUPATEN SIMEULUE" and "KABUPATEN SIMEULUE 1101"
  EXPECT_EQ(Items(f.t_kec7), by_prefix);

  Type(f.t_kab7, "K");
  std::vector<std::string> all = Expected("Kecamatan", 1, [](const auto&) { return true; });
  EXPECT_EQ(all.size(), 6188);
  EXPECT_EQ(Items(f.t_kec7), all);
}

TEST_F(PickersTest, EnterOnATypedRegencyThatMatchesAnItemIsNoChoice) {
  SKIP_UNLESS_ENGINE_READS();
  auto& f = Open();
  Choose(f.t_prop7, 0);
  f.t_kab7->SetFocus();
  Type(f.t_kab7, "KABUPATEN SIMEULUE");
  Enter(f.t_kab7);
  EXPECT_EQ(f.t_kec7->ListCount(), 6188);  // every district: Change ran, Click did not
  EXPECT_EQ(f.t_kab7->Text(), "KABUPATEN SIMEULUE");
  EXPECT_EQ(Focused(), f.t_kec7->name());
}

TEST_F(PickersTest, VillagesAndHamletsFollowTheTypedNameWhateverItsCase) {
  SKIP_UNLESS_ENGINE_READS();
  auto& f = Open();
  Type(f.t_kec7, "teupah selatan");
  std::vector<std::string> villages =
      Expected("Desa", 1, [](const auto& row) { return Upper(row[2]) == "TEUPAH SELATAN"; });
  EXPECT_EQ(villages.size(), 17);
  EXPECT_EQ(Items(f.t_desa7), villages);

  Type(f.t_desa7, "Tlogolele");
  std::vector<std::string> hamlets =
      Expected("Dukuh", 1, [](const auto& row) { return Upper(row[2]) == "TLOGOLELE"; });
  EXPECT_GE(hamlets.size(), 4u);
  EXPECT_EQ(Items(f.t_dukuh7), hamlets);

  // Choosing a district from the list does the same as typing it (a typed
  // regency lists every district).
  Type(f.t_kab7, "K");
  Choose(f.t_kec7, 0);
  std::string chosen = f.t_kec7->Text();
  EXPECT_EQ(Items(f.t_desa7), Expected("Desa", 1, [&](const auto& row) {
              return Upper(row[2]) == desk::UpperCase(chosen);
            }));
}

TEST_F(PickersTest, ALevelRefillsOnlyTheListBelowIt) {
  SKIP_UNLESS_ENGINE_READS();
  auto& f = Open();
  Choose(f.t_prop7, 0);
  Choose(f.t_kab7, "KABUPATEN SIMEULUE");
  Choose(f.t_kec7, "TEUPAH SELATAN");
  Choose(f.t_desa7, 0);
  const std::string district = f.t_kec7->Text();
  const std::string village = f.t_desa7->Text();
  const std::vector<std::string> districts = Items(f.t_kec7);
  const std::vector<std::string> villages = Items(f.t_desa7);
  const std::vector<std::string> hamlets = Items(f.t_dukuh7);

  Choose(f.t_prop7, 3);  // another province
  EXPECT_EQ(f.t_kab7->Text(), "");
  EXPECT_EQ(f.t_kec7->Text(), district);
  EXPECT_EQ(f.t_desa7->Text(), village);
  EXPECT_EQ(Items(f.t_kec7), districts);
  EXPECT_EQ(Items(f.t_desa7), villages);
  EXPECT_EQ(Items(f.t_dukuh7), hamlets);
  EXPECT_TRUE(desk_.messages().empty());
}

TEST_F(PickersTest, UnreadableListSourcesLeaveEmptyListsTellOnceAndKeepTheProgramRunning) {
  // The list sources name setting.mdb bare: from a current directory without
  // it they have nothing to walk.
  nuvadri_test::TempFolder elsewhere;
  fs::current_path(elsewhere.path());
  auto& f = Open();
  Type(f.t_kab7, "K");
  Type(f.t_kec7, "SELO");
  Type(f.t_desa7, "TLOGOLELE");
  Type(f.t_kec7, "X");
  EXPECT_EQ(f.t_kec7->ListCount(), 0);
  EXPECT_EQ(f.t_desa7->ListCount(), 0);
  EXPECT_EQ(f.t_dukuh7->ListCount(), 0);
  EXPECT_TRUE(desk_.run_time_errors().empty());
  EXPECT_FALSE(desk_.ended());
  // Told once per source that cannot be read.
  ASSERT_EQ(desk_.messages().size(), 3u);
  EXPECT_NE(desk_.messages()[0].text.find("Kecamatan"), std::string::npos);
  EXPECT_NE(desk_.messages()[1].text.find("Desa"), std::string::npos);
  EXPECT_NE(desk_.messages()[2].text.find("Dukuh"), std::string::npos);
  fs::current_path(folder_.path());
}

TEST_F(PickersTest, TheWheelChangesNoPickerWithoutTheFocus) {
  SKIP_UNLESS_ENGINE_READS();
  auto& f = Open();
  f.t_rt7->SetFocus();
  Operator().Scroll("t_prop7", 2);
  EXPECT_EQ(f.t_prop7->ListIndex(), -1);
  EXPECT_EQ(f.t_prop7->Text(), "");
  EXPECT_EQ(f.t_kab7->ListCount(), 0) << "no regency list for a province nobody chose";

  // A complete address: the wheel over its village changes nothing.
  Choose(f.t_prop7, 0);
  Type(f.t_kec7, "teupah selatan");
  ASSERT_GT(f.t_desa7->ListCount(), 1);
  Choose(f.t_desa7, 0);
  const std::string village = f.t_desa7->Text();
  const std::vector<std::string> hamlets = Items(f.t_dukuh7);
  f.t_rt7->SetFocus();
  for (const desk::ComboBox* box : {f.t_desa7, f.ket_desa7}) {
    const std::string before = box->Text();
    Operator().Scroll(box->name(), 1);
    EXPECT_EQ(box->Text(), before) << box->name();
  }
  EXPECT_EQ(f.t_desa7->Text(), village);
  EXPECT_EQ(Items(f.t_dukuh7), hamlets);

  // In the box the operator is in, the wheel is a choice.
  f.t_prop7->SetFocus();
  Operator().Scroll("t_prop7", 1);
  EXPECT_EQ(f.t_prop7->ListIndex(), 1);
}

class EnterChainTest : public VillageTest {};

TEST_F(EnterChainTest, TenEnterPressesFromTheCountryReachTheOkButton) {
  auto& f = Open();
  f.t_neg7->SetFocus();
  const std::vector<const desk::Control*> chain = {f.t_prop7,  f.t_kab7,  f.t_kec7, f.t_desa7,
                                                   f.t_dukuh7, f.t_rt7,   f.t_rw7,  f.t_al7,
                                                   f.t_pos7an, f.Command3};
  for (const desk::Control* next : chain) {
    Operator().Press(desk::kKeyEnter);
    EXPECT_EQ(Focused(), next->name());
  }
  EXPECT_EQ(f.t_al7->Text(), "");  // the street box stays one line
  EXPECT_EQ(f.t_neg7->Text(), "Indonesia");
}

TEST_F(EnterChainTest, EnterOnTheOkButtonPressesIt) {
  SKIP_UNLESS_ENGINE_READS();
  auto& f = Open();
  f.Command3->SetFocus();
  Enter(f.Command3);  // the address is empty, so the commit asks for it
  ASSERT_EQ(desk_.messages().size(), 1u);
  EXPECT_EQ(desk_.messages()[0].text,
            "Propinsi, Kabupaten, Kecamatan dan Desa yang dituju harus diisi dahulu");
}

TEST_F(EnterChainTest, OtherKeysTypeWithoutMovingTheFocus) {
  auto& f = Open();
  f.t_rt7->SetFocus();
  Type(f.t_rt7, "007");
  EXPECT_EQ(Focused(), f.t_rt7->name());
  EXPECT_EQ(f.t_rt7->Text(), "007");
  f.t_al7->SetFocus();
  Type(f.t_al7, "Jl. Merapi 5");
  Enter(f.t_al7);
  EXPECT_EQ(f.t_al7->Text(), "Jl. Merapi 5");
  EXPECT_EQ(Focused(), f.t_pos7an->name());
}

}  // namespace
}  // namespace review_test
