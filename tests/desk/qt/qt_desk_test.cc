#include "desk/qt/qt_desk.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "desk/temp_folder.h"

namespace desk {
namespace {

namespace fs = std::filesystem;
using nuvadri_test::ReadFile;
using nuvadri_test::TempFolder;
using nuvadri_test::WriteFile;

class QtDeskTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (QApplication::instance() == nullptr) {
      static int argc = 1;
      static char name[] = "desk_qt_tests";
      static char* argv[] = {name, nullptr};
      // Never destroyed: Qt's own globals are gone by the time static
      // objects end, and a QApplication ended then crashes.
      new QApplication(argc, argv);
    }
  }

  // Runs act on the message box once it is up (checked every few ms).
  static void WhenBoxIsUp(std::function<void(QMessageBox*)> act) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        poll->stop();
        poll->deleteLater();
        act(box);
      }
    });
    poll->start(5);
  }

  QtDesk desk_{"Bintora", "/drive_c"};
};

TEST_F(QtDeskTest, ShowsTheMessageAsGivenAndReturnsTheButtonPressed) {
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton default_button = QMessageBox::NoButton;
  WhenBoxIsUp([&](QMessageBox* box) {
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    buttons = box->standardButtons();
    default_button = box->standardButton(box->defaultButton());
    box->button(QMessageBox::No)->click();
  });
  Button pressed = desk_.MessageBox({.text = "Maaf <b>x</b>\r\nSilahkan Chek ulang",
                                     .title = "Kerusakan System",
                                     .icon = Icon::kQuestion,
                                     .buttons = Buttons::kYesNo});
  EXPECT_EQ(pressed, Button::kNo);
  EXPECT_EQ(title, "Kerusakan System");
  EXPECT_EQ(text, "Maaf <b>x</b>\nSilahkan Chek ulang");
  EXPECT_EQ(icon, QMessageBox::Question);
  EXPECT_EQ(buttons, QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(default_button, QMessageBox::Yes);
}

TEST_F(QtDeskTest, BoxWithoutTitleShowsTheProgramTitle) {
  QString title;
  WhenBoxIsUp([&](QMessageBox* box) {
    title = box->windowTitle();
    box->button(QMessageBox::Ok)->click();
  });
  EXPECT_EQ(desk_.MessageBox({.text = "x"}), Button::kOk);
  EXPECT_EQ(title, "Bintora");
}

TEST_F(QtDeskTest, EscapeAnswersCancelWhereThereIsOne) {
  WhenBoxIsUp([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
  EXPECT_EQ(desk_.MessageBox(
                {.text = "Peringatan", .icon = Icon::kCritical, .buttons = Buttons::kOkCancel}),
            Button::kCancel);
  WhenBoxIsUp([](QMessageBox* box) { box->close(); });
  EXPECT_EQ(desk_.MessageBox({.buttons = Buttons::kYesNoCancel}), Button::kCancel);
}

TEST_F(QtDeskTest, EscapeAnswersTheLastButtonWithoutCancel) {
  WhenBoxIsUp([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
  EXPECT_EQ(desk_.MessageBox({.buttons = Buttons::kYesNo}), Button::kNo);
  WhenBoxIsUp([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
  EXPECT_EQ(desk_.MessageBox({.buttons = Buttons::kOk}), Button::kOk);
}

TEST_F(QtDeskTest, RunTimeErrorIsTheStandardReport) {
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  WhenBoxIsUp([&](QMessageBox* box) {
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    buttons = box->standardButtons();
    QTest::keyClick(box, Qt::Key_Return);
  });
  desk_.RunTimeError(3024, "Could not find file 'C:\\Nuvadri\\Sarokim.dll'.");
  EXPECT_EQ(title, "Bintora");
  EXPECT_EQ(text, "Run-time error '3024':\n\nCould not find file 'C:\\Nuvadri\\Sarokim.dll'.");
  EXPECT_EQ(icon, QMessageBox::Critical);
  EXPECT_EQ(buttons, QMessageBox::Ok);
}

TEST_F(QtDeskTest, ProgramFolderIsTheExecutablesFolderWithoutTrailingSeparator) {
  std::string folder = desk_.ProgramFolder();
  EXPECT_EQ(folder, QDir::toNativeSeparators(QCoreApplication::applicationDirPath()).toStdString());
  ASSERT_FALSE(folder.empty());
  EXPECT_NE(folder.back(), '/');
  EXPECT_NE(folder.back(), '\\');
}

#ifndef _WIN32
TEST_F(QtDeskTest, SystemPathsLieBelowTheDriveCRoot) {
  EXPECT_EQ(desk_.SystemPath("C:\\WINDOWS\\Installer\\x\\Gromvale.dll"),
            "/drive_c/WINDOWS/Installer/x/Gromvale.dll");
}

class QtDeskStartProgramTest : public QtDeskTest {
 protected:
  // A program named like the updater, which writes the folder it runs in.
  std::string MakeProgram(fs::perms perms) {
    fs::path program = folder_.path() / "Morunda.dll";
    WriteFile(program, "#!/bin/sh\npwd -P > ran.tmp && mv ran.tmp ran\n");
    fs::permissions(program, perms);
    return program.string();
  }

  // What the program wrote, once it has run (at most a few seconds).
  std::string WaitForRun() {
    fs::path ran = folder_.path() / "ran";
    for (int i = 0; i < 500 && !fs::exists(ran); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ReadFile(ran);
  }

  TempFolder folder_;
};

TEST_F(QtDeskStartProgramTest, StartsAnyExecutableFileInItsOwnFolderWithoutWaiting) {
  std::string program = MakeProgram(fs::perms::owner_all);
  fs::path before = fs::current_path();
  EXPECT_TRUE(desk_.StartProgram(program));
  EXPECT_EQ(WaitForRun(), fs::canonical(folder_.path()).string() + "\n");
  EXPECT_EQ(fs::current_path(), before);
}

TEST_F(QtDeskStartProgramTest, ReportsAProgramThatCannotStart) {
  EXPECT_FALSE(desk_.StartProgram(folder_ / "Morunda.dll"));  // missing
  EXPECT_FALSE(desk_.StartProgram(folder_.str()));            // a folder
  std::string program = MakeProgram(fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(desk_.StartProgram(program));  // not executable
}

TEST(QtDeskEndProgram, EndsAtOnceWithoutExitHandlersAndFlushesOutput) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        static char buffer[256];
        std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);  // held back until flushed
        std::atexit([] { std::fputs("exit handler ran", stderr); });
        std::fputs("flushed", stderr);
        QtDesk("Sulvaro", "/drive_c").EndProgram();
      },
      ::testing::ExitedWithCode(0), "^flushed$");
}
#endif

}  // namespace
}  // namespace desk
