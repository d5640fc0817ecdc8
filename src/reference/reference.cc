/*
 * Reads reference area data and two code lists from CSV files, turns them into six text tables
 * laid out like the village application's own tables, checks them, and writes them into a new
 * database. ReadSource fills a Source through ReadAreas and ReadEntries, which rest on ReadColumns
 * and ParseCsv. BuildTables sorts the areas by dotted code, uppercases names and ties each row to
 * its parent through maps built from the table above it. CheckTables runs the checks top down,
 * from provinces to villages, each passing what it learned to the next through a Regions record,
 * then adds notes. WriteReferenceSource creates the database and one table per spec.
 */
#include "reference/reference.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "jet/create.h"
#include "jet/index_key.h"
#include "jet/value.h"

namespace reference {
namespace {

namespace fs = std::filesystem;
using jet::Code;
using jet::ColumnSpec;
using jet::ColumnType;
using jet::IndexSpec;
using jet::Status;
using jet::TableSpec;

// ------------------------------------------------------------ layout

struct ColumnDef {
  // The column's name in the written table, and its maximum length in UTF-16 units, checked by
  // CheckShape and given to the engine as the column length.
  const char* name;
  int length;
};

// The shipped layout: the columns the refresh copies come first, with the
// sizes of the village application's own tables.
const std::vector<ColumnDef> kPropinsi = {{"KodeProp", 2}, {"NamaProp", 50}, {"Catatan", 50}};
const std::vector<ColumnDef> kKabupaten = {{"KodeKab", 4},  {"NoProp", 3},      {"NamaKab", 60},
                                           {"Ibukota", 50}, {"Keterangan", 50}, {"Catatan", 50}};
const std::vector<ColumnDef> kKecamatan = {{"Kabupaten", 80}, {"NamaKec", 60}, {"Catatan", 50}};
const std::vector<ColumnDef> kDesa = {
    {"KodeDesa", 10}, {"NamaDesa", 60}, {"NamaKec", 60}, {"Catatan", 50}};
const std::vector<ColumnDef> kSuku = {{"Kode", 5}, {"NamaSuku", 60}, {"Daerah", 60}};
const std::vector<ColumnDef> kPekerjaan = {{"Kode", 5}, {"NamaPekerjaan", 60}, {"Kelompok", 60}};

// The map is built on first use; at() throws std::out_of_range for a table name that is not one of
// the six.
const std::vector<ColumnDef>& Layout(const std::string& table) {
  static const std::map<std::string, const std::vector<ColumnDef>*> layouts = {
      {"Propinsi", &kPropinsi}, {"Kabupaten", &kKabupaten}, {"Kecamatan", &kKecamatan},
      {"Desa", &kDesa},         {"Suku", &kSuku},           {"Pekerjaan", &kPekerjaan}};
  return *layouts.at(table);
}

// Every column becomes text with its layout length, in layout order; the indexes are passed
// through unchanged.
TableSpec Spec(const std::string& table, std::vector<IndexSpec> indexes) {
  TableSpec spec{table, {}, std::move(indexes)};
  for (const ColumnDef& c : Layout(table)) {
    ColumnSpec col;
    col.name = c.name;
    col.type = ColumnType::kText;
    col.length = c.length;
    spec.columns.push_back(col);
  }
  return spec;
}

// A one-column index: a primary key is named "PrimaryKey", any other index takes its column's
// name.
IndexSpec Key(const char* column, bool primary) {
  IndexSpec index;
  index.name = primary ? "PrimaryKey" : column;
  index.columns = {{column, true}};
  index.primary = primary;
  return index;
}

// ------------------------------------------------------------ text

std::string Upper(std::string s) {
  // Only ASCII a-z change; bytes of multibyte UTF-8 are all 0x80 or above and stay as they are.
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// For example "11.01.02" becomes "110102".
std::string WithoutDots(const std::string& code) {
  std::string out;
  for (char c : code) {
    if (c != '.') out += c;
  }
  return out;
}

bool AllDigits(const std::string& s) {
  // An empty string is not all digits; only ASCII '0' to '9' count.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Characters as the engine counts them: UTF-16 code units.
size_t TextLength(const std::string& utf8) {
  size_t n = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    // Every byte that is not a continuation byte (10xxxxxx) starts a character; a lead byte of
    // 0xF0 or more starts a four-byte sequence, which needs a surrogate pair in UTF-16 and so
    // counts 2. "é" (C3 A9) counts 1.
    if ((c & 0xC0) != 0x80) n += (c >= 0xF0) ? 2 : 1;
  }
  return n;
}

// Empty is not trimmed; only the space character is looked for at either end, not tabs or line
// ends.
bool Trimmed(const std::string& s) { return !s.empty() && s.front() != ' ' && s.back() != ' '; }

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// Codes as the published lists order them: each dotted part compared as a
// number, so that a longer part sorts after a shorter one.
bool CodeLess(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    size_t ie = a.find('.', i), je = b.find('.', j);
    if (ie == std::string::npos) ie = a.size();
    if (je == std::string::npos) je = b.size();
    std::string_view pa(a.data() + i, ie - i), pb(b.data() + j, je - j);
    // Parts of different lengths are ordered by length, so "9" sorts before "10", and in "11.1"
    // against "11.01" the shorter second part puts "11.1" first.
    if (pa.size() != pb.size()) return pa.size() < pb.size();
    // Parts of equal length compare byte by byte, which for digits is numeric order.
    if (pa != pb) return pa < pb;
    // Past the last dot these run one beyond the end; the min calls below allow for that.
    i = ie + 1;
    j = je + 1;
  }
  // All compared parts were equal: the code with less left over is first, so "11" sorts before
  // "11.01", and equal codes give false.
  return a.size() - std::min(i, a.size()) < b.size() - std::min(j, b.size());
}

// ------------------------------------------------------------ reading

Status ReadFile(const fs::path& path, std::string* out) {
  // The whole file is read in binary, so a byte order mark and CR bytes reach ParseCsv as they
  // are.
  std::ifstream in(path, std::ios::binary);
  if (!in) return jet::FileNotFound(path.string());
  std::ostringstream text;
  text << in.rdbuf();
  *out = text.str();
  return Status();
}

// A data file's rows by its header names: columns[k] is read into field k.
Status ReadColumns(const fs::path& path, const std::vector<std::string>& columns,
                   std::vector<std::vector<std::string>>* out) {
  std::string text;
  if (Status s = ReadFile(path, &text); !s.ok()) return s;
  std::vector<std::vector<std::string>> rows;
  if (Status s = ParseCsv(text, &rows); !s.ok()) {
    return Status(s.code(), path.string() + ": " + s.description());
  }
  // Row 0 is the header; the requested columns may stand anywhere in it, and other columns are
  // ignored.
  if (rows.empty()) return Status(Code::kCorrupt, path.string() + ": no header line");
  std::vector<size_t> where;
  for (const std::string& c : columns) {
    auto it = std::find(rows[0].begin(), rows[0].end(), c);
    if (it == rows[0].end()) {
      return Status(Code::kCorrupt, path.string() + ": no column '" + c + "'");
    }
    where.push_back(static_cast<size_t>(it - rows[0].begin()));
  }
  out->clear();
  for (size_t r = 1; r < rows.size(); ++r) {
    // The count is of parsed records with the header as 1; it matches the file's line only when
    // there are no blank lines and no quoted fields spanning lines.
    if (rows[r].size() != rows[0].size()) {
      return Status(Code::kCorrupt, path.string() + ": line " + std::to_string(r + 1) + " has " +
                                        std::to_string(rows[r].size()) + " fields, the header " +
                                        std::to_string(rows[0].size()));
    }
    std::vector<std::string> fields;
    for (size_t w : where) fields.push_back(rows[r][w]);
    out->push_back(std::move(fields));
  }
  return Status();
}

// Each Area takes code, parent, name in that order; without a parent column only two fields are
// read and the parent stays empty.
Status ReadAreas(const fs::path& path, const char* parent_column, std::vector<Area>* out) {
  std::vector<std::string> columns = {"code", "name"};
  if (parent_column != nullptr) columns.push_back(parent_column);
  std::vector<std::vector<std::string>> rows;
  if (Status s = ReadColumns(path, columns, &rows); !s.ok()) return s;
  out->clear();
  for (auto& r : rows) {
    out->push_back({std::move(r[0]), parent_column != nullptr ? std::move(r[2]) : std::string(),
                    std::move(r[1])});
  }
  return Status();
}

// Each Entry takes the id, the name and the group column's field, in that order.
Status ReadEntries(const fs::path& path, const char* group_column, std::vector<Entry>* out) {
  std::vector<std::vector<std::string>> rows;
  if (Status s = ReadColumns(path, {"id", "name", group_column}, &rows); !s.ok()) return s;
  out->clear();
  for (auto& r : rows) out->push_back({std::move(r[0]), std::move(r[1]), std::move(r[2])});
  return Status();
}

// ------------------------------------------------------------ checking

// Collects errors of one kind, keeping the first few in full.
class Errors {
 public:
  // kind prefixes every message, so the findings tell which check and table they came from.
  Errors(Findings* findings, std::string kind) : findings_(findings), kind_(std::move(kind)) {}
  // The summary is pushed when the object leaves scope: 13 errors give 10 full lines and then
  // "kind: 3 more".
  ~Errors() {
    if (count_ > kShown) {
      findings_->errors.push_back(kind_ + ": " + std::to_string(count_ - kShown) + " more");
    }
  }
  void Add(const std::string& what) {
    if (++count_ <= kShown) findings_->errors.push_back(kind_ + ": " + what);
  }

 private:
  static constexpr int kShown = 10;
  Findings* findings_;
  std::string kind_;
  int count_ = 0;
};

// An index past the row's end gives an empty string, so a row whose field count CheckShape already
// reported is checked as if those fields were empty, not read out of range.
const std::string& Field(const Row& row, size_t i) {
  static const std::string kNull;
  return i < row.size() ? row[i] : kNull;
}

// A row with the wrong field count is reported once and its lengths are skipped; each field's
// length is counted as TextLength does and held against the layout's.
void CheckShape(const Table& table, Findings* findings) {
  const auto& layout = Layout(table.name);
  Errors errors(findings, table.name);
  for (size_t r = 0; r < table.rows.size(); ++r) {
    const Row& row = table.rows[r];
    if (row.size() != layout.size()) {
      errors.Add("row " + std::to_string(r + 1) + " has " + std::to_string(row.size()) + " fields");
      continue;
    }
    for (size_t c = 0; c < layout.size(); ++c) {
      if (TextLength(row[c]) > static_cast<size_t>(layout[c].length)) {
        errors.Add("row " + std::to_string(r + 1) + " " + layout[c].name + " \"" + row[c] +
                   "\" is longer than " + std::to_string(layout[c].length));
      }
    }
  }
}

// Keys of column c must not repeat; names of column n must be present and
// trimmed.
void CheckKeyAndName(const Table& table, size_t key, size_t name, Findings* findings) {
  std::unordered_set<std::string> seen;
  Errors repeated(findings, table.name + " key repeated");
  Errors names(findings, table.name + " name");
  for (const Row& row : table.rows) {
    // An empty key counts like any other, so a second empty key is reported as repeated.
    if (!seen.insert(Field(row, key)).second) repeated.Add("\"" + Field(row, key) + "\"");
    if (!Trimmed(Field(row, name))) {
      names.Add("\"" + Field(row, name) + "\" of " + Field(row, key) + " is empty or not trimmed");
    }
  }
}

// Codes are stored without dots, so a regency code such as "1101" must be exactly 4 ASCII digits.
void CheckCode(const Table& table, size_t column, size_t digits, Findings* findings) {
  Errors errors(findings, table.name + " code");
  for (const Row& row : table.rows) {
    const std::string& code = Field(row, column);
    if (!AllDigits(code) || code.size() != digits) {
      errors.Add("\"" + code + "\" is not " + std::to_string(digits) + " digits");
    }
  }
}

// Rows must follow the codes of column c (dotted or not) in ascending order.
void CheckOrder(const Table& table, size_t column, Findings* findings) {
  Errors errors(findings, table.name + " order");
  // CodeLess is false for equal codes, so two neighbouring rows with the same code are reported
  // too.
  for (size_t r = 1; r < table.rows.size(); ++r) {
    const std::string& before = Field(table.rows[r - 1], column);
    const std::string& here = Field(table.rows[r], column);
    if (!CodeLess(before, here)) errors.Add("\"" + here + "\" after \"" + before + "\"");
  }
}

// What the checks of one region table learn for those of the tables below
// it.
struct Regions {
  // A province's 1-based place in the stored Propinsi order, the value a regency's NoProp must
  // hold.
  std::unordered_map<std::string, size_t> province_place;         // KodeProp -> place (1-based)
  std::unordered_map<std::string, std::string> regency_name;      // KodeKab -> NamaKab
  // Ordered so that NoteLongerRegencyNames finds the names that begin with a given name right
  // after it.
  std::map<std::string, std::string> regency_code;                // NamaKab -> KodeKab
  // Pairs of a Kecamatan row's first field, as stored, and its district name.
  std::set<std::pair<std::string, std::string>> district_in;      // (regency name, district)
  // Keyed by the district code without dots, e.g. "110101", the first six digits of a village
  // code.
  std::unordered_map<std::string, std::string> district_of_code;  // code -> NamaKec
  // A district name and every first field it is listed under, to find names shared across
  // regencies.
  std::map<std::string, std::set<std::string>> regencies_of_district;
};

// Provinces, and their places in the stored order.
void CheckProvinces(const Table& propinsi, Regions* regions, Findings* f) {
  CheckCode(propinsi, 0, 2, f);
  CheckOrder(propinsi, 0, f);
  CheckKeyAndName(propinsi, 0, 1, f);
  for (size_t i = 0; i < propinsi.rows.size(); ++i) {
    // emplace keeps the first place when a code repeats; the repeat itself is reported by
    // CheckKeyAndName.
    regions->province_place.emplace(Field(propinsi.rows[i], 0), i + 1);
  }
}

// Regencies: NoProp is the place of the province of the code.
void CheckRegencies(const Table& kabupaten, Regions* regions, Findings* f) {
  CheckCode(kabupaten, 0, 4, f);
  CheckOrder(kabupaten, 0, f);
  CheckKeyAndName(kabupaten, 0, 2, f);
  Errors place(f, "Kabupaten NoProp");
  Errors names(f, "Kabupaten name repeated");
  for (const Row& row : kabupaten.rows) {
    const std::string& code = Field(row, 0);
    const std::string& name = Field(row, 2);
    regions->regency_name.emplace(code, name);
    // A repeated regency name is reported and keeps the code of its first row.
    if (!regions->regency_code.emplace(name, code).second) names.Add("\"" + name + "\"");
    // The first two digits of the code are the province's, e.g. "1101" is in province "11"; if
    // that province came third, NoProp must be "3".
    auto want = regions->province_place.find(code.substr(0, 2));
    if (want == regions->province_place.end()) {
      place.Add(code + " " + name + ": no province " + code.substr(0, 2));
    } else if (Field(row, 1) != std::to_string(want->second)) {
      place.Add(code + " " + name + ": NoProp \"" + Field(row, 1) + "\", its province is " +
                std::to_string(want->second));
    }
  }
}

// Districts: the first field begins with an existing regency's name, the
// one of its code when Catatan gives the code.
void CheckDistricts(const Table& kecamatan, Regions* regions, Findings* f) {
  // Districts are ordered by their dotted code in Catatan (column 2), as BuildTables stores it.
  CheckOrder(kecamatan, 2, f);
  const auto& regency_code = regions->regency_code;
  Errors owner(f, "Kecamatan regency");
  Errors names(f, "Kecamatan name");
  for (const Row& row : kecamatan.rows) {
    const std::string& regency = Field(row, 0);
    const std::string& name = Field(row, 1);
    const std::string code = WithoutDots(Field(row, 2));
    if (!Trimmed(name)) names.Add("\"" + name + "\" in " + regency + " is empty or not trimmed");
    if (!code.empty()) regions->district_of_code.emplace(code, name);
    // The first four digits of the code are the regency's, e.g. "11.01.01" gives "110101" and so
    // "1101"; a shorter or missing code skips this test.
    auto own = code.size() >= 4 ? regions->regency_name.find(code.substr(0, 4))
                                : regions->regency_name.end();
    if (own != regions->regency_name.end()) {
      if (!StartsWith(regency, own->second)) {
        owner.Add(name + " (" + Field(row, 2) + "): \"" + regency + "\" does not begin with " +
                  own->second);
      }
    } else if (regency_code.count(regency) == 0 &&
               std::none_of(regency_code.begin(), regency_code.end(),
                            [&](const auto& r) { return StartsWith(regency, r.first); })) {
      owner.Add(name + ": \"" + regency + "\" begins with no regency's name");
    }
    // Recorded even when the owner check failed, so villages are checked against the district as
    // written.
    regions->district_in.emplace(regency, name);
    regions->regencies_of_district[name].insert(regency);
  }
}

// Villages: the district exists in the regency of the code, and is the
// district of the code.
void CheckVillages(const Table& desa, const Regions& regions, Findings* f) {
  CheckCode(desa, 0, 10, f);
  CheckOrder(desa, 0, f);
  CheckKeyAndName(desa, 0, 1, f);
  Errors owner(f, "Desa district");
  for (const Row& row : desa.rows) {
    const std::string& code = Field(row, 0);
    const std::string& district = Field(row, 2);
    // A village code's first four digits name its regency and its first six its district:
    // "1101012001" gives "1101" and "110101".
    auto regency = regions.regency_name.find(code.substr(0, 4));
    // Only the first failing test of a row is reported.
    if (regency == regions.regency_name.end()) {
      owner.Add(code + " " + Field(row, 1) + ": no regency " + code.substr(0, 4));
    } else if (regions.district_in.count({regency->second, district}) == 0) {
      owner.Add(code + " " + Field(row, 1) + ": no district \"" + district + "\" in " +
                regency->second);
    } else if (auto own = regions.district_of_code.find(code.substr(0, 6));
               own != regions.district_of_code.end() && own->second != district) {
      owner.Add(code + " " + Field(row, 1) + ": district \"" + district + "\", its code's is " +
                own->second);
    }
  }
}

// Choosing a regency lists the districts of every regency whose name
// begins with its name and a blank.
void NoteLongerRegencyNames(const Regions& regions, Findings* f) {
  const auto& regency_code = regions.regency_code;
  for (const auto& [name, code] : regency_code) {
    std::string longer;
    // Strings that begin with name sort in one run right after it, so the walk stops at the first
    // that does not.
    for (auto it = regency_code.upper_bound(name);
         it != regency_code.end() && StartsWith(it->first, name); ++it) {
      // Only names that continue with a blank count: "ALPHA RAYA" follows "ALPHA", while
      // "ALPHABET" does not.
      if (StartsWith(it->first, name + " ")) longer += (longer.empty() ? "" : ", ") + it->first;
    }
    if (!longer.empty()) {
      f->notes.push_back("choosing regency " + name + " also lists the districts of " + longer);
    }
  }
}

// Choosing a district lists the villages of every district of its name.
void NoteSharedDistrictNames(const Table& desa, const Regions& regions, Findings* f) {
  size_t shared = 0;
  for (const auto& [name, regencies] : regions.regencies_of_district) {
    // Counts names found under more than one Kecamatan first field.
    if (regencies.size() > 1) ++shared;
  }
  if (shared == 0) return;
  size_t villages = 0;
  for (const Row& row : desa.rows) {
    // Villages are matched by their district name alone, in whichever regency they lie.
    auto it = regions.regencies_of_district.find(Field(row, 2));
    if (it != regions.regencies_of_district.end() && it->second.size() > 1) ++villages;
  }
  f->notes.push_back(std::to_string(shared) +
                     " district names are used in more than one regency; choosing one lists "
                     "the villages of all districts of that name (" +
                     std::to_string(villages) + " villages lie in such districts)");
}

// Each name in column (what the names are) that our engine cannot write as
// an index key: a target that indexes that name refuses it, with its rows.
void NoteUnindexableNames(const Table& table, size_t column, const char* what, Findings* f) {
  std::unordered_set<std::string> good;
  std::map<std::string, std::pair<int, std::string>> refused;  // name -> rows, why
  for (const Row& row : table.rows) {
    const std::string& name = Field(row, column);
    // Empty names are skipped, and a name that encoded once is not encoded again.
    if (name.empty() || good.count(name) > 0) continue;
    auto it = refused.find(name);
    if (it == refused.end()) {
      auto key = jet::EncodeTextKey(name, true);
      if (key.ok()) {
        good.insert(name);
        continue;
      }
      // A refused name is encoded only once; its count starts at 0 and the line below makes it 1.
      it = refused.emplace(name, std::make_pair(0, key.status().ToString())).first;
    }
    ++it->second.first;
  }
  // std::map gives the notes in name order, one per refused name with its row count and the
  // encoder's reason.
  for (const auto& [name, why] : refused) {
    f->notes.push_back(std::to_string(why.first) + " " + table.name + " rows of " + what + " " +
                       name + " will be refused by a target that indexes that name (" + why.second +
                       ")");
  }
}

}  // namespace

// ------------------------------------------------------------ CSV

Status ParseCsv(std::string_view text, std::vector<std::vector<std::string>>* rows) {
  rows->clear();
  // A UTF-8 byte order mark at the very start is dropped.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<std::string> row;
  std::string field;
  size_t line = 1;
  size_t i = 0;
  bool row_open = false;
  while (i < text.size()) {
    char c = text[i];
    // A quote opens a quoted field only at the start of a field; one inside an unquoted field is
    // kept as text.
    if (c == '"' && field.empty()) {
      // A quoted field runs to the quote not followed by another.
      size_t start_line = line;
      ++i;
      for (;;) {
        if (i >= text.size()) {
          return Status(Code::kCorrupt,
                        "line " + std::to_string(start_line) + ": unterminated quote");
        }
        if (text[i] == '"') {
          // Two quotes in a row stand for one quote character.
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        // Line ends inside quotes are kept in the field but still counted, so later error messages
        // name the right line.
        if (text[i] == '\n') ++line;
        field += text[i++];
      }
      // After the closing quote only a comma, a line end or the end of the text may follow.
      if (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
        return Status(Code::kCorrupt, "line " + std::to_string(line) + ": text after a quote");
      }
      // Marks the row as begun so that a field of just two quotes still yields one empty field.
      row_open = true;
      continue;
    }
    if (c == ',') {
      row.push_back(std::move(field));
      field.clear();
      // A comma always begins a row, so "a," gives two fields, the second empty.
      row_open = true;
      ++i;
    } else if (c == '\r' || c == '\n') {
      // CR LF counts as one line end, and a lone CR or LF as one as well.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      ++i;
      ++line;
      // A blank line yields no row at all.
      if (row_open || !field.empty()) {
        row.push_back(std::move(field));
        rows->push_back(std::move(row));
      }
      row.clear();
      field.clear();
      row_open = false;
    } else {
      field += c;
      row_open = true;
      ++i;
    }
  }
  // The last row needs no line end after it.
  if (row_open || !field.empty()) {
    row.push_back(std::move(field));
    rows->push_back(std::move(row));
  }
  return Status();
}

// ------------------------------------------------------------ the source

Status ReadSource(const std::string& data_dir, Source* out) {
  const fs::path dir(data_dir);
  // Stops at the first file that cannot be read or parsed, leaving the lists read so far in out.
  const fs::path areas = dir / "idn-area-data";
  Status s = ReadAreas(areas / "provinces.csv", nullptr, &out->provinces);
  if (s.ok()) s = ReadAreas(areas / "regencies.csv", "province_code", &out->regencies);
  if (s.ok()) s = ReadAreas(areas / "districts.csv", "regency_code", &out->districts);
  if (s.ok()) s = ReadAreas(areas / "villages.csv", "district_code", &out->villages);
  if (s.ok()) s = ReadEntries(dir / "suku.csv", "daerah", &out->suku);
  if (s.ok()) s = ReadEntries(dir / "pekerjaan.csv", "kelompok", &out->pekerjaan);
  return s;
}

Tables BuildTables(const Source& source) {
  auto sorted = [](std::vector<Area> areas) {
    // The stable sort keeps the data file's order among codes that compare equal.
    std::stable_sort(areas.begin(), areas.end(),
                     [](const Area& a, const Area& b) { return CodeLess(a.code, b.code); });
    return areas;
  };
  const std::vector<Area> provinces = sorted(source.provinces);
  const std::vector<Area> regencies = sorted(source.regencies);
  const std::vector<Area> districts = sorted(source.districts);
  const std::vector<Area> villages = sorted(source.villages);

  Tables t;
  t.propinsi.name = "Propinsi";
  std::unordered_map<std::string, std::string> province_number;
  for (size_t i = 0; i < provinces.size(); ++i) {
    const Area& p = provinces[i];
    // A province's number is its 1-based place in code order, the value CheckRegencies expects in
    // NoProp.
    province_number.emplace(p.code, std::to_string(i + 1));
    // Propinsi rows hold the code without dots, the uppercased name, and the dotted code in
    // Catatan.
    t.propinsi.rows.push_back({WithoutDots(p.code), Upper(p.name), p.code});
  }

  t.kabupaten.name = "Kabupaten";
  std::unordered_map<std::string, std::string> regency_name;
  for (const Area& r : regencies) {
    // A regency whose province code is unknown gets an empty NoProp, written as Null.
    auto number = province_number.find(r.parent);
    regency_name.emplace(r.code, Upper(r.name));
    // Ibukota and Keterangan stay empty; Catatan keeps the dotted code.
    t.kabupaten.rows.push_back({WithoutDots(r.code),
                                number != province_number.end() ? number->second : "",
                                Upper(r.name), "", "", r.code});
  }

  t.kecamatan.name = "Kecamatan";
  std::unordered_map<std::string, std::string> district_name;
  for (const Area& d : districts) {
    auto regency = regency_name.find(d.parent);
    district_name.emplace(d.code, Upper(d.name));
    // Kecamatan rows hold the regency's name, not its code, and keep the dotted code in Catatan,
    // where CheckDistricts and CheckOrder read it.
    t.kecamatan.rows.push_back(
        {regency != regency_name.end() ? regency->second : "", Upper(d.name), d.code});
  }

  t.desa.name = "Desa";
  for (const Area& v : villages) {
    auto district = district_name.find(v.parent);
    // Desa rows hold the district's name, or empty when its code is unknown, and the dotted code
    // in Catatan.
    t.desa.rows.push_back({WithoutDots(v.code), Upper(v.name),
                           district != district_name.end() ? district->second : "", v.code});
  }

  // The two lists keep their own order; their numbers become two-digit codes.
  auto list = [](const char* name, const std::vector<Entry>& entries) {
    Table table{name, {}};
    for (const Entry& e : entries) {
      // A one-character id gets a leading zero, "7" becomes "07"; longer ids stay as they are.
      std::string code = e.id.size() == 1 ? "0" + e.id : e.id;
      table.rows.push_back({code, Upper(e.name), Upper(e.group)});
    }
    return table;
  };
  t.suku = list("Suku", source.suku);
  t.pekerjaan = list("Pekerjaan", source.pekerjaan);
  return t;
}

// The region checks must run in this order: each fills the Regions fields the next one reads.
Findings CheckTables(const Tables& t) {
  Findings f;
  for (const Table* table : t.All()) CheckShape(*table, &f);
  Regions regions;
  CheckProvinces(t.propinsi, &regions, &f);
  CheckRegencies(t.kabupaten, &regions, &f);
  CheckDistricts(t.kecamatan, &regions, &f);
  CheckVillages(t.desa, regions, &f);
  CheckKeyAndName(t.suku, 0, 1, &f);
  CheckKeyAndName(t.pekerjaan, 0, 1, &f);

  // What the application's lists will show of the official names.
  NoteLongerRegencyNames(regions, &f);
  NoteSharedDistrictNames(t.desa, regions, &f);
  // The village office's settings index the regency name of a district and
  // the district name of a village: names they cannot hold.
  NoteUnindexableNames(t.kecamatan, 0, "regency", &f);
  NoteUnindexableNames(t.desa, 2, "district", &f);
  return f;
}

// Compares each table's row count with the number of items read for it, adding an error for each
// difference.
void CheckCounts(const Tables& t, const Source& s, Findings* f) {
  const std::pair<const Table*, size_t> counts[] = {
      {&t.propinsi, s.provinces.size()},  {&t.kabupaten, s.regencies.size()},
      {&t.kecamatan, s.districts.size()}, {&t.desa, s.villages.size()},
      {&t.suku, s.suku.size()},           {&t.pekerjaan, s.pekerjaan.size()}};
  for (const auto& [table, want] : counts) {
    if (table->rows.size() != want) {
      f->errors.push_back(table->name + ": " + std::to_string(table->rows.size()) +
                          " rows, the data file has " + std::to_string(want));
    }
  }
}

Status WriteReferenceSource(const std::string& path, const Tables& t) {
  // Kecamatan has no index, and Desa's KodeDesa index is not a primary key; the others are keyed
  // on their first column.
  const std::pair<TableSpec, const Table*> tables[] = {
      {Spec("Propinsi", {Key("KodeProp", true)}), &t.propinsi},
      {Spec("Kabupaten", {Key("KodeKab", true)}), &t.kabupaten},
      {Spec("Kecamatan", {}), &t.kecamatan},
      {Spec("Desa", {Key("KodeDesa", false)}), &t.desa},
      {Spec("Suku", {Key("Kode", true)}), &t.suku},
      {Spec("Pekerjaan", {Key("Kode", true)}), &t.pekerjaan},
  };
  // Failing here returns at once; nothing is removed.
  Status s = jet::CreateDatabase(path);
  if (!s.ok()) return s;
  for (const auto& [spec, table] : tables) {
    std::vector<std::vector<jet::Value>> rows;
    rows.reserve(table->rows.size());
    for (const Row& row : table->rows) {
      std::vector<jet::Value> values;
      for (const std::string& field : row) {
        // An empty field is written as Null, not as empty text.
        values.push_back(field.empty() ? jet::Value::Null() : jet::Value::Text(field));
      }
      rows.push_back(std::move(values));
    }
    s = jet::CreateTable(path, spec, rows);
    if (!s.ok()) {
      std::error_code ec;
      // A table that fails removes the whole database file; an error from the removal is ignored,
      // and the table's name is put before the engine's message.
      fs::remove(path, ec);
      return Status(s.code(), spec.name + ": " + s.description());
    }
  }
  return s;
}

}  // namespace reference
