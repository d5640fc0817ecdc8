// frm_UbahIstilah: the region terminology dialog, the updater's start-up
// window. It shows the terminology record (the first row of IsdlmDesa in
// Kanterul.dll) for five region levels, lets the operator change it, and
// either saves it ("Simpan") or leaves it ("Biarkan"); both go on to the
// progress window Menu_Seting, whose activation runs the update.

#ifndef NUVADRI_UPDATER_FRM_UBAHISTILAH_H_
#define NUVADRI_UPDATER_FRM_UBAHISTILAH_H_

#include <functional>
#include <memory>

#include "desk/desk.h"
#include "desk/window.h"
#include "updater/menu_seting.h"

namespace updater {

class frm_UbahIstilah {
 public:
  // Makes the window tuTup shows after the dialog has closed.
  using NextWindow = std::function<std::unique_ptr<Menu_Seting>()>;

  // desk and toolkit must outlive the dialog. The next window is Menu_Seting
  // on the same desk and toolkit unless set_next_window says otherwise.
  frm_UbahIstilah(desk::Desk& desk, desk::Toolkit& toolkit);
  ~frm_UbahIstilah();
  frm_UbahIstilah(const frm_UbahIstilah&) = delete;
  frm_UbahIstilah& operator=(const frm_UbahIstilah&) = delete;

  void set_next_window(NextWindow make) { make_next_ = std::move(make); }
  // The window tuTup showed; null before.
  Menu_Seting* next_window() const { return next_.get(); }

  void Show() { window_.Show(); }
  desk::Window& window() { return window_; }

  // The activation handler: loads the dialog the first time it becomes
  // active. It runs once: a later activation (the operator coming back from
  // another program) must not overwrite what has been typed meanwhile.
  void Form_Activate();

 private:
  // Closed by the operator (close box, system menu, keyboard): the program
  // ends; nothing is saved and no update runs.
  void Form_Unload(bool& Cancel);
  void Load();
  void Command1_Click();  // "Simpan"
  void Command2_Click();  // "Biarkan"
  void tuTup();
  void Unload();

  desk::Desk& desk_;
  desk::Window window_;
  NextWindow make_next_;
  std::unique_ptr<Menu_Seting> next_;
  bool loaded_ = false;
  bool unloading_ = false;

 public:
  // ---- Controls, top to bottom (layout data in layout.h); the labels stay
  // with the window.
  desk::TextBox* tiprop;
  desk::TextBox* tsprop;
  desk::TextBox* tpprop;
  desk::TextBox* tikab;
  desk::TextBox* tskab;
  desk::TextBox* tpkab;
  desk::TextBox* tikec;
  desk::TextBox* tskec;
  desk::TextBox* tpkec;
  desk::ComboBox* tides;
  desk::TextBox* tsdes;
  desk::TextBox* tpdes;
  desk::ComboBox* tidus;
  desk::TextBox* tsdus;
  desk::TextBox* tpdus;
  desk::CommandButton* Command2;
  desk::CommandButton* Command1;
};

}  // namespace updater

#endif  // NUVADRI_UPDATER_FRM_UBAHISTILAH_H_
