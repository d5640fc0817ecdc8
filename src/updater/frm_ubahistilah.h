// frm_UbahIstilah: the region terminology dialog, the updater's start-up
// window. It shows the terminology record (the first row of IsdlmDesa in
// Kanterul.dll) for five region levels, lets the operator change it, and
// either saves it ("Simpan") or leaves it ("Biarkan"); both go on to the
// progress window Menu_Seting, whose activation runs the update.

#ifndef NUVADRI_UPDATER_FRM_UBAHISTILAH_H_
#define NUVADRI_UPDATER_FRM_UBAHISTILAH_H_

#include <QWidget>
#include <functional>
#include <memory>

#include "desk/desk.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace updater {

class frm_UbahIstilah : public QWidget {
  Q_OBJECT
 public:
  // Makes the window tuTup shows after the dialog has closed.
  using NextWindow = std::function<std::unique_ptr<QWidget>()>;

  // desk must outlive the dialog. The next window is Menu_Seting on the same
  // desk unless set_next_window says otherwise.
  explicit frm_UbahIstilah(desk::Desk& desk, QWidget* parent = nullptr);
  ~frm_UbahIstilah() override;
  frm_UbahIstilah(const frm_UbahIstilah&) = delete;
  frm_UbahIstilah& operator=(const frm_UbahIstilah&) = delete;

  void set_next_window(NextWindow make) { make_next_ = std::move(make); }
  // The window tuTup showed; null before.
  QWidget* next_window() const { return next_.get(); }

  // The activation handler: loads the dialog the first time it becomes
  // active. It runs once: a later activation (the operator coming back from
  // another program) must not overwrite what has been typed meanwhile.
  void Form_Activate();

 protected:
  bool event(QEvent* e) override;
  // Closed by the operator (close box, system menu, keyboard): the program
  // ends; nothing is saved and no update runs.
  void closeEvent(QCloseEvent* e) override;

 private:
  void BuildControls();
  void Load();
  void Command1_Click();  // "Simpan"
  void Command2_Click();  // "Biarkan"
  void tuTup();
  void Unload();

  desk::Desk& desk_;
  NextWindow make_next_;
  std::unique_ptr<QWidget> next_;
  bool loaded_ = false;
  bool unloading_ = false;

  // Controls, top to bottom (layout data in layout.h).
  QLabel* Label2 = nullptr;
  QLabel* Label1 = nullptr;
  QLineEdit* tiprop = nullptr;
  QLabel* Label9 = nullptr;
  QLineEdit* tsprop = nullptr;
  QLabel* Label10 = nullptr;
  QLineEdit* tpprop = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label11 = nullptr;
  QLineEdit* tikab = nullptr;
  QLabel* Label12 = nullptr;
  QLineEdit* tskab = nullptr;
  QLabel* Label13 = nullptr;
  QLineEdit* tpkab = nullptr;
  QLabel* Label14 = nullptr;
  QLabel* Label4 = nullptr;
  QLineEdit* tikec = nullptr;
  QLabel* Label15 = nullptr;
  QLineEdit* tskec = nullptr;
  QLabel* Label16 = nullptr;
  QLineEdit* tpkec = nullptr;
  QLabel* Label7 = nullptr;
  QLabel* Label5 = nullptr;
  QComboBox* tides = nullptr;
  QLabel* Label17 = nullptr;
  QLineEdit* tsdes = nullptr;
  QLabel* Label18 = nullptr;
  QLineEdit* tpdes = nullptr;
  QLabel* Label8 = nullptr;
  QLabel* Label6 = nullptr;
  QComboBox* tidus = nullptr;
  QLabel* Label19 = nullptr;
  QLineEdit* tsdus = nullptr;
  QLabel* Label20 = nullptr;
  QLineEdit* tpdus = nullptr;
  QPushButton* Command2 = nullptr;
  QPushButton* Command1 = nullptr;
};

}  // namespace updater

#endif  // NUVADRI_UPDATER_FRM_UBAHISTILAH_H_
