#include "updater/menu_seting.h"

#include <cmath>

#include "errors/error_rules.h"
#include "stores/files.h"
#include "updater/layout.h"

namespace updater {

namespace {

namespace L = seting_layout;

constexpr const char* kInstallationMissing =
    "Maaf, Instalasi Nuvadri tidak ditemukan.\r\n"
    "Silahkan Chek ulang\r\n"
    "- Pastikan yang anda pilih folder Nuvadri\r\n"
    "- Jika belum terprogram silahkan install dulu Nuvadri";
constexpr const char* kInstallationTitle = "Kerusakan System";
constexpr const char* kDone =
    "Update Nuvadri terbaru telah selesai.\r\n"
    "Terima kasih anda menggunakan Nuvadri desa";
constexpr const char* kDoneTitle = "Pemberitahuan";

}  // namespace

Menu_Seting::Menu_Seting(desk::Desk& desk, desk::Toolkit& toolkit)
    : desk_(desk), window_(toolkit, L::Window()) {
  pbar2 = window_.Get<desk::ProgressBar>("pbar2");
  Pbar1 = window_.Get<desk::ProgressBar>("Pbar1");
  window_.on_activate = [this] { Form_Activate(); };
  window_.on_unload = [this](bool& Cancel) { Form_Unload(Cancel); };
}

void Menu_Seting::Form_Unload(bool& Cancel) {
  if (!closing_by_run_) Cancel = true;
}

void Menu_Seting::Form_Activate() {
  if (ran_) return;
  ran_ = true;
  Proses();
}

void Menu_Seting::Proses() {
  const std::string folder = desk_.ProgramFolder();

  // 1. Installation check: both files are tested before deciding.
  bool setting_there = desk_.FileExists(stores::InFolder(folder, stores::kSettingLower));
  bool settatik_there = desk_.FileExists(stores::InFolder(folder, stores::kSettatikLower));
  if (!setting_there || !settatik_there) {
    desk_.MessageBox(
        {kInstallationMissing, kInstallationTitle, desk::Icon::kCritical, desk::Buttons::kOk});
    desk_.EndProgram();
    return;
  }

  // 2, 3. Open the three databases and the twelve tables, strictly: the
  // first failure reports the error and ends the program with nothing changed.
  errors::Strict strict(desk_);
  std::optional<UpdateFiles> files = OpenUpdateFiles(folder, strict);
  if (!files) return;

  // 4, 5. From here on a failing step is skipped; a table that could not be
  // written stops the refresh.
  RefreshRule lenient;
  RefreshAll(*files, lenient, *this);

  // 6. Close Sarokim.dll, Settatik.mdb, Setting.mdb.
  const jet::Status closed = CloseUpdateFiles(*files);

  // 7. The window goes; the run goes on.
  CloseWindow();

  // A table that did not reach the disk is no finished update: the run-time
  // error report instead of the completion message, and the program ends
  // with Tovalek.exe kept (so the chain can run again) and nothing started.
  const jet::Status& fault = lenient.fault().ok() ? closed : lenient.fault();
  if (!fault.ok()) {
    desk_.RunTimeError(fault.number(), fault.description());
    desk_.EndProgram();
    return;
  }

  // 8. Completion message, also when rows could not be copied.
  desk_.MessageBox({kDone, kDoneTitle, desk::Icon::kInformation, desk::Buttons::kOk});

  // 9, 10. Hand over to the main application; failures are ignored.
  const std::string tovalek = stores::InFolder(folder, stores::kTovalek);
  if (desk_.FileExists(tovalek)) desk_.DeleteFile(tovalek);
  const std::string pelindra = stores::InFolder(folder, stores::kPelindra);
  if (desk_.FileExists(pelindra)) desk_.StartProgram(pelindra);

  // 11.
  desk_.EndProgram();
}

void Menu_Seting::CloseWindow() {
  closing_by_run_ = true;
  window_.Unload();
}

void Menu_Seting::SetPbar1(float percent) { Show(Pbar1, Bar::kPbar1, percent); }

void Menu_Seting::SetPbar2(int value) { Show(pbar2, Bar::kPbar2, static_cast<float>(value)); }

void Menu_Seting::Show(desk::ProgressBar* bar, Bar which, float value) {
  // The bar holds whole steps; a fraction of a percent shows as the step below.
  bar->SetValue(static_cast<int>(std::floor(value)));
  if (bar_observer_) bar_observer_(which, value);
}

}  // namespace updater
