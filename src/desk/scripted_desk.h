// A Desk for tests: answers message boxes from a script and records every
// call. Files are real (tests work in temporary folders); the clock, the
// program folder and the folder standing for drive C: are set by the test.

#ifndef NUVADRI_DESK_SCRIPTED_DESK_H_
#define NUVADRI_DESK_SCRIPTED_DESK_H_

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "desk/desk.h"

namespace desk {

class ScriptedDesk : public Desk {
 public:
  explicit ScriptedDesk(std::string program_title) : title_(std::move(program_title)) {}

  // --- Script -------------------------------------------------------------
  // The next message boxes answer these buttons in turn; when the script is
  // empty a box answers its first button (OK, Yes, Retry).
  void AnswerNext(Button b) { answers_.push_back(b); }
  void set_today(Date d) { today_ = d; }
  void set_program_folder(std::string folder) { folder_ = std::move(folder); }
  void set_system_root(std::string root) { system_root_ = std::move(root); }
  void set_start_succeeds(bool ok) { start_ok_ = ok; }
  // Called inside each MessageBox, before it answers (to look at the window
  // while the box is up).
  void set_on_message(std::function<void(const Message&)> f) { on_message_ = std::move(f); }

  // --- Record -------------------------------------------------------------
  struct RunTimeErrorReport {
    int number;
    std::string description;
  };
  const std::vector<Message>& messages() const { return messages_; }
  const std::vector<RunTimeErrorReport>& run_time_errors() const { return errors_; }
  // Every StartProgram call, whether the program started or not.
  const std::vector<std::string>& started() const { return started_; }
  bool ended() const { return end_count_ > 0; }
  int end_count() const { return end_count_; }
  // Deletions and copies that succeeded.
  const std::vector<std::string>& deleted() const { return deleted_; }
  struct Copy {
    std::string from;
    std::string to;
    friend bool operator==(const Copy&, const Copy&) = default;
  };
  const std::vector<Copy>& copied() const { return copied_; }

  // --- Desk ---------------------------------------------------------------
  Button MessageBox(const Message& message) override;
  void RunTimeError(int number, const std::string& description) override;
  bool StartProgram(const std::string& path) override;
  void EndProgram() override { ++end_count_; }
  bool FileExists(const std::string& path) override;
  bool CopyFile(const std::string& from, const std::string& to) override;
  bool DeleteFile(const std::string& path) override;
  Date Today() override { return today_; }
  std::string ProgramFolder() override { return folder_; }
  std::string SystemPath(const std::string& windows_path) override;
  std::string ProgramTitle() override { return title_; }

 private:
  std::string title_;
  std::deque<Button> answers_;
  Date today_{2026, 11, 15};
  std::string folder_ = ".";
  std::string system_root_ = "drive_c";
  bool start_ok_ = true;
  std::function<void(const Message&)> on_message_;
  std::vector<Message> messages_;
  std::vector<RunTimeErrorReport> errors_;
  std::vector<std::string> started_;
  std::vector<std::string> deleted_;
  std::vector<Copy> copied_;
  int end_count_ = 0;
};

}  // namespace desk

#endif  // NUVADRI_DESK_SCRIPTED_DESK_H_
