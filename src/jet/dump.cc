#include "jet/dump.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "jet/index_node.h"
#include "jet/internals.h"

namespace jet {

namespace {

const char* TypeName(ColumnType t) {
  switch (t) {
    case ColumnType::kBool:
      return "BOOLEAN";
    case ColumnType::kByte:
      return "BYTE";
    case ColumnType::kInt:
      return "INT";
    case ColumnType::kLong:
      return "LONG";
    case ColumnType::kMoney:
      return "MONEY";
    case ColumnType::kFloat:
      return "FLOAT";
    case ColumnType::kDouble:
      return "DOUBLE";
    case ColumnType::kDateTime:
      return "SHORT_DATE_TIME";
    case ColumnType::kBinary:
      return "BINARY";
    case ColumnType::kText:
      return "TEXT";
    case ColumnType::kOle:
      return "OLE";
    case ColumnType::kMemo:
      return "MEMO";
    case ColumnType::kGuid:
      return "GUID";
    case ColumnType::kNumeric:
      return "NUMERIC";
    default:
      return "UNKNOWN";
  }
}

// JSON string with everything outside ASCII escaped as \uXXXX.
void AppendJsonString(std::string_view utf8, std::string* out) {
  out->push_back('"');
  char buf[16];
  auto unit = [&](uint32_t u) {
    std::snprintf(buf, sizeof buf, "\\u%04x", u);
    out->append(buf);
  };
  for (size_t i = 0; i < utf8.size();) {
    uint8_t c = static_cast<uint8_t>(utf8[i]);
    uint32_t cp;
    size_t n;
    if (c < 0x80) {
      cp = c;
      n = 1;
    } else if ((c >> 5) == 6 && i + 1 < utf8.size()) {
      cp = ((c & 0x1F) << 6) | (utf8[i + 1] & 0x3F);
      n = 2;
    } else if ((c >> 4) == 14 && i + 2 < utf8.size()) {
      cp = ((c & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F);
      n = 3;
    } else if ((c >> 3) == 30 && i + 3 < utf8.size()) {
      cp = ((c & 0x07) << 18) | ((utf8[i + 1] & 0x3F) << 12) | ((utf8[i + 2] & 0x3F) << 6) |
           (utf8[i + 3] & 0x3F);
      n = 4;
    } else {
      cp = 0xFFFD;
      n = 1;
    }
    i += n;
    switch (cp) {
      case '"':
        out->append("\\\"");
        continue;
      case '\\':
        out->append("\\\\");
        continue;
      case '\n':
        out->append("\\n");
        continue;
      case '\r':
        out->append("\\r");
        continue;
      case '\t':
        out->append("\\t");
        continue;
      case '\b':
        out->append("\\b");
        continue;
      case '\f':
        out->append("\\f");
        continue;
      default:
        break;
    }
    if (cp < 0x20 || (cp >= 0x7F && cp < 0x10000)) {
      if (cp == 0x7F) {
        out->push_back(static_cast<char>(cp));
      } else {
        unit(cp);
      }
    } else if (cp >= 0x10000) {
      cp -= 0x10000;
      unit(0xD800 + (cp >> 10));
      unit(0xDC00 + (cp & 0x3FF));
    } else {
      out->push_back(static_cast<char>(cp));
    }
  }
  out->push_back('"');
}

std::string DateText(double days) {
  double whole = std::trunc(days);
  double frac = std::fabs(days - whole);
  int64_t ms = std::llround(frac * 86400000.0);
  int64_t day = static_cast<int64_t>(whole);
  if (ms >= 86400000) {
    ms -= 86400000;
    day += days < 0 ? -1 : 1;
  }
  Value v = Value::Date(static_cast<double>(day));
  int y, mo, d, h, mi, s;
  v.DateParts(&y, &mo, &d, &h, &mi, &s);
  int64_t secs = ms / 1000;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", y, mo, d,
                static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60),
                static_cast<int>(secs % 60));
  return buf;
}

std::string CurrencyText(int64_t v) {
  bool neg = v < 0;
  uint64_t m = neg ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%s%llu.%04llu", neg ? "-" : "",
                static_cast<unsigned long long>(m / 10000),
                static_cast<unsigned long long>(m % 10000));
  return buf;
}

void AppendValue(const Value& v, ColumnType type, std::string* out) {
  switch (v.kind()) {
    case Value::Kind::kNull:
      out->append("null");
      return;
    case Value::Kind::kBool:
      out->append(v.as_bool() ? "true" : "false");
      return;
    case Value::Kind::kInteger:
      out->append(std::to_string(v.as_integer()));
      return;
    case Value::Kind::kNumber:
      AppendJsonString(ShortestNumberText(v.as_number(), type == ColumnType::kFloat), out);
      return;
    case Value::Kind::kCurrency:
      AppendJsonString(CurrencyText(v.as_currency()), out);
      return;
    case Value::Kind::kDate:
      AppendJsonString(DateText(v.as_date()), out);
      return;
    case Value::Kind::kText:
      AppendJsonString(v.as_text(), out);
      return;
    case Value::Kind::kBinary: {
      static const char* kHex = "0123456789abcdef";
      std::string s = "hex:";
      for (uint8_t b : v.as_binary()) {
        s.push_back(kHex[b >> 4]);
        s.push_back(kHex[b & 15]);
      }
      AppendJsonString(s, out);
      return;
    }
  }
}

const char* Bool(bool b) { return b ? "true" : "false"; }

// Tables by name, without regard to case.
std::vector<const CatalogEntry*> UserTablesByName(const DatabaseState& st) {
  std::vector<const CatalogEntry*> tables;
  for (const CatalogEntry& entry : st.catalog) {
    if (!entry.system) tables.push_back(&entry);
  }
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  std::stable_sort(tables.begin(), tables.end(), [&](const CatalogEntry* a, const CatalogEntry* b) {
    return lower(a->name) < lower(b->name);
  });
  return tables;
}

// A table's rows in stored order, and where each row's slot is.
struct StoredRows {
  std::vector<std::vector<Value>> values;
  std::unordered_map<uint32_t, int64_t> place;
};

Status ReadStoredRows(DatabaseState* st, TableDef* def, StoredRows* rows) {
  TableScanner scan(st->pager.get(), def);
  Status s = scan.Start();
  for (; s.ok() && !scan.at_end(); s = scan.Next()) {
    Result<const RowView*> row = scan.Row();
    if (!row.ok()) return row.status();
    std::vector<Value> values;
    for (const auto& c : def->columns) {
      Result<Value> v = DecodeValue(**row, c, *st->pager, st->code_page);
      if (!v.ok()) return v.status();
      values.push_back(std::move(v.value()));
    }
    rows->place[scan.row_pointer()] = static_cast<int64_t>(rows->values.size());
    rows->values.push_back(std::move(values));
  }
  return s;
}

void AppendColumns(const TableDef& def, std::string* out) {
  for (size_t i = 0; i < def.columns.size(); ++i) {
    const ColumnDef& c = def.columns[i];
    if (i) *out += ", ";
    *out += "{\"name\": ";
    AppendJsonString(c.info.name, out);
    *out += ", \"type\": \"";
    *out += TypeName(c.type);
    *out += "\", \"length\": " + std::to_string(c.length) +
            ", \"autoNumber\": " + Bool(c.info.auto_number) +
            ", \"variableLength\": " + Bool(c.info.variable_length) + "}";
  }
}

// Indexes by their number, each with its columns and the rows in its order.
Status AppendIndexes(const DatabaseState& st, const TableDef& def, const StoredRows& rows,
                     std::string* out) {
  std::vector<IndexDef> indexes = def.indexes;
  std::stable_sort(indexes.begin(), indexes.end(),
                   [](const IndexDef& a, const IndexDef& b) { return a.number < b.number; });
  for (size_t i = 0; i < indexes.size(); ++i) {
    const IndexDef& x = indexes[i];
    const RealIndexDef& r = def.real_indexes[x.real_index];
    if (i) *out += ", ";
    *out += "{\"name\": ";
    AppendJsonString(x.name, out);
    *out += std::string(", \"primaryKey\": ") + Bool(x.primary_key) +
            ", \"unique\": " + Bool(x.unique) + ", \"foreignKey\": " + Bool(x.foreign_key) +
            ", \"columns\": [";
    for (size_t k = 0; k < r.columns.size(); ++k) {
      if (k) *out += ", ";
      *out += "{\"name\": ";
      const IndexColumnDef& ic = r.columns[k];
      AppendJsonString(ic.position >= 0 ? def.columns[ic.position].info.name : "", out);
      *out += std::string(", \"ascending\": ") + Bool(ic.ascending) + "}";
    }
    *out += "], \"order\": [";
    bool first = true;
    Status w = WalkIndex(*st.pager, r.root_page, [&](const IndexEntry& e) {
      auto it = rows.place.find((e.row.page << 8) | e.row.row);
      if (!first) *out += ", ";
      first = false;
      *out += it == rows.place.end() ? "-1" : std::to_string(it->second);
      return true;
    });
    if (!w.ok()) return w;
    *out += "]}";
  }
  return Status::Ok();
}

void AppendRows(const TableDef& def, const StoredRows& rows, std::string* out) {
  for (size_t i = 0; i < rows.values.size(); ++i) {
    *out += i ? ",\n   [" : "\n   [";
    for (size_t k = 0; k < rows.values[i].size(); ++k) {
      if (k) *out += ", ";
      AppendValue(rows.values[i][k], def.columns[k].type, out);
    }
    *out += "]";
  }
}

}  // namespace

std::string ShortestNumberText(double x, bool single) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? "-Infinity" : "Infinity";
  if (x == 0) return std::signbit(x) ? "-0.0" : "0.0";
  char buf[64];
  std::to_chars_result r =
      single ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(x),
                             std::chars_format::scientific)
             : std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  std::string sci(buf, r.ptr);
  bool neg = sci[0] == '-';
  if (neg) sci.erase(0, 1);
  size_t e = sci.find('e');
  int exp = std::atoi(sci.c_str() + e + 1);
  std::string digits;
  for (size_t i = 0; i < e; ++i) {
    if (sci[i] != '.') digits.push_back(sci[i]);
  }
  std::string s = neg ? "-" : "";
  double a = std::fabs(x);
  if (a >= 1e-3 && a < 1e7) {
    if (exp >= 0) {
      std::string ip = digits.substr(0, std::min<size_t>(digits.size(), exp + 1));
      while (ip.size() < static_cast<size_t>(exp + 1)) ip.push_back('0');
      std::string fp = digits.size() > static_cast<size_t>(exp + 1) ? digits.substr(exp + 1) : "0";
      s += ip + "." + fp;
    } else {
      s += "0." + std::string(-exp - 1, '0') + digits;
    }
  } else {
    s += digits.substr(0, 1) + "." + (digits.size() > 1 ? digits.substr(1) : "0") + "E" +
         std::to_string(exp);
  }
  return s;
}

Result<std::string> DumpJson(Database& db) {
  DatabaseState* st = Internals::state(db);
  if (st == nullptr || !st->open) {
    return ObjectInvalid();
  }
  // Changes not yet written show in the indexes too.
  Status settled = st->SettleIndexes();
  if (!settled.ok()) return settled;
  std::string out = "{\"format\": \"";
  out += st->jet4 ? "V2000 [VERSION_4]" : "V1997 [VERSION_3]";
  out += "\", \"tables\": [";
  bool first_table = true;
  for (const CatalogEntry* table : UserTablesByName(*st)) {
    const CatalogEntry& entry = *table;
    Result<TableDef> def = st->LoadTable(entry);
    if (!def.ok()) return def.status();
    StoredRows rows;
    Status s = ReadStoredRows(st, &def.value(), &rows);
    if (!s.ok()) return s;

    out += first_table ? "\n" : ",\n";
    first_table = false;
    out += " {\"name\": ";
    AppendJsonString(entry.name, &out);
    out += ", \"rowCount\": " + std::to_string(rows.values.size()) + ",\n  \"columns\": [";
    AppendColumns(*def, &out);
    out += "],\n  \"indexes\": [";
    s = AppendIndexes(*st, *def, rows, &out);
    if (!s.ok()) return s;
    out += "],\n  \"rows\": [";
    AppendRows(*def, rows, &out);
    out += "]}";
  }
  out += "\n]}\n";
  return out;
}

}  // namespace jet
