#include "pe_image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "common/shared.h"
#include "pe/pe_builder.h"

namespace pecheck {
namespace {

using pecheck_test::Bytes;

std::set<std::string> Names(const PeImage& image) {
  std::set<std::string> names;
  for (const ImportedDll& dll : image.imports) {
    for (const ImportedFunction& function : dll.functions) {
      names.insert(
          dll.name + "!" +
          (function.name.empty() ? "#" + std::to_string(function.ordinal) : function.name) +
          (dll.delay_loaded ? " (delay)" : ""));
    }
  }
  return names;
}

Bytes Program(uint16_t machine) {
  return pecheck_test::BuildPe(
      machine, kSubsystemGui,
      {{"KERNEL32.dll", {"CreateFileW", "#17"}},
       {"comdlg32.dll", {"GetOpenFileNameW"}, /*delay_loaded=*/true},
       {"msvcrt.dll", {"_wfopen"}}},
      {{24, Bytes{0xEF, 0xBB, 0xBF, '<', 'a', '/', '>'}},
       {16, pecheck_test::VersionInfo(
                {{u"FileDescription", u"Pembaru D\u00e9sa"}, {u"ProductName", u"Nuvadri"}})}});
}

TEST(PeImageTest, ReadsWhatTheCheckNeedsFromBothWidths) {
  for (uint16_t machine : {kMachineI386, kMachineAmd64}) {
    SCOPED_TRACE(MachineName(machine));
    PeImage image = ReadPeImage(Program(machine));
    EXPECT_EQ(image.machine, machine);
    EXPECT_EQ(image.pe32_plus, machine == kMachineAmd64);
    EXPECT_EQ(image.subsystem, kSubsystemGui);
    EXPECT_EQ(Names(image), (std::set<std::string>{"KERNEL32.dll!CreateFileW", "KERNEL32.dll!#17",
                                                   "msvcrt.dll!_wfopen",
                                                   "comdlg32.dll!GetOpenFileNameW (delay)"}));
    EXPECT_EQ(image.manifests, std::vector<std::string>{"<a/>"});  // the byte mark dropped
    EXPECT_TRUE(image.has_version_info);
    using Strings = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(image.version_strings,
              (Strings{{"FileDescription", "Pembaru D\xC3\xA9sa"}, {"ProductName", "Nuvadri"}}));
  }
}

// Every cut and every damaged byte of an image is read or refused with a
// PeError: never a read outside it (the sanitized build sees those), never a
// loop without end.
TEST(PeImageTest, BrokenImagesAreRefusedNotOverrun) {
  const Bytes whole = Program(kMachineI386);
  size_t refused = 0;
  auto read = [&](const Bytes& bytes) {
    try {
      ReadPeImage(bytes);
    } catch (const PeError&) {
      ++refused;
    }
  };
  for (size_t size = 0; size < whole.size(); ++size) {
    read(Bytes(whole.begin(), whole.begin() + size));
  }
  EXPECT_EQ(refused, whole.size()) << "a cut image was read as whole";
  for (size_t at = 0; at < whole.size(); ++at) {
    for (uint8_t value : {uint8_t{0x00}, uint8_t{0x7F}, uint8_t{0xFF}}) {
      Bytes damaged = whole;
      damaged[at] = value;
      read(damaged);
    }
  }
}

// The programs of a Windows build beside this checkout, when there is one,
// read as binutils' objdump reads them.
TEST(PeImageTest, ReadsTheBuiltProgramsAsObjdumpDoes) {
  int checked = 0;
  for (auto [folder, machine, objdump] :
       {std::tuple{"build-win32", kMachineI386, "i686-w64-mingw32-objdump"},
        std::tuple{"build-win", kMachineAmd64, "x86_64-w64-mingw32-objdump"}}) {
    for (const char* name : {"Tovalek.exe", "Morunda.dll", "jet-dump.exe"}) {
      std::filesystem::path program =
          std::filesystem::path(NUVADRI_SOURCE_DIR) / folder / "apps" / name;
      if (!std::filesystem::exists(program)) continue;
      SCOPED_TRACE(program.string());
      std::ifstream in(program, std::ios::binary);
      PeImage image = ReadPeImage(Bytes(std::istreambuf_iterator<char>(in), {}));
      EXPECT_EQ(image.machine, machine);
      // objdump -p lists each DLL's functions as "<tab>vma<tab>hint name" under "DLL Name: X".
      bool ok = false;
      std::istringstream listing(nuvadri_test::CommandOutput(
          std::string(objdump) + " -p '" + program.string() +
              "' | awk '/DLL Name:/ {dll = $3; next} /^$/ {dll = \"\"}"
              " dll != \"\" && /^\\t[0-9a-f]+\\t/ {print dll \"!\" $3}'",
          &ok));
      if (!ok) continue;
      std::set<std::string> expected;
      for (std::string line; std::getline(listing, line);) expected.insert(line);
      EXPECT_EQ(Names(image), expected);
      ++checked;
    }
  }
  if (checked == 0) GTEST_SKIP() << "no Windows build in build-win32/apps or build-win/apps";
}

}  // namespace
}  // namespace pecheck
