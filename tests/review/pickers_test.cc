// The address pickers: each list holds exactly the rows its filter admits,
// in table order, and Enter walks the address to the OK button.
#include <QWheelEvent>
#include <cstdlib>

#include "review/support.h"

namespace review_test {
namespace {

class PickersTest : public VillageTest {
 protected:
  // Field `name` of the rows of setting.mdb's `table` whose row passes keep.
  template <typename Keep>
  QStringList Expected(const std::string& table, int name, Keep keep) {
    QStringList out;
    for (const auto& row : Export(folder_.path() / "setting.mdb", table)) {
      if (keep(row) && row.size() > static_cast<size_t>(name) && row[name]) {
        out << QString::fromStdString(*row[name]);
      }
    }
    return out;
  }
  static std::string Upper(const Cell& c) {
    return c ? QString::fromStdString(*c).toUpper().toStdString() : "\x01";
  }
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
  EXPECT_EQ(f.t_prop7->currentIndex(), 2);
  QStringList expected = Expected(
      "Kabupaten", 2, [](const auto& row) { return row[1] && std::atoi(row[1]->c_str()) == 3; });
  ASSERT_FALSE(expected.isEmpty());
  EXPECT_EQ(Items(f.t_kab7), expected);
  EXPECT_EQ(f.t_kab7->currentText(), "");  // nothing chosen for the operator
}

TEST_F(PickersTest, TypingAProvinceComparesWithNoChoice) {
  SKIP_UNLESS_ENGINE_READS();
  auto& f = Open();
  Choose(f.t_prop7, 2);
  Type(f.t_prop7, "X");  // typed, not chosen: position -1, so number 0
  EXPECT_EQ(f.t_prop7->currentIndex(), -1);
  EXPECT_EQ(f.t_prop7->currentText(), QString("SUMATERA BARATX"));
  QStringList expected = Expected(
      "Kabupaten", 2, [](const auto& row) { return !row[1] || std::atoi(row[1]->c_str()) == 0; });
  EXPECT_EQ(Items(f.t_kab7), expected);
}

TEST_F(PickersTest, ChoosingARegencyListsDistrictsByPrefixButTypingListsThemAll) {
  SKIP_UNLESS_ENGINE_READS();
  auto& f = Open();
  Choose(f.t_prop7, 0);
  Choose(f.t_kab7, "KABUPATEN SIMEULUE");
  QStringList by_prefix = Expected("Kecamatan", 1, [](const auto& row) {
    return row[0] && row[0]->starts_with("KABUPATEN SIMEULUE");
  });
  EXPECT_EQ(by_prefix.size(), 10);  // "KABUPATEN SIMEULUE" and "KABUPATEN SIMEULUE 1101"
  EXPECT_EQ(Items(f.t_kec7), by_prefix);

  Type(f.t_kab7, "K");
  QStringList all = Expected("Kecamatan", 1, [](const auto&) { return true; });
  EXPECT_EQ(all.size(), 6188);
  EXPECT_EQ(Items(f.t_kec7), all);
}

TEST_F(PickersTest, EnterOnATypedRegencyThatMatchesAnItemIsNoChoice) {
  SKIP_UNLESS_ENGINE_READS();
  auto& f = Open();
  Choose(f.t_prop7, 0);
  f.t_kab7->setFocus();
  Type(f.t_kab7, "KABUPATEN SIMEULUE");
  Enter(f.t_kab7);
  EXPECT_EQ(f.t_kec7->count(), 6188);  // every district: Change ran, Click did not
  EXPECT_EQ(f.t_kab7->currentText(), "KABUPATEN SIMEULUE");
  EXPECT_EQ(f.focusWidget(), f.t_kec7);
}

TEST_F(PickersTest, VillagesAndHamletsFollowTheTypedNameWhateverItsCase) {
  SKIP_UNLESS_ENGINE_READS();
  auto& f = Open();
  Type(f.t_kec7, "teupah selatan");
  QStringList villages =
      Expected("Desa", 1, [](const auto& row) { return Upper(row[2]) == "TEUPAH SELATAN"; });
  EXPECT_EQ(villages.size(), 17);
  EXPECT_EQ(Items(f.t_desa7), villages);

  Type(f.t_desa7, "Tlogolele");
  QStringList hamlets =
      Expected("Dukuh", 1, [](const auto& row) { return Upper(row[2]) == "TLOGOLELE"; });
  EXPECT_GE(hamlets.size(), 4);
  EXPECT_EQ(Items(f.t_dukuh7), hamlets);

  // Choosing a district from the list does the same as typing it.
  Choose(f.t_kec7, 0);
  QString chosen = f.t_kec7->currentText();
  EXPECT_EQ(Items(f.t_desa7), Expected("Desa", 1, [&](const auto& row) {
              return Upper(row[2]) == chosen.toUpper().toStdString();
            }));
}

TEST_F(PickersTest, ALevelRefillsOnlyTheListBelowIt) {
  SKIP_UNLESS_ENGINE_READS();
  auto& f = Open();
  Choose(f.t_prop7, 0);
  Choose(f.t_kab7, "KABUPATEN SIMEULUE");
  Choose(f.t_kec7, "TEUPAH SELATAN");
  Choose(f.t_desa7, 0);
  const QString district = f.t_kec7->currentText();
  const QString village = f.t_desa7->currentText();
  const QStringList districts = Items(f.t_kec7);
  const QStringList villages = Items(f.t_desa7);
  const QStringList hamlets = Items(f.t_dukuh7);

  Choose(f.t_prop7, 3);  // another province
  EXPECT_EQ(f.t_kab7->currentText(), "");
  EXPECT_EQ(f.t_kec7->currentText(), district);
  EXPECT_EQ(f.t_desa7->currentText(), village);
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
  EXPECT_EQ(f.t_kec7->count(), 0);
  EXPECT_EQ(f.t_desa7->count(), 0);
  EXPECT_EQ(f.t_dukuh7->count(), 0);
  EXPECT_TRUE(desk_.run_time_errors().empty());
  EXPECT_FALSE(desk_.ended());
  // Told once per source that cannot be read.
  ASSERT_EQ(desk_.messages().size(), 3u);
  EXPECT_NE(desk_.messages()[0].text.find("Kecamatan"), std::string::npos);
  EXPECT_NE(desk_.messages()[1].text.find("Desa"), std::string::npos);
  EXPECT_NE(desk_.messages()[2].text.find("Dukuh"), std::string::npos);
  fs::current_path(folder_.path());
}

// Turns the mouse wheel over the box w by notches (down when positive). The
// event goes to the box itself: one sent to its text field would not be
// passed on to the box as the mouse's own are.
void Wheel(QWidget* w, int notches) {
  const QPointF at = QPointF(w->rect().center());
  QWheelEvent wheel(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &wheel);
  QApplication::processEvents();
}

TEST_F(PickersTest, TheWheelChangesNoPickerWithoutTheFocus) {
  SKIP_UNLESS_ENGINE_READS();
  auto& f = Open();
  f.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  f.t_rt7->setFocus();
  Wheel(f.t_prop7, 2);
  EXPECT_EQ(f.t_prop7->currentIndex(), -1);
  EXPECT_EQ(f.t_prop7->currentText(), "");
  EXPECT_EQ(f.t_kab7->count(), 0) << "no regency list for a province nobody chose";

  // A complete address: the wheel over its village changes nothing.
  Choose(f.t_prop7, 0);
  Type(f.t_kec7, "teupah selatan");
  ASSERT_GT(f.t_desa7->count(), 1);
  Choose(f.t_desa7, 0);
  const QString village = f.t_desa7->currentText();
  const QStringList hamlets = Items(f.t_dukuh7);
  f.t_rt7->setFocus();
  for (QComboBox* box : {f.t_desa7, f.ket_desa7}) {
    const QString before = box->currentText();
    Wheel(box, 1);
    EXPECT_EQ(box->currentText(), before) << box->objectName().toStdString();
  }
  EXPECT_EQ(f.t_desa7->currentText(), village);
  EXPECT_EQ(Items(f.t_dukuh7), hamlets);

  // In the box the operator is in, the wheel is a choice.
  f.t_prop7->setFocus();
  Wheel(f.t_prop7, 1);
  EXPECT_EQ(f.t_prop7->currentIndex(), 1);
}

class EnterChainTest : public VillageTest {};

TEST_F(EnterChainTest, TenEnterPressesFromTheCountryReachTheOkButton) {
  auto& f = Open();
  f.activateWindow();
  f.t_neg7->setFocus();
  const std::vector<QWidget*> chain = {f.t_prop7, f.t_kab7, f.t_kec7, f.t_desa7,  f.t_dukuh7,
                                       f.t_rt7,   f.t_rw7,  f.t_al7,  f.t_pos7an, f.Command3};
  for (QWidget* next : chain) {
    Enter(f.focusWidget());
    EXPECT_EQ(f.focusWidget(), next) << next->objectName().toStdString();
  }
  EXPECT_EQ(f.t_al7->toPlainText(), "");  // the street box stays one line
  EXPECT_EQ(f.t_neg7->text(), "Indonesia");
}

TEST_F(EnterChainTest, EnterOnTheOkButtonPressesIt) {
  SKIP_UNLESS_ENGINE_READS();
  auto& f = Open();
  f.Command3->setFocus();
  Enter(f.Command3);  // the address is empty, so the commit asks for it
  ASSERT_EQ(desk_.messages().size(), 1u);
  EXPECT_EQ(desk_.messages()[0].text,
            "Propinsi, Kabupaten, Kecamatan dan Desa yang dituju harus diisi dahulu");
}

TEST_F(EnterChainTest, OtherKeysTypeWithoutMovingTheFocus) {
  auto& f = Open();
  f.t_rt7->setFocus();
  Type(f.t_rt7, "007");
  EXPECT_EQ(f.focusWidget(), f.t_rt7);
  EXPECT_EQ(f.t_rt7->text(), "007");
  f.t_al7->setFocus();
  Type(f.t_al7, "Jl. Merapi 5");
  Enter(f.t_al7);
  EXPECT_EQ(f.t_al7->toPlainText(), "Jl. Merapi 5");
  EXPECT_EQ(f.focusWidget(), f.t_pos7an);
}

}  // namespace
}  // namespace review_test
