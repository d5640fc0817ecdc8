// Shared pieces of the review window tests: the window in memory, driven as
// the operator drives it, the village folder copied into a temporary program
// folder that is also the current directory, a scripted desk set to November
// 2026, whether the engine reads
// and writes yet, and an independent reader (mdbtools' mdb-export) to look
// at the files afterwards.

#ifndef NUVADRI_TESTS_REVIEW_SUPPORT_H_
#define NUVADRI_TESTS_REVIEW_SUPPORT_H_

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/shared.h"
#include "desk/memory_window.h"
#include "desk/scripted_desk.h"
#include "desk/temp_folder.h"
#include "jet/database.h"
#include "review/frm_cekrecdatpin.h"
#include "stores/files.h"

namespace review_test {

namespace fs = std::filesystem;

using nuvadri_test::HaveMdbTools;
using nuvadri_test::SharedDir;
using nuvadri_test::VillageDir;
inline bool HaveVillage() { return fs::exists(VillageDir() / "Penduduk.mdb"); }

// True once the engine opens and reads an Access file.
inline bool EngineReads() {
  auto db = jet::Database::Open((VillageDir() / "settatik.mdb").string(), jet::OpenMode::kReadOnly);
  return db.ok() || db.status().code() != jet::Code::kUnsupported;
}

// True once the engine adds and changes rows (tried on a scratch copy).
inline bool EngineWrites() {
  if (!EngineReads()) return false;
  nuvadri_test::TempFolder scratch;
  fs::copy_file(VillageDir() / "Pendpid.mdb", scratch.path() / "Pendpid.mdb");
  auto db = jet::Database::Open(scratch / "Pendpid.mdb");
  if (!db.ok()) return false;
  auto rs = db->OpenTable("Pendatang");
  if (!rs.ok()) return false;
  jet::Status s = rs->AddNew();
  if (s.code() == jet::Code::kUnsupported) return false;
  if (rs->SetField(1, jet::Value::Text("x")).code() == jet::Code::kUnsupported) return false;
  if (rs->Update().code() == jet::Code::kUnsupported) return false;
  return true;
}

#define SKIP_UNLESS_VILLAGE() \
  if (!::review_test::HaveVillage()) GTEST_SKIP() << "village fixture not found"
#define SKIP_UNLESS_ENGINE_READS()                                                   \
  SKIP_UNLESS_VILLAGE();                                                             \
  if (!::review_test::EngineReads())                                                 \
  GTEST_SKIP() << "the engine cannot read Access files yet (Database::Open answers " \
                  "kUnsupported)"
#define SKIP_UNLESS_ENGINE_WRITES()                                                 \
  SKIP_UNLESS_ENGINE_READS();                                                       \
  if (!::review_test::EngineWrites())                                               \
  GTEST_SKIP() << "the engine cannot write Access files yet (AddNew/Update answer " \
                  "kUnsupported)"

// A table as mdb-export shows it; a Null field is nullopt.
using Cell = std::optional<std::string>;
using Table = std::vector<std::vector<Cell>>;

inline Table Export(const fs::path& file, const std::string& table) {
  // Unit separator between fields, \x02 for Null, line breaks escaped.
  std::string command = "mdb-export -H -Q -e -b strip -0 '\x02' -d '\x1f' '" + file.string() +
                        "' '" + table + "' 2>/dev/null";
  Table rows;
  std::string all = nuvadri_test::CommandOutput(command);
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(start, end - start);
    start = end + 1;
    std::vector<Cell> row;
    size_t f = 0;
    while (true) {
      size_t sep = line.find('\x1f', f);
      std::string cell = line.substr(f, sep == std::string::npos ? std::string::npos : sep - f);
      if (cell == "\x02") {
        row.push_back(std::nullopt);
      } else {
        row.push_back(cell);
      }
      if (sep == std::string::npos) break;
      f = sep + 1;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// The village folder in a temporary program folder, entered as the current
// directory, with a scripted desk for the review program.
class VillageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveVillage()) GTEST_SKIP() << "village fixture not found";
    for (const auto& entry : fs::directory_iterator(VillageDir())) {
      if (entry.is_regular_file()) {
        fs::copy_file(entry.path(), folder_.path() / entry.path().filename());
        fs::permissions(folder_.path() / entry.path().filename(), fs::perms::owner_write,
                        fs::perm_options::add);
      }
    }
    desk_.set_program_folder(folder_.str());
    desk_.set_today({2026, 11, 15});
    desk_.set_system_root((drive_c_.path()).string());
    cwd_ = fs::current_path();
    fs::current_path(folder_.path());
  }
  void TearDown() override {
    form_.reset();
    if (!cwd_.empty()) fs::current_path(cwd_);
  }

  // The updater file in the program folder (the fixture ships none).
  void PutUpdater() { nuvadri_test::WriteFile(folder_.path() / "Morunda.dll", "#!/bin/sh\n"); }
  std::string UpdaterPath() const { return (folder_.path() / "Morunda.dll").string(); }
  // Where the hidden backup of the mover database lies on this system.
  fs::path BackupPath() { return desk_.SystemPath(std::string(stores::kHiddenBackup)); }

  // Opens the window as the program does and lets its activation run.
  review::frm_Cekrecdatpin& Open() {
    form_ = std::make_unique<review::frm_Cekrecdatpin>(desk_, toolkit_);
    form_->Show();
    toolkit_.Settle();
    return *form_;
  }
  review::frm_Cekrecdatpin& form() { return *form_; }
  bool Visible() { return form_->window().Visible(); }

  // ---- Driving the window as the operator does
  desk::MemoryWindow& Operator() { return *toolkit_.Find("frm_Cekrecdatpin"); }
  // Clicks into the box and types text.
  void Type(const desk::Control* box, std::string_view text) {
    ASSERT_TRUE(Operator().Type(box->name(), text)) << box->name();
  }
  // Enter on the control (it takes the focus first, if it has not).
  void Enter(const desk::Control* w) {
    if (!w->HasFocus()) Operator().Focus(w->name());
    Operator().Press(desk::kKeyEnter);
  }
  // Chooses row from a combo box's list with the mouse.
  void Choose(const desk::ComboBox* box, int row) {
    ASSERT_TRUE(Operator().Choose(box->name(), row)) << box->name() << " row " << row;
  }
  void Choose(const desk::ComboBox* box, std::string_view item) {
    ASSERT_TRUE(Operator().Choose(box->name(), item)) << item;
  }
  static std::vector<std::string> Items(const desk::ComboBox* box) { return box->Items(); }
  static void Clear(desk::ComboBox* box) { box->SetText(""); }
  void Press(const desk::CommandButton* button) { Operator().Click(button->name()); }
  // The control with the focus.
  std::string Focused() { return Operator().Focused(); }

  nuvadri_test::TempFolder folder_;
  nuvadri_test::TempFolder drive_c_;
  desk::ScriptedDesk desk_{"Bintora"};
  desk::MemoryToolkit toolkit_;
  fs::path cwd_;
  std::unique_ptr<review::frm_Cekrecdatpin> form_;
};

}  // namespace review_test

#endif  // NUVADRI_TESTS_REVIEW_SUPPORT_H_
