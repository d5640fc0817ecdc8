// The newcomer review window: shows the newcomer records of this month that
// still lack a move classification, one at a time, lets the operator enter
// the new address from the region lists, classifies the move, stores it and
// shows the next record; hands over to the updater when none is left.
//
// Every call on the outside world (message boxes, programs, files, the
// clock, the program folder) goes through the Desk given at construction.
// The four list sources open "setting.mdb" bare, so it is looked up in the
// current directory.

#ifndef NUVADRI_REVIEW_FRM_CEKRECDATPIN_H_
#define NUVADRI_REVIEW_FRM_CEKRECDATPIN_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desk/desk.h"
#include "desk/window.h"
#include "errors/error_rules.h"
#include "jet/database.h"
#include "review/walks.h"

namespace review {

// A table-bound list source: one table of a database, opened with the window
// and kept open as one record set for its life.
struct ListSource {
  std::string_view table;
  std::optional<jet::Database> database;
  std::optional<jet::RecordSet> records;  // empty when it could not be opened
  jet::Status error;                      // why it could not be opened
  bool told = false;                      // the operator has been told once
};

class frm_Cekrecdatpin {
 public:
  // REQUIRES: desk and toolkit outlive the window.
  frm_Cekrecdatpin(desk::Desk& desk, desk::Toolkit& toolkit);
  ~frm_Cekrecdatpin();

  frm_Cekrecdatpin(const frm_Cekrecdatpin&) = delete;
  frm_Cekrecdatpin& operator=(const frm_Cekrecdatpin&) = delete;

  // Shows the window; its activation runs the start-up.
  void Show() { window_.Show(); }
  desk::Window& window() { return window_; }

  // ---- Controls, top to bottom (layout data in review/layout.h)
  // Identity of the record under review.
  desk::Label* Label12;
  desk::TextBox* txt_Induk;
  desk::Label* Label5;
  desk::TextBox* txt_KTP;
  desk::Label* Label11;
  desk::TextBox* txt_nama;
  desk::Label* Label2;
  desk::Label* Label1;
  // New address.
  desk::Label* Label26;
  desk::Label* Label45;
  desk::TextBox* t_neg7;
  desk::Label* Label40;
  desk::ComboBox* t_prop7;
  desk::Label* Label39;
  desk::ComboBox* t_kab7;
  desk::Label* Label23;
  desk::ComboBox* t_kec7;
  desk::ComboBox* ket_desa7;
  desk::ComboBox* t_desa7;
  desk::Label* Label22;
  desk::ComboBox* t_dukuh7;
  desk::Label* Label13;
  desk::TextBox* t_rt7;
  desk::TextBox* t_rw7;
  desk::Label* Label53;
  desk::RichTextBox* t_al7;
  desk::Label* Label54;
  desk::TextBox* t_pos7an;
  // Action and progress.
  desk::CommandButton* Command3;
  desk::Label* no;
  desk::Label* Label4;
  // Not shown.
  desk::TextBox* txt_desa;
  desk::TextBox* txt_kecamatan;
  desk::TextBox* txt_kabupaten;
  desk::TextBox* txt_propinsi;
  desk::Label* Label37;
  ListSource dt_kabupaten;
  ListSource dt_kec;
  ListSource dt_desa;
  ListSource dt_dukuh;

 private:
  void FindControls();
  void OpenListSources();
  void ConnectEvents();

  // ---- Event handlers and procedures
  void Form_Activate();
  void Form_Unload(bool& Cancel);
  void proses();
  void adKab();
  void t_prop7_Change();
  void t_prop7_Click();
  void t_kab7_Change();
  void t_kab7_Click();
  void t_kec7_Change();
  void t_kec7_Click();
  void t_desa7_Change();
  void t_desa7_Click();
  void t_neg7_KeyPress(int KeyAscii);
  void t_prop7_KeyPress(int KeyAscii);
  void t_kab7_KeyPress(int KeyAscii);
  void t_kec7_KeyPress(int KeyAscii);
  void t_desa7_KeyPress(int KeyAscii);
  void t_dukuh7_KeyPress(int KeyAscii);
  void t_rt7_KeyPress(int KeyAscii);
  void t_rw7_KeyPress(int KeyAscii);
  void t_al7_KeyPress(int KeyAscii);
  void t_pos7an_KeyPress(int KeyAscii);
  void Command3_Click();

  // ---- Helpers of the handlers
  // Rebuilds target's list from source: names of the records that pass test.
  template <typename Test>
  void RefreshList(desk::ComboBox* target, ListSource& source, errors::ErrorRule& rule,
                   int filter_field, int name_field, Test test);
  // A mover record a commit added: whose, how many records of that person
  // the mover table held before, and its fields.
  struct LeftMover {
    std::string induk;
    int before = 0;
    std::vector<MoverField> fields;
  };
  // The fields of the new mover record, from the window.
  std::vector<MoverField> MoverFields(std::string_view code) const;
  // What one commit works on: the population database and record set, the
  // mover record set, the handler's rule, whose register number and which
  // code (empty: the move could not be classified, no code is stored).
  struct Commit {
    jet::Database& penduduk;
    jet::RecordSet& population;
    jet::RecordSet& mover;
    errors::ErrorRule& rule;
    std::string induk;
    std::string code{};
    int classified_before = 0;  // records of induk holding code before the commit
  };
  // ---- The steps of a commit (Command3_Click). Each step that returns
  // false has told the operator why and dropped what was staged: the
  // handler returns.
  // The population table was opened and can take the codes.
  bool TakesCodes(jet::Result<jet::RecordSet>& population, errors::ErrorRule& rule);
  // Classifies the move to `to` once for each population record with the
  // register number (each shows the district message); the last code.
  std::string ClassifyMoves(Commit& commit, const Place& to);
  // Stages the codes: a file another program is writing refuses them here,
  // and nothing is written.
  bool StageCodes(Commit& commit);
  // A mover record an earlier failed commit of this person may have left
  // goes first.
  bool WithdrawLeftMover(Commit& commit);
  // Writes the mover record added to disk; should that fail, it is taken
  // back (added is then spent).
  bool SaveMover(Commit& commit, LeftMover& added);
  // Writes the staged codes to disk; should that fail, the mover record
  // added is taken back when no code got there (added is then spent).
  bool StoreCodes(Commit& commit, LeftMover& added);
  // Drops the codes staged and tells that file_name could not be written.
  void GiveUp(Commit& commit, std::string_view file_name, const jet::Status& why);
  // Closes database; tells when what it held back could not be written.
  void CloseChecked(jet::Database& database, std::string_view file_name);
  // Takes back the mover record of a failed commit; when that fails too, the
  // operator is told and the next commit of the person tries again.
  void TakeBack(jet::RecordSet& mover, LeftMover added);
  // Tells why the mover table could not be opened; a missing file is named
  // with the places it and its backup were looked for.
  void TellMoverUnopened(const std::string& path, const jet::Status& why);
  // Shows text with why it failed; a database another program has open is
  // named in a message of its own instead.
  void Tell(std::string_view text, const jet::Status& why);
  void Unload();

  desk::Desk& desk_;
  desk::Window window_;
  // The last queue scan could read the population table: without it, the
  // window never hands over to the updater.
  bool queue_read_ = false;
  std::optional<LeftMover> left_mover_;
};

}  // namespace review

#endif  // NUVADRI_REVIEW_FRM_CEKRECDATPIN_H_
