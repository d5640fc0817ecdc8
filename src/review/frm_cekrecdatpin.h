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

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desk/desk.h"
#include "desk/error_rules.h"
#include "jet/database.h"
#include "review/one_line_text.h"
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

class frm_Cekrecdatpin : public QWidget {
  Q_OBJECT
 public:
  // REQUIRES: desk outlives the window.
  explicit frm_Cekrecdatpin(desk::Desk& desk, QWidget* parent = nullptr);
  ~frm_Cekrecdatpin() override;

  frm_Cekrecdatpin(const frm_Cekrecdatpin&) = delete;
  frm_Cekrecdatpin& operator=(const frm_Cekrecdatpin&) = delete;

  // ---- Controls, top to bottom (layout data in review/layout.h)
  // Identity of the record under review.
  QLabel* Label12;
  QLineEdit* txt_Induk;
  QLabel* Label5;
  QLineEdit* txt_KTP;
  QLabel* Label11;
  QLineEdit* txt_nama;
  QLabel* Label2;
  QLabel* Label1;
  // New address.
  QLabel* Label26;
  QLabel* Label45;
  QLineEdit* t_neg7;
  QLabel* Label40;
  QComboBox* t_prop7;
  QLabel* Label39;
  QComboBox* t_kab7;
  QLabel* Label23;
  QComboBox* t_kec7;
  QComboBox* ket_desa7;
  QComboBox* t_desa7;
  QLabel* Label22;
  QComboBox* t_dukuh7;
  QLabel* Label13;
  QLineEdit* t_rt7;
  QLineEdit* t_rw7;
  QLabel* Label53;
  OneLineTextEdit* t_al7;
  QLabel* Label54;
  QLineEdit* t_pos7an;
  // Action and progress.
  QPushButton* Command3;
  QLabel* no;
  QLabel* Label4;
  // Not shown.
  QLineEdit* txt_desa;
  QLineEdit* txt_kecamatan;
  QLineEdit* txt_kabupaten;
  QLineEdit* txt_propinsi;
  QLabel* Label37;
  ListSource dt_kabupaten;
  ListSource dt_kec;
  ListSource dt_desa;
  ListSource dt_dukuh;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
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
  void RefreshList(QComboBox* target, ListSource& source, desk::ErrorRule& rule, int filter_field,
                   int name_field, Test test);
  // A mover record a commit added: whose, how many records of that person
  // the mover table held before, and its fields.
  struct LeftMover {
    std::string induk;
    int before = 0;
    std::vector<MoverField> fields;
  };
  // The fields of the new mover record, from the window.
  std::vector<MoverField> MoverFields(std::string_view code) const;
  // Takes back the mover record of a failed commit; when that fails too, the
  // operator is told and the next commit of the person tries again.
  void TakeBack(jet::RecordSet& mover, LeftMover added);
  // Tells why the mover table could not be opened; a missing file is named
  // with the places it and its backup were looked for.
  void TellMoverUnopened(const std::string& path, const jet::Status& why);
  void Tell(std::string_view text, const jet::Status& why);
  void Unload();

  desk::Desk& desk_;
  bool activated_ = false;
  // The last queue scan could read the population table: without it, the
  // window never hands over to the updater.
  bool queue_read_ = false;
  std::optional<LeftMover> left_mover_;
};

}  // namespace review

#endif  // NUVADRI_REVIEW_FRM_CEKRECDATPIN_H_
