// The review window's costs on a copy of the village folder: rebuilding the
// village list on one keystroke in the district box (63,669 Desa rows), the
// queue scan over the 5,000 newcomer records, and one commit with its
// rescan. The window is driven with real key and click events offscreen.

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "common/shared.h"
#include "desk/qt/qt_window.h"
#include "desk/scripted_desk.h"
#include "jet/database.h"
#include "review/frm_cekrecdatpin.h"
#include "review/rules.h"
#include "review/walks.h"
#include "stores/files.h"
#include "stores/tables.h"

namespace {

namespace fs = std::filesystem;

using nuvadri_test::VillageDir;

// A copy of the village folder, entered as the current directory.
class Village {
 public:
  Village() {
    folder_ =
        fs::temp_directory_path() / ("review-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder_);
    Refresh();
    cwd_ = fs::current_path();
    fs::current_path(folder_);
    desk_.set_program_folder(folder_.string());
    desk_.set_today({2026, 11, 15});
    desk_.set_system_root((folder_ / "drive_c").string());
  }
  ~Village() {
    fs::current_path(cwd_);
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  void Refresh() {
    for (const auto& e : fs::directory_iterator(VillageDir())) {
      fs::copy_file(e.path(), folder_ / e.path().filename(), fs::copy_options::overwrite_existing);
      fs::permissions(folder_ / e.path().filename(), fs::perms::owner_write, fs::perm_options::add);
    }
  }
  const fs::path& folder() const { return folder_; }
  desk::ScriptedDesk& desk() { return desk_; }

 private:
  fs::path folder_;
  fs::path cwd_;
  desk::ScriptedDesk desk_{"Bintora"};
};

// The Qt widget of a control of the window.
QWidget* Widget(review::frm_Cekrecdatpin& form, const desk::Control* control) {
  return desk::WidgetOf(form.window().peer())
      ->findChild<QWidget*>(QString::fromStdString(control->name()), Qt::FindDirectChildrenOnly);
}

void Key(QWidget* w, Qt::Key key, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(w, &release);
}

desk::QtToolkit& Toolkit() {
  static desk::QtToolkit toolkit;
  return toolkit;
}

std::unique_ptr<review::frm_Cekrecdatpin> OpenWindow(Village& v) {
  auto form = std::make_unique<review::frm_Cekrecdatpin>(v.desk(), Toolkit());
  form->Show();
  QApplication::processEvents();
  QApplication::processEvents();
  return form;
}

// One keystroke in t_kec7: the village list is rebuilt from every Desa row.
void BM_VillageListOnKeystroke(benchmark::State& state) {
  Village v;
  auto form = OpenWindow(v);
  if (!form->dt_desa.records) {
    state.SkipWithError(form->dt_desa.error.ToString().c_str());
    return;
  }
  form->t_kec7->SetFocus();
  QWidget* kec = Widget(*form, form->t_kec7);
  for (QChar c : QString("TEUPAH SELATA")) Key(kec, Qt::Key_A, QString(c));
  bool add = true;
  for (auto _ : state) {
    // Alternately completes and shortens the name: each is one Change.
    if (add) {
      Key(kec, Qt::Key_N, "N");
    } else {
      Key(kec, Qt::Key_Backspace, "");
    }
    add = !add;
  }
  state.counters["rows"] = static_cast<double>(form->dt_desa.records->row_count());
}
BENCHMARK(BM_VillageListOnKeystroke)->Unit(benchmark::kMillisecond);

// One keystroke in t_kab7: every district of the table (6,188) is listed.
void BM_DistrictListOnKeystroke(benchmark::State& state) {
  Village v;
  auto form = OpenWindow(v);
  if (!form->dt_kec.records) {
    state.SkipWithError(form->dt_kec.error.ToString().c_str());
    return;
  }
  QWidget* kab = Widget(*form, form->t_kab7);
  bool add = true;
  for (auto _ : state) {
    if (add) {
      Key(kab, Qt::Key_K, "K");
    } else {
      Key(kab, Qt::Key_Backspace, "");
    }
    add = !add;
  }
  state.counters["rows"] = static_cast<double>(form->dt_kec.records->row_count());
}
BENCHMARK(BM_DistrictListOnKeystroke)->Unit(benchmark::kMillisecond);

// The queue scan's work on the 5,000 newcomer records: open, counting pass,
// display pass up to the first pending record, close.
void BM_QueueScan(benchmark::State& state) {
  Village v;
  const std::string path = stores::InFolder(v.folder().string(), stores::kPenduduk);
  const std::string month = review::MonthYear({2026, 11, 15});
  int waiting = 0;
  for (auto _ : state) {
    auto db = jet::Database::Open(path);
    if (!db.ok()) {
      state.SkipWithError(db.status().ToString().c_str());
      return;
    }
    auto rs = db->OpenTable(stores::penduduk::kTable);
    errors::Lenient rule;
    waiting = 0;
    errors::WalkToEnd(*rs, rule, [&] {
      if (review::NeedsReview(*rs, month)) ++waiting;
    });
    std::string shown;
    errors::WalkToEnd(*rs, rule, [&] {
      if (!review::NeedsReview(*rs, month)) return errors::Walk::kGoOn;
      shown = review::FieldText(*rs, stores::penduduk::kNoInduk);
      return errors::Walk::kStop;
    });
    benchmark::DoNotOptimize(shown);
    db->Close();
  }
  state.counters["waiting"] = waiting;
}
BENCHMARK(BM_QueueScan)->Unit(benchmark::kMillisecond);

// One press of "OK->Lanjut": classify, append the mover record, rescan.
void BM_CommitWithRescan(benchmark::State& state) {
  Village v;
  auto form = OpenWindow(v);
  if (form->no->Caption() == "0") {
    state.SkipWithError("the engine cannot read the population table");
    return;
  }
  {
    auto db = jet::Database::Open((v.folder() / "Pendpid.mdb").string());
    auto rs = db.ok() ? db->OpenTable("Pendatang") : jet::Result<jet::RecordSet>(db.status());
    if (!rs.ok() || rs->AddNew().code() == jet::Code::kUnsupported) {
      state.SkipWithError("the engine cannot write Access files yet");
      return;
    }
    rs->CancelUpdate();
  }
  auto fill = [&] {
    form->t_prop7->SetText("JAWA TIMUR");
    form->t_kab7->SetText("KOTA MALANG");
    form->t_kec7->SetText("KLOJEN");
    form->t_desa7->SetText("KAUMAN");
  };
  fill();
  for (auto _ : state) {
    if (form->no->Caption() == "1") {  // keep the queue from running dry
      state.PauseTiming();
      form.reset();
      v.Refresh();
      form = OpenWindow(v);
      fill();
      state.ResumeTiming();
    }
    static_cast<QAbstractButton*>(Widget(*form, form->Command3))->click();
  }
}
BENCHMARK(BM_CommitWithRescan)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
