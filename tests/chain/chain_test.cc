// The whole upgrade chain in one process, as an operator goes through it:
// every newcomer of the month reviewed in the real review window (addresses
// typed or chosen from the lists, every move class), the hand-over to the
// updater, the terminology saved with "Simpan", the refresh of the settings
// and the hand-over to Pelindra.exe. Every file is then read back with our
// engine and with an independent reader (mdb-export).
//
// It runs on the generated sample village (small and quick) and on a copy
// of the village fixture (40 newcomers, ~88,000 reference rows refreshed;
// slow, registered apart in CMake with a long time limit).

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/shared.h"
#include "desk/files.h"
#include "desk/qt/qt_window.h"
#include "desk/scripted_desk.h"
#include "desk/temp_folder.h"
#include "jet/database.h"
#include "review/frm_cekrecdatpin.h"
#include "review/support.h"
#include "sample/village.h"
#include "stores/files.h"
#include "stores/tables.h"
#include "updater/frm_ubahistilah.h"

namespace {

namespace fs = std::filesystem;
using review_test::Cell;
using review_test::Export;
using review_test::Table;

// A new address as the operator enters it, and the class it must get.
struct Address {
  QString country, province, regency, district, village, hamlet;
  const char* code;
  // Chosen from the cascading lists with the mouse; else typed.
  bool choose = false;
};

// One reviewed newcomer: who was on screen and what was entered.
struct Reviewed {
  std::string induk, ktp, nama;
  Address to;
  QString rt, rw, street, postcode;
};

// Every row of a table as our engine reads it: text as the data-access
// interface converts it, nullopt for Null.
Table ReadAll(const fs::path& file, const std::string& table) {
  Table rows;
  auto db = jet::Database::Open(file.string(), jet::OpenMode::kReadOnly);
  EXPECT_TRUE(db.ok()) << file << ": " << db.status().ToString();
  if (!db.ok()) return rows;
  auto rs = db->OpenTable(table);
  EXPECT_TRUE(rs.ok()) << file << " " << table;
  if (!rs.ok()) return rows;
  for (; !rs->at_end(); rs->MoveNext()) {
    std::vector<Cell> row;
    for (int i = 0; i < rs->field_count(); ++i) {
      auto v = rs->Field(i);
      row.push_back(v.ok() && !v->is_null() ? Cell(v->ToText()) : std::nullopt);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string Show(const std::vector<Cell>& row) {
  std::string out;
  for (const auto& c : row) out += (c ? "\"" + *c + "\"" : "Null") + ",";
  return out;
}

// The two tables are equal; else the row count and the first row that differs.
void ExpectSameRows(const Table& a, const Table& b, const std::string& what) {
  if (a == b) return;
  ADD_FAILURE() << what << ": " << a.size() << " and " << b.size() << " rows";
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (a[i] != b[i]) {
      ADD_FAILURE() << what << ": row " << i << " differs:\n  " << Show(a[i]) << "\n  "
                    << Show(b[i]);
      return;
    }
  }
}

// The first n columns of every row.
Table Leading(Table rows, size_t n) {
  for (auto& r : rows) r.resize(n);
  return rows;
}

class ChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!nuvadri_test::HaveMdbTools()) GTEST_SKIP() << "mdb-export not installed";
    cwd_ = fs::current_path();
  }
  void TearDown() override {
    dialog_.reset();
    form_.reset();
    if (!cwd_.empty()) fs::current_path(cwd_);
  }

  fs::path File(const char* name) const { return folder_.path() / name; }

  // The update's other files: the two programs (stand-ins; the chain runs
  // in this process) and the main application.
  void PutPrograms() {
    for (const char* name : {"Tovalek.exe", "Morunda.dll", "Pelindra.exe"}) {
      nuvadri_test::WriteFile(File(name), "#!/bin/sh\n");
    }
  }

  // ---- The review program, driven as the operator drives it.

  // The review window's widget, and its control named name.
  QWidget* ReviewWindow() { return desk::WidgetOf(form_->window().peer()); }
  template <typename T>
  T* W(const char* name) {
    return ReviewWindow()->findChild<T*>(name, Qt::FindDirectChildrenOnly);
  }

  // Types text into a box (into a list box's edit line).
  static void Type(QWidget* box, const QString& text) { QTest::keyClicks(box, text); }
  // Chooses the item from a list box's drop-down with the mouse.
  static void Choose(QComboBox* box, const QString& item) {
    const int row = box->findText(item, Qt::MatchFixedString);
    ASSERT_GE(row, 0) << box->objectName().toStdString() << " lacks " << item.toStdString();
    box->showPopup();
    QApplication::processEvents();
    auto* view = box->view();
    const QModelIndex index = view->model()->index(row, 0);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    QApplication::processEvents();
    if (view->isVisible()) box->hidePopup();
  }

  void Enter(const Reviewed& r) {
    W<QLineEdit>("t_neg7")->clear();
    Type(W<QLineEdit>("t_neg7"), r.to.country);
    const std::pair<QComboBox*, QString> levels[] = {{W<QComboBox>("t_prop7"), r.to.province},
                                                     {W<QComboBox>("t_kab7"), r.to.regency},
                                                     {W<QComboBox>("t_kec7"), r.to.district},
                                                     {W<QComboBox>("t_desa7"), r.to.village},
                                                     {W<QComboBox>("t_dukuh7"), r.to.hamlet}};
    for (const auto& [box, text] : levels) {
      box->lineEdit()->clear();
      if (text.isEmpty()) continue;
      if (r.to.choose) {
        Choose(box, text);
      } else {
        Type(box, text);
      }
    }
    W<QLineEdit>("t_rt7")->setText(r.rt);
    W<QLineEdit>("t_rw7")->setText(r.rw);
    W<QTextEdit>("t_al7")->setPlainText(r.street);
    W<QLineEdit>("t_pos7an")->setText(r.postcode);
  }

  // Opens the review window on the folder and reviews every pending record,
  // taking the addresses in turn. Returns what was reviewed, in order.
  std::vector<Reviewed> Review(const desk::Date& today, const std::vector<Address>& addresses,
                               int pending) {
    std::vector<Reviewed> done;
    desk_.set_program_folder(folder_.str());
    desk_.set_today(today);
    desk_.set_system_root(drive_c_.str());
    fs::current_path(folder_.path());  // the list sources open setting.mdb bare
    form_ = std::make_unique<review::frm_Cekrecdatpin>(desk_, qt_);
    desk::WidgetOf(form_->window().peer())->show();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(W<QLabel>("no")->text(), QString::number(pending));
    for (int i = 0; i < pending && ReviewWindow()->isVisible(); ++i) {
      Reviewed r{W<QLineEdit>("txt_Induk")->text().toStdString(),
                 W<QLineEdit>("txt_KTP")->text().toStdString(),
                 W<QLineEdit>("txt_nama")->text().toStdString(),
                 addresses[i % addresses.size()],
                 QString("%1").arg(1 + i % 9, 3, 10, QChar('0')),
                 QString("%1").arg(1 + i % 4, 3, 10, QChar('0')),
                 QString("Jl. Mawar %1").arg(i + 1),
                 QString::number(57300 + i)};
      EXPECT_FALSE(r.induk.empty());
      Enter(r);
      if (HasFatalFailure()) return done;
      QTest::mouseClick(W<QPushButton>("Command3"), Qt::LeftButton);
      QApplication::processEvents();
      done.push_back(r);
      if (i + 1 < pending) {
        EXPECT_EQ(W<QLabel>("no")->text(), QString::number(pending - i - 1)) << "after " << r.induk;
      }
    }
    EXPECT_FALSE(ReviewWindow()->isVisible()) << "the window unloads after the last record";
    EXPECT_EQ(W<QLabel>("no")->text(), "0");
    return done;
  }

  // ---- The updater, as the review program's hand-over starts it.

  // Shows the terminology dialog, changes one word, saves with "Simpan" and
  // lets the update run to its end.
  void Update(const QString& province_word) {
    updater_desk_.set_program_folder(folder_.str());
    dialog_ = std::make_unique<updater::frm_UbahIstilah>(updater_desk_, qt_);
    QWidget* dialog = desk::WidgetOf(dialog_->window().peer());
    dialog->show();
    dialog->activateWindow();  // its activation loads it
    ASSERT_TRUE(QTest::qWaitFor([dialog] { return dialog->isActiveWindow(); }, 5000));
    auto* tiprop = dialog->findChild<QLineEdit*>("tiprop");
    ASSERT_NE(tiprop, nullptr);
    ASSERT_EQ(tiprop->text(), "Propinsi") << "the dialog shows the stored word";
    tiprop->selectAll();
    Type(tiprop, province_word);
    QTest::mouseClick(dialog->findChild<QPushButton*>("Command1"), Qt::LeftButton);
    // The progress window's activation runs the whole update.
    ASSERT_TRUE(QTest::qWaitFor([this] { return updater_desk_.ended(); }, 2 * 3600 * 1000))
        << "the update run did not end";
  }

  // ---- Checks

  // The population: every reviewed register number carries its code, no
  // record of the month waits any longer, and nothing else changed.
  void CheckPopulation(const Table& before, const std::vector<Reviewed>& reviewed) {
    std::map<std::string, std::string> codes;
    for (const auto& r : reviewed) codes[r.induk] = r.to.code;
    Table want = before;
    for (auto& row : want) {
      if (auto it = codes.find(row[1].value_or("")); it != codes.end()) row[64] = it->second;
    }
    const Table after = Export(File("Penduduk.mdb"), "Pendatang");
    // Row by row (field 0 numbers them), so a row the reader misses is named.
    std::map<std::string, const std::vector<Cell>*> by_number;
    for (const auto& row : want) by_number[row[0].value_or("")] = &row;
    for (const auto& row : after) {
      auto it = by_number.find(row[0].value_or(""));
      ASSERT_NE(it, by_number.end()) << "a row that was not there: " << row[0].value_or("");
      EXPECT_TRUE(row == *it->second) << "row " << it->first << " (only field 64 may change)";
      by_number.erase(it);
    }
    for (const auto& [number, row] : by_number) {
      ADD_FAILURE() << "mdb-export no longer shows row " << number << " (register "
                    << (*row)[1].value_or("") << ")";
    }

    // Our engine agrees on every row's register number and code.
    auto codes_by_number = [](const Table& t) {
      std::map<std::string, std::pair<Cell, Cell>> m;
      for (const auto& row : t) m[row[0].value_or("")] = {row[1], row[64]};
      return m;
    };
    const Table ours = ReadAll(File("Penduduk.mdb"), "Pendatang");
    EXPECT_EQ(ours.size(), before.size());
    EXPECT_TRUE(codes_by_number(ours) == codes_by_number(want)) << "our engine reads otherwise";
  }

  // The movers: one record per reviewed newcomer, in review order, with the
  // new address as entered (empty fields stay unset).
  void CheckMovers(const std::vector<Reviewed>& reviewed) {
    auto cell = [](const QString& s) { return s.isEmpty() ? Cell() : Cell(s.toStdString()); };
    for (const Table& movers :
         {Export(File("Pendpid.mdb"), "Pendatang"), ReadAll(File("Pendpid.mdb"), "Pendatang")}) {
      ASSERT_EQ(movers.size(), reviewed.size());
      for (size_t i = 0; i < movers.size(); ++i) {
        const auto& m = movers[i];
        const auto& r = reviewed[i];
        ASSERT_EQ(m.size(), 70u);
        EXPECT_EQ(m[0], r.induk);
        EXPECT_EQ(m[1], r.induk);
        EXPECT_EQ(m[2], cell(QString::fromStdString(r.ktp)));
        EXPECT_EQ(m[5], r.nama);
        EXPECT_EQ(m[16], cell(r.street));
        EXPECT_EQ(m[17], cell(r.rt));
        EXPECT_EQ(m[18], cell(r.rw));
        EXPECT_EQ(m[19], cell(r.to.hamlet));
        EXPECT_EQ(m[20], cell(r.to.village));
        EXPECT_EQ(m[21], cell(r.to.district));
        EXPECT_EQ(m[22], cell(r.to.regency));
        EXPECT_EQ(m[23], cell(r.to.province));
        EXPECT_EQ(m[24], cell(r.postcode));
        EXPECT_EQ(m[35], cell(r.to.country));
        EXPECT_EQ(m[64], r.to.code) << r.induk;
      }
    }
  }

  // The terminology record holds the changed word and the others as before.
  void CheckTerminology(const Table& before, const QString& province_word) {
    Table want = before;
    ASSERT_EQ(want.size(), 1u);
    want[0][10] = province_word.toStdString();
    EXPECT_EQ(Export(File("Kanterul.dll"), "IsdlmDesa"), want);
    EXPECT_EQ(ReadAll(File("Kanterul.dll"), "IsdlmDesa"), want);
  }

  // The six reference tables hold the source's leading columns in source
  // order (less the rows a unique key refuses), both readers agree, and the
  // tables the refresh does not touch are as they were.
  void CheckRefresh(const std::map<std::string, Table>& untouched) {
    for (const auto& t : stores::kRefreshTables) {
      const std::string table(t.table);
      const fs::path target =
          File(t.target == stores::Target::kSettatikDb ? "settatik.mdb" : "setting.mdb");
      Table want = Leading(Export(File("Sarokim.dll"), table), t.copied);
      if (table == "Desa") {  // KodeDesa is the target's primary key
        std::set<std::string> codes;
        Table kept;
        for (auto& r : want) {
          if (codes.insert(r[0].value_or("")).second) kept.push_back(r);
        }
        want = kept;
      }
      const Table got = Export(target, table);
      ExpectSameRows(Leading(got, t.copied), want, table + " (target, source)");
      ExpectSameRows(ReadAll(target, table), got, table + " (our engine, mdb-export)");
    }
    for (const auto& [table, rows] : untouched) {
      EXPECT_EQ(Export(File("setting.mdb"), table), rows) << table;
    }
  }

  std::map<std::string, Table> Untouched() {
    std::map<std::string, Table> t;
    for (const char* table : {"Setingan", "Dukuh", "Propinsi"}) {
      t[table] = Export(File("setting.mdb"), table);
    }
    return t;
  }

  // The whole chain on the folder as it stands, then every check.
  void RunChain(const desk::Date& today, const std::vector<Address>& addresses, int pending) {
    PutPrograms();
    const Table population = Export(File("Penduduk.mdb"), "Pendatang");
    const Table terminology = Export(File("Kanterul.dll"), "IsdlmDesa");
    const auto untouched = Untouched();
    const std::string source = nuvadri_test::ReadFile(File("Sarokim.dll"));

    auto start = std::chrono::steady_clock::now();
    const std::vector<Reviewed> reviewed = Review(today, addresses, pending);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(reviewed.size(), static_cast<size_t>(pending));
    // Hand-over: the updater beside the review program, started once.
    EXPECT_EQ(desk_.started(), std::vector<std::string>{File("Morunda.dll").string()});
    EXPECT_TRUE(desk_.ended());
    EXPECT_TRUE(desk_.run_time_errors().empty());
    for (const auto& m : desk_.messages()) {
      EXPECT_NE(m.text.find(" = "), std::string::npos) << "unexpected message: " << m.text;
    }
    auto reviewed_at = std::chrono::steady_clock::now();

    Update("Provinsi");
    ASSERT_FALSE(HasFatalFailure());
    auto updated_at = std::chrono::steady_clock::now();
    RecordProperty(
        "review_ms",
        std::to_string(
            std::chrono::duration_cast<std::chrono::milliseconds>(reviewed_at - start).count()));
    RecordProperty("update_ms",
                   std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(updated_at -
                                                                                        reviewed_at)
                                      .count()));

    // The updater's end: the completion message, the review program gone,
    // the main application started.
    EXPECT_TRUE(updater_desk_.run_time_errors().empty());
    ASSERT_EQ(updater_desk_.messages().size(), 1u);
    EXPECT_EQ(updater_desk_.messages()[0].title, "Pemberitahuan");
    EXPECT_FALSE(fs::exists(File("Tovalek.exe")));
    EXPECT_EQ(updater_desk_.started(), std::vector<std::string>{File("Pelindra.exe").string()});

    CheckPopulation(population, reviewed);
    CheckMovers(reviewed);
    CheckTerminology(terminology, "Provinsi");
    CheckRefresh(untouched);
    EXPECT_TRUE(nuvadri_test::ReadFile(File("Sarokim.dll")) == source) << "the source is only read";
  }

  nuvadri_test::TempFolder folder_;
  nuvadri_test::TempFolder drive_c_;
  desk::ScriptedDesk desk_{"Bintora"};
  desk::ScriptedDesk updater_desk_{"Sulvaro"};
  desk::QtToolkit qt_;
  std::unique_ptr<review::frm_Cekrecdatpin> form_;
  std::unique_ptr<updater::frm_UbahIstilah> dialog_;
  fs::path cwd_;
};

// --- The sample village ----------------------------------------------------------

TEST_F(ChainTest, SampleVillageGoesThroughTheWholeChain) {
  const desk::Date today{2026, 12, 8};
  ASSERT_TRUE(sample::MakeVillage(folder_.str(), today).ok());
  // The mover database comes from the hidden backup, as on a fresh install.
  fs::remove(File("Pendpid.mdb"));
  ASSERT_TRUE(sample::MakeHiddenBackup(drive_c_.str()).ok());
  const fs::path backup = desk::MapWindowsPath(drive_c_.str(), std::string(stores::kHiddenBackup));
  const std::string backup_bytes = nuvadri_test::ReadFile(backup);

  const auto places = sample::InstalledPlaces();
  auto at = [&](size_t i, const char* hamlet, const char* code, bool choose) {
    const auto& p = places[i];
    return Address{"Indonesia",
                   QString::fromStdString(p.province),
                   QString::fromStdString(p.regency),
                   QString::fromStdString(p.district),
                   QString::fromStdString(p.village),
                   hamlet,
                   code,
                   choose};
  };
  const std::vector<Address> addresses = {
      at(0, "DUKUH NGASEM", "0", true),  // within the own village, chosen from the lists
      at(1, "DUKUH WATES", "1", false),
      at(2, "", "2", true),
      at(3, "", "3", false),
      at(4, "", "4", true),
      {"Malaysia", "SELANGOR", "PETALING", "SUBANG JAYA", "USJ 1", "", "5"},
      // Typed in small letters: compared upper-cased.
      {"indonesia", "jawa tengah", "kabupaten karangsari", "sidomulyo", "sukamaju", "", "0"},
  };
  RunChain(today, addresses, sample::kPending);
  if (HasFatalFailure()) return;

  EXPECT_EQ(desk_.copied().size(), 1u) << "the mover database restored from the backup";
  EXPECT_TRUE(nuvadri_test::ReadFile(backup) == backup_bytes) << "the backup is only read";

  // After the refresh the review window offers the newer lists, and with
  // nothing pending it hands over to the updater again at once.
  desk::ScriptedDesk again{"Bintora"};
  again.set_program_folder(folder_.str());
  again.set_today(today);
  nuvadri_test::WriteFile(File("Morunda.dll"), "#!/bin/sh\n");
  form_ = std::make_unique<review::frm_Cekrecdatpin>(again, qt_);
  ReviewWindow()->show();
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_FALSE(ReviewWindow()->isVisible());
  EXPECT_EQ(again.started(), std::vector<std::string>{File("Morunda.dll").string()});
  EXPECT_NE(W<QComboBox>("t_prop7")->findText("BALI"), -1);
  const auto newer = sample::NewerPlaces();
  Choose(W<QComboBox>("t_prop7"), QString::fromStdString(newer[2].province));
  EXPECT_NE(W<QComboBox>("t_kab7")->findText(QString::fromStdString(newer[2].regency)), -1)
      << "regencies of the newer list";
  form_.reset();  // before the desk it was made on
}

// --- The village fixture (slow: the full refresh) --------------------------------

TEST_F(ChainTest, VillageFixtureGoesThroughTheWholeChain) {
  if (!fs::exists(nuvadri_test::VillageDir() / "Penduduk.mdb")) {
    GTEST_SKIP() << "village fixture not found in " << nuvadri_test::VillageDir();
  }
  for (const auto& entry : fs::directory_iterator(nuvadri_test::VillageDir())) {
    if (!entry.is_regular_file()) continue;
    fs::copy_file(entry.path(), File(entry.path().filename().c_str()));
    fs::permissions(File(entry.path().filename().c_str()), fs::perms::owner_write,
                    fs::perm_options::add);
  }
  // The installed lists predate the own regency, so its places are typed;
  // a place the lists know is chosen from them.
  const std::vector<Address> addresses = {
      {"Indonesia", "JAWA TENGAH", "KABUPATEN BOYOLALI", "SELO", "TLOGOLELE", "DUKUH TLOGOLELE 1",
       "0"},
      {"Indonesia", "JAWA TENGAH", "KABUPATEN BOYOLALI", "SELO", "SAMIRAN", "", "1"},
      {"Indonesia", "ACEH", "KABUPATEN SIMEULUE", "TEUPAH SELATAN", "LATIUNG", "", "4", true},
      {"Indonesia", "JAWA TENGAH", "KABUPATEN BOYOLALI", "CEPOGO", "CEPOGO", "", "2"},
      {"Indonesia", "JAWA TENGAH", "KABUPATEN KLATEN", "KLATEN TENGAH", "GAYAMPRIT", "", "3"},
      {"INDONESIA", "JAWA TIMUR", "KOTA MALANG", "KLOJEN", "KAUMAN", "", "4"},
      {"Malaysia", "JOHOR", "JOHOR BAHRU", "SKUDAI", "TAMAN U", "", "5"},
      {"indonesia", "jawa tengah", "kabupaten boyolali", "selo", "tlogolele", "", "0"},
  };
  RunChain({2026, 11, 20}, addresses, 40);
}

}  // namespace
