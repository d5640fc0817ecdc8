// Every Access-written fixture reads as the independent reader's dump says:
// same tables, columns, row counts, values and index orders.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "common/own_programs.h"
#include "jet/database.h"
#include "jet/dump.h"
#include "jet/text.h"
#include "jet_fixtures.h"

namespace {

using nlohmann::json;

std::vector<std::string> ConformanceFiles() {
  auto files = jet_test::FixtureFiles({"access/jet3", "access/jet4", "peer"}, {".mdb"});
  if (files.empty()) files.push_back("");  // one skipped case
  return files;
}

bool IsDecimalType(const std::string& t) {
  return t == "DOUBLE" || t == "FLOAT" || t == "MONEY" || t == "NUMERIC";
}

// The Jet 3 dumps were made by a reader that took Jet 3 text for UTF-8, so
// that every byte above 0x7F not part of a valid UTF-8 sequence became U+FFFD;
// we read the file's code page (Windows-1252). To compare, our text is turned
// back into its Windows-1252 bytes and read as UTF-8 that way.
std::string AsTheirJet3Reader(const std::string& ours) {
  std::string bytes;
  for (size_t i = 0; i < ours.size();) {
    uint8_t c = static_cast<uint8_t>(ours[i]);
    uint32_t cp = c;
    size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (n > 1) {
      cp = c & (0xFF >> (n + 1));
      for (size_t k = 1; k < n && i + k < ours.size(); ++k) cp = (cp << 6) | (ours[i + k] & 0x3F);
    }
    i += n;
    uint8_t b = '?';
    if (cp < 0x100) {
      b = static_cast<uint8_t>(cp);
    } else {
      for (int x = 0x80; x < 0xA0; ++x) {
        if (jet::Cp1252ToUnicode(static_cast<uint8_t>(x)) == cp) b = static_cast<uint8_t>(x);
      }
    }
    bytes.push_back(static_cast<char>(b));
  }
  // Lenient UTF-8 reading: each maximal invalid part becomes one U+FFFD.
  std::string out;
  for (size_t i = 0; i < bytes.size();) {
    uint8_t c = static_cast<uint8_t>(bytes[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    size_t need = (c >= 0xC2 && c <= 0xDF)   ? 2
                  : (c >= 0xE0 && c <= 0xEF) ? 3
                  : (c >= 0xF0 && c <= 0xF4) ? 4
                                             : 0;
    size_t k = 1;
    while (need && k < need && i + k < bytes.size()) {
      uint8_t d = static_cast<uint8_t>(bytes[i + k]);
      uint8_t lo = 0x80, hi = 0xBF;
      if (k == 1 && c == 0xE0) lo = 0xA0;
      if (k == 1 && c == 0xED) hi = 0x9F;
      if (k == 1 && c == 0xF0) lo = 0x90;
      if (k == 1 && c == 0xF4) hi = 0x8F;
      if (d < lo || d > hi) break;
      ++k;
    }
    if (need && k == need) {
      out.append(bytes, i, k);
    } else {
      out.append("\xEF\xBF\xBD");
    }
    i += k;
  }
  return out;
}

// Compares one value; a description of the difference, or "".
std::string CompareValue(const json& want, const json& got, const std::string& type, bool jet3) {
  if (want.is_null() || got.is_null()) return want == got ? "" : "null differs";
  if (IsDecimalType(type)) {
    double a = std::strtod(want.get<std::string>().c_str(), nullptr);
    double b = std::strtod(got.get<std::string>().c_str(), nullptr);
    if (a == b || (std::isnan(a) && std::isnan(b))) return "";
    if (type == "FLOAT" && std::fabs(a - b) <= std::fabs(a) * 1e-7) return "";
    return "decimal differs";
  }
  if (type == "BYTE") {
    // Their reader gives Access bytes as signed; Access's Byte is 0..255.
    return (want.get<int>() & 0xFF) == got.get<int>() ? "" : "byte differs";
  }
  if (jet3 && want.is_string() && got.is_string()) {
    return want.get<std::string>() == AsTheirJet3Reader(got.get<std::string>()) ? ""
                                                                                : "text differs";
  }
  return want == got ? "" : "differs";
}

class ConformanceTest : public testing::TestWithParam<std::string> {};

TEST_P(ConformanceTest, ReadsAsTheIndependentDumpSays) {
  const std::string path = GetParam();
  if (path.empty()) GTEST_SKIP() << "shared fixtures not found under " << jet_test::FixtureDir();
  std::ifstream in(path.substr(0, path.size() - 4) + ".json");
  ASSERT_TRUE(in) << "no dump beside " << path;
  json want = json::parse(in);

  auto db = jet::Database::Open(path, jet::OpenMode::kReadOnly);
  ASSERT_TRUE(db.ok()) << db.status().ToString();
  auto text = jet::DumpJson(db.value());
  ASSERT_TRUE(text.ok()) << text.status().ToString();
  json got = json::parse(text.value());

  EXPECT_EQ(got["format"], want["format"]);
  const bool jet3 = want["format"].get<std::string>().find("VERSION_3") != std::string::npos;
  std::map<std::string, json> got_tables;
  for (const auto& t : got["tables"]) got_tables[t["name"]] = t;
  EXPECT_EQ(got_tables.size(), want["tables"].size());
  for (const auto& wt : want["tables"]) {
    const std::string name = wt["name"];
    SCOPED_TRACE("table " + name);
    ASSERT_TRUE(got_tables.count(name)) << "table missing";
    const json& gt = got_tables[name];
    EXPECT_EQ(gt["rowCount"], wt["rowCount"]);
    EXPECT_EQ(gt["columns"], wt["columns"]);
    std::map<std::string, json> got_indexes;
    for (const auto& x : gt["indexes"]) got_indexes[x["name"]] = x;
    EXPECT_EQ(got_indexes.size(), wt["indexes"].size());
    for (const auto& wx : wt["indexes"]) {
      ASSERT_TRUE(got_indexes.count(wx["name"])) << "index " << wx["name"] << " missing";
      EXPECT_EQ(got_indexes[wx["name"]], wx) << "index " << wx["name"];
    }
    ASSERT_EQ(gt["rows"].size(), wt["rows"].size());
    int reported = 0;
    for (size_t r = 0; r < wt["rows"].size(); ++r) {
      for (size_t c = 0; c < wt["columns"].size(); ++c) {
        std::string diff =
            CompareValue(wt["rows"][r][c], gt["rows"][r][c], wt["columns"][c]["type"], jet3);
        if (!diff.empty() && reported++ < 5) {
          ADD_FAILURE() << "row " << r << " column " << wt["columns"][c]["name"] << ": " << diff
                        << ": want " << wt["rows"][r][c] << ", got " << gt["rows"][r][c];
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ConformanceTest, testing::ValuesIn(ConformanceFiles()),
                         [](const testing::TestParamInfo<std::string>& param) {
                           return jet_test::TestName(param.param);
                         });

// jet-dump prints the same JSON that DumpJson builds, and fails cleanly on a
// file that is not there.
TEST(JetDumpTest, PrintsTheDumpAndFailsOnMissingFiles) {
  if (!jet_test::HaveFixtures()) GTEST_SKIP() << "shared fixtures not found";
  const std::string tool = std::string(NUVADRI_BINARY_DIR) + "/apps/jet-dump";
  if (!std::filesystem::exists(tool)) GTEST_SKIP() << "jet-dump not built";
  const std::string file = jet_test::FixtureDir() + "/access/jet3/testV1997.mdb";
  std::string printed;
  {
    FILE* p = popen(nuvadri_test::ProgramCommand(tool, "'" + file + "'").c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) printed.append(buf, n);
    EXPECT_EQ(pclose(p), 0);
  }
  auto db = jet::Database::Open(file, jet::OpenMode::kReadOnly);
  ASSERT_TRUE(db.ok());
  EXPECT_EQ(printed, jet::DumpJson(db.value()).value());
  int rc =
      std::system(nuvadri_test::ProgramCommand(tool, "/nonexistent/x.mdb 2>/dev/null").c_str());
  EXPECT_NE(rc, 0);
}

}  // namespace
