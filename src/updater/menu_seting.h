// Menu_Seting: the progress window of the update run. Its activation runs
// Proses, which checks the installation, opens the reference source and the
// two settings databases, refreshes the six reference tables while the two
// bars move, tells the operator the update is done, deletes the review
// program, starts the main application and ends the program.

#ifndef NUVADRI_UPDATER_MENU_SETING_H_
#define NUVADRI_UPDATER_MENU_SETING_H_

#include <QElapsedTimer>
#include <QWidget>
#include <functional>

#include "desk/desk.h"
#include "updater/refresh.h"

class QProgressBar;

namespace updater {

class Menu_Seting : public QWidget, private RefreshProgress {
  Q_OBJECT
 public:
  enum class Bar { kPbar1, kPbar2 };
  // Sees every value written to a bar, in order, as written (Pbar1 gets the
  // row's percentage position unrounded).
  using BarObserver = std::function<void(Bar bar, float value)>;

  // desk must outlive the window.
  explicit Menu_Seting(desk::Desk& desk, QWidget* parent = nullptr);
  Menu_Seting(const Menu_Seting&) = delete;
  Menu_Seting& operator=(const Menu_Seting&) = delete;

  void set_bar_observer(BarObserver observer) { bar_observer_ = std::move(observer); }

  // The activation handler: runs Proses the first time the window becomes
  // active. Later activations (the run itself lets the window system repaint
  // the bars, which may activate the window again) do nothing: every way out
  // of Proses ends the program, so it never runs twice.
  void Form_Activate();

 protected:
  bool event(QEvent* e) override;
  // The operator cannot close the window while the run holds it; only the
  // run itself closes it.
  void closeEvent(QCloseEvent* e) override;

 private:
  void Proses();
  void CloseWindow();

  // RefreshProgress: sets the bar, lets it repaint, tells the observer.
  void SetPbar1(float percent) override;
  void SetPbar2(int value) override;
  void Show(QProgressBar* bar, Bar which, float value);

  desk::Desk& desk_;
  QProgressBar* pbar2 = nullptr;
  QProgressBar* Pbar1 = nullptr;

  BarObserver bar_observer_;
  bool ran_ = false;
  bool closing_by_run_ = false;
  QElapsedTimer since_repaint_;
};

}  // namespace updater

#endif  // NUVADRI_UPDATER_MENU_SETING_H_
