// Menu_Seting: the progress window of the update run. Its activation runs
// Proses, which checks the installation, opens the reference source and the
// two settings databases, refreshes the six reference tables while the two
// bars move, tells the operator the update is done, deletes the review
// program, starts the main application and ends the program.

#ifndef NUVADRI_UPDATER_MENU_SETING_H_
#define NUVADRI_UPDATER_MENU_SETING_H_

#include <functional>

#include "desk/desk.h"
#include "desk/window.h"
#include "updater/refresh.h"

namespace updater {

class Menu_Seting : private RefreshProgress {
 public:
  enum class Bar { kPbar1, kPbar2 };
  // Sees every value written to a bar, in order, as written (Pbar1 gets the
  // row's percentage position unrounded).
  using BarObserver = std::function<void(Bar bar, float value)>;

  // desk and toolkit must outlive the window.
  Menu_Seting(desk::Desk& desk, desk::Toolkit& toolkit);
  Menu_Seting(const Menu_Seting&) = delete;
  Menu_Seting& operator=(const Menu_Seting&) = delete;

  void set_bar_observer(BarObserver observer) { bar_observer_ = std::move(observer); }

  void Show() { window_.Show(); }
  desk::Window& window() { return window_; }

  // The activation handler: runs Proses the first time the window becomes
  // active. Later activations do nothing: every way out of Proses ends the
  // program, so it never runs twice.
  void Form_Activate();

  // ---- Controls (layout data in layout.h)
  desk::ProgressBar* pbar2;  // overall progress, on top
  desk::ProgressBar* Pbar1;  // the table being copied

 private:
  // The operator cannot close the window while the run holds it; only the
  // run itself closes it.
  void Form_Unload(bool& Cancel);
  void Proses();
  void CloseWindow();

  // RefreshProgress: sets the bar (the toolkit lets it paint), tells the
  // observer.
  void SetPbar1(float percent) override;
  void SetPbar2(int value) override;
  void Show(desk::ProgressBar* bar, Bar which, float value);

  desk::Desk& desk_;
  desk::Window window_;
  BarObserver bar_observer_;
  bool ran_ = false;
  bool closing_by_run_ = false;
};

}  // namespace updater

#endif  // NUVADRI_UPDATER_MENU_SETING_H_
