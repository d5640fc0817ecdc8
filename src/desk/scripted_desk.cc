#include "desk/scripted_desk.h"

#include "desk/files.h"

namespace desk {

namespace {

Button FirstButton(Buttons buttons) {
  switch (buttons) {
    case Buttons::kOk:
    case Buttons::kOkCancel:
      return Button::kOk;
    case Buttons::kYesNo:
    case Buttons::kYesNoCancel:
      return Button::kYes;
    case Buttons::kRetryCancel:
      return Button::kRetry;
  }
  return Button::kOk;
}

}  // namespace

Button ScriptedDesk::MessageBox(const Message& message) {
  Message shown = message;
  if (shown.title.empty()) shown.title = title_;
  messages_.push_back(shown);
  if (on_message_) on_message_(shown);
  if (answers_.empty()) return FirstButton(message.buttons);
  Button b = answers_.front();
  answers_.pop_front();
  return b;
}

void ScriptedDesk::RunTimeError(int number, const std::string& description) {
  errors_.push_back({number, description});
}

bool ScriptedDesk::StartProgram(const std::string& path) {
  started_.push_back(path);
  return start_ok_ && FileExistsOnDisk(path);
}

bool ScriptedDesk::FileExists(const std::string& path) { return FileExistsOnDisk(path); }

bool ScriptedDesk::CopyFile(const std::string& from, const std::string& to) {
  bool ok = CopyFileOnDisk(from, to);
  if (ok) copied_.push_back({from, to});
  return ok;
}

bool ScriptedDesk::DeleteFile(const std::string& path) {
  bool ok = DeleteFileOnDisk(path);
  if (ok) deleted_.push_back(path);
  return ok;
}

std::string ScriptedDesk::SystemPath(const std::string& windows_path) {
  return MapWindowsPath(system_root_, windows_path);
}

}  // namespace desk
