#include "program_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pecheck {
namespace {

constexpr const char* kList = R"(# machine  DLL!function  source
any    KERNEL32.dll!CreateFileW  learn fileapi: Windows XP
amd64  KERNEL32.dll!RtlVirtualUnwind  x64 only
i386   msvcrt.dll!_setjmp3  i386 only
# not COMCTL32.dll!SetWindowSubclass: by ordinal only in comctl32 5.82
any    COMCTL32.dll!InitCommonControlsEx  comctl32 4.70
)";

TEST(AllowedImportsTest, MatchesDllsWithoutCaseFunctionsExactlyPerMachine) {
  AllowedImports list = AllowedImports::Parse(kList);
  EXPECT_TRUE(list.Allows("kernel32.DLL", "CreateFileW", kMachineI386));
  EXPECT_FALSE(list.Allows("KERNEL32.dll", "createfilew", kMachineI386));
  EXPECT_TRUE(list.Allows("KERNEL32.dll", "RtlVirtualUnwind", kMachineAmd64));
  EXPECT_FALSE(list.Allows("KERNEL32.dll", "RtlVirtualUnwind", kMachineI386));
  EXPECT_FALSE(list.Allows("msvcrt.dll", "_setjmp3", kMachineAmd64));
  EXPECT_FALSE(list.Allows("COMCTL32.dll", "SetWindowSubclass", kMachineI386));
  EXPECT_EQ(list.WhyNot("comctl32.dll", "SetWindowSubclass"), "by ordinal only in comctl32 5.82");
  EXPECT_FALSE(list.KnowsDll("libwinpthread-1.dll"));
  // A line without its machine, its DLL!function or its source is refused, by number.
  for (const char* line :
       {"any KERNEL32.dll!CreateFileW", "x86 KERNEL32.dll!CreateFileW src", "any CreateFileW src",
        "any KERNEL32.dll! src", "# not KERNEL32.dll!CreateFileW"}) {
    try {
      AllowedImports::Parse(std::string("\nany USER32.dll!GetDC src\n") + line);
      ADD_FAILURE() << "accepted: " << line;
    } catch (const std::runtime_error& error) {
      EXPECT_TRUE(std::string(error.what()).starts_with("line 3: ")) << error.what();
    }
  }
}

// A clean program passes; each fault found in (or feared for) the builds
// gives one line of its own.
TEST(CheckProgramTest, EachFaultGivesOneLine) {
  PeImage image;
  image.machine = kMachineI386;
  image.subsystem = kSubsystemGui;
  image.imports = {{"KERNEL32.dll", false, {{"CreateFileW", 0}}},
                   {"COMCTL32.dll", false, {{"InitCommonControlsEx", 0}}}};
  image.has_version_info = true;
  image.version_strings = {{"FileDescription", "Nuvadri: newcomer review"}};
  const Expectation expected{kMachineI386, kSubsystemGui, /*version_info=*/true};
  const AllowedImports list = AllowedImports::Parse(kList);
  EXPECT_EQ(CheckProgram(image, "Tovalek.exe", expected, list), std::vector<std::string>{});

  image.machine = kMachineAmd64;
  image.subsystem = kSubsystemConsole;
  image.imports[0].functions.push_back({"", 17});
  image.imports[1].functions.push_back({"SetWindowSubclass", 0});
  image.imports[1].functions.push_back({"DefSubclassProc", 0});
  image.imports.push_back({"libwinpthread-1.dll", true, {{"pthread_create", 0}}});
  image.manifests = {"<trustInfo><v3:requestedExecutionLevel level='asInvoker'/></trustInfo>"};
  image.has_version_info = false;
  image.version_strings = {{"FileDescription", "Nuvadri settings Updater"}};
  const std::string installer =
      ": Windows takes a 32-bit program without an execution level that holds it for an installer";
  EXPECT_EQ(
      CheckProgram(image, "setup.exe", expected, list),
      (std::vector<std::string>{
          "machine is amd64, expected i386", "subsystem is console (3), expected GUI (2)",
          "imports KERNEL32.dll by ordinal 17 (only names are checked)",
          "imports COMCTL32.dll!SetWindowSubclass, not allowed on i386: by ordinal only in "
          "comctl32 5.82",
          "imports COMCTL32.dll!DefSubclassProc, not allowed on i386 (not in the allowed list)",
          "delay-loads from libwinpthread-1.dll (1 functions), not one of the Windows DLLs the "
          "allowed list names",
          "carries an application manifest (RT_MANIFEST); the programs ship without",
          "its manifest asks for requestedExecutionLevel level=\"asInvoker\": Windows no longer "
          "virtualizes its file writes",
          "has no VERSIONINFO resource", "file name holds \"setup\"" + installer,
          "version string FileDescription \"Nuvadri settings Updater\" holds \"update\"" +
              installer}));
}

TEST(CheckProgramTest, FindsExecutionLevelsOnlyInElements) {
  EXPECT_EQ(RequestedExecutionLevels(R"(<?xml version="1.0"?>
    <!-- <requestedExecutionLevel level="requireAdministrator"/> -->
    <![CDATA[<requestedExecutionLevel level="highestAvailable"/>]]>
    <requestedExecutionLevel uiAccess="false" level = "asInvoker"></requestedExecutionLevel>
    <requestedExecutionLevel/><requestedExecutionLevelX level="x"/>)"),
            (std::vector<std::string>{"asInvoker", ""}));
  EXPECT_EQ(InstallerWord("MORUNDA-PATCH"), "patch");
  EXPECT_EQ(InstallerWord("Tovalek.exe"), "");
}

}  // namespace
}  // namespace pecheck
