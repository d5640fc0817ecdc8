#include "desk/qt/qt_desk.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "desk/desk.h"
#include "desk/files.h"

namespace desk {

namespace {

QString ToQt(const std::string& s) { return QString::fromStdString(s); }

QMessageBox::Icon QtIcon(Icon icon) {
  switch (icon) {
    case Icon::kNone:
      return QMessageBox::NoIcon;
    case Icon::kCritical:
      return QMessageBox::Critical;
    case Icon::kQuestion:
      return QMessageBox::Question;
    case Icon::kExclamation:
      return QMessageBox::Warning;
    case Icon::kInformation:
      return QMessageBox::Information;
  }
  return QMessageBox::NoIcon;
}

// The buttons of a set in their order: the first is the default, Cancel (or
// else the last) answers Escape and the close box.
std::vector<std::pair<Button, QMessageBox::StandardButton>> ButtonsOf(Buttons buttons) {
  switch (buttons) {
    case Buttons::kOk:
      return {{Button::kOk, QMessageBox::Ok}};
    case Buttons::kOkCancel:
      return {{Button::kOk, QMessageBox::Ok}, {Button::kCancel, QMessageBox::Cancel}};
    case Buttons::kYesNo:
      return {{Button::kYes, QMessageBox::Yes}, {Button::kNo, QMessageBox::No}};
    case Buttons::kYesNoCancel:
      return {{Button::kYes, QMessageBox::Yes},
              {Button::kNo, QMessageBox::No},
              {Button::kCancel, QMessageBox::Cancel}};
    case Buttons::kRetryCancel:
      return {{Button::kRetry, QMessageBox::Retry}, {Button::kCancel, QMessageBox::Cancel}};
  }
  return {{Button::kOk, QMessageBox::Ok}};
}

// Message texts join their lines with CR LF; a label breaks on LF alone.
QString DisplayText(const std::string& text) {
  QString s = ToQt(text);
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return s;
}

}  // namespace

QtDesk::QtDesk(std::string program_title, std::string drive_c_root)
    : title_(std::move(program_title)),
      drive_c_root_(drive_c_root.empty() ? DriveCRoot() : std::move(drive_c_root)) {}

Button QtDesk::MessageBox(const Message& message) {
  QMessageBox box;
  box.setWindowTitle(ToQt(message.title.empty() ? title_ : message.title));
  box.setTextFormat(Qt::PlainText);  // a "<" in a message is shown, not parsed
  box.setText(DisplayText(message.text));
  box.setIcon(QtIcon(message.icon));

  std::vector<std::pair<Button, QMessageBox::StandardButton>> buttons = ButtonsOf(message.buttons);
  QMessageBox::StandardButtons set;
  for (const auto& [ours, theirs] : buttons) set |= theirs;
  box.setStandardButtons(set);
  box.setDefaultButton(buttons.front().second);
  Button escape = buttons.back().first;
  QMessageBox::StandardButton escape_button = buttons.back().second;
  for (const auto& [ours, theirs] : buttons) {
    if (ours == Button::kCancel) {
      escape = ours;
      escape_button = theirs;
    }
  }
  box.setEscapeButton(escape_button);

  box.exec();
  QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
  for (const auto& [ours, theirs] : buttons) {
    if (theirs == pressed) return ours;
  }
  return escape;
}

void QtDesk::RunTimeError(int number, const std::string& description) {
  QMessageBox box;
  box.setWindowTitle(ToQt(title_));
  box.setTextFormat(Qt::PlainText);
  box.setText(DisplayText(RunTimeErrorText(number, description)));
  box.setIcon(QMessageBox::Critical);
  box.setStandardButtons(QMessageBox::Ok);
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Ok);
  box.exec();
}

bool QtDesk::StartProgram(const std::string& path) {
  QFileInfo program(ToQt(path));
  if (!program.isFile()) return false;
  QString absolute = program.absoluteFilePath();
  // An absolute path, so the program is taken from where it lies and never
  // looked up on the search path.
  return QProcess::startDetached(absolute, {}, program.absolutePath());
}

void QtDesk::EndProgram() {
  std::fflush(nullptr);
  std::_Exit(0);
}

bool QtDesk::FileExists(const std::string& path) { return FileExistsOnDisk(path); }

bool QtDesk::CopyFile(const std::string& from, const std::string& to) {
  return CopyFileOnDisk(from, to);
}

bool QtDesk::DeleteFile(const std::string& path) { return DeleteFileOnDisk(path); }

Date QtDesk::Today() {
  QDate today = QDate::currentDate();
  return Date{today.year(), today.month(), today.day()};
}

std::string QtDesk::ProgramFolder() {
  QString folder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
  while (folder.size() > 1 &&
         (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))) {
    folder.chop(1);
  }
  return folder.toStdString();
}

std::string QtDesk::SystemPath(const std::string& windows_path) {
  return MapWindowsPath(drive_c_root_, windows_path);
}

}  // namespace desk
