#include "program_rules.h"

#include <algorithm>
#include <stdexcept>

namespace pecheck {
namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
  return lower;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The next whitespace-separated word of *rest, taken off it.
std::string_view NextWord(std::string_view* rest) {
  size_t start = 0;
  while (start < rest->size() && IsSpace((*rest)[start])) ++start;
  size_t end = start;
  while (end < rest->size() && !IsSpace((*rest)[end])) ++end;
  std::string_view word = rest->substr(start, end - start);
  rest->remove_prefix(end);
  return word;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::string SubsystemName(uint16_t subsystem) {
  switch (subsystem) {
    case kSubsystemGui:
      return "GUI (2)";
    case kSubsystemConsole:
      return "console (3)";
    default:
      return "subsystem " + std::to_string(subsystem);
  }
}

}  // namespace

AllowedImports AllowedImports::Parse(std::string_view text) {
  AllowedImports list;
  int number = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    auto fail = [&](const std::string& why) {
      throw std::runtime_error("line " + std::to_string(number) + ": " + why);
    };
    if (line.empty()) continue;
    if (line.front() == '#') {
      std::string_view rest = Trim(line.substr(1));
      if (!rest.starts_with("not ")) continue;
      rest.remove_prefix(4);
      size_t colon = rest.find(": ");
      size_t bang = rest.find('!');
      if (colon == std::string_view::npos || bang == std::string_view::npos || bang > colon) {
        fail("a \"# not\" line is \"# not DLL!function: why\"");
      }
      list.why_not_[Lower(rest.substr(0, bang)) + std::string(rest.substr(bang, colon - bang))] =
          std::string(Trim(rest.substr(colon + 2)));
      continue;
    }
    std::string_view machine_word = NextWord(&line);
    std::string_view import = NextWord(&line);
    uint16_t machine;
    if (machine_word == "any") {
      machine = 0;
    } else if (machine_word == "i386") {
      machine = kMachineI386;
    } else if (machine_word == "amd64") {
      machine = kMachineAmd64;
    } else {
      fail("the machine is any, i386 or amd64, not \"" + std::string(machine_word) + "\"");
    }
    size_t bang = import.find('!');
    if (bang == std::string_view::npos || bang == 0 || bang + 1 == import.size()) {
      fail("\"" + std::string(import) + "\" is not DLL!function");
    }
    if (Trim(line).empty()) fail("no source for " + std::string(import));
    list.allowed_[Lower(import.substr(0, bang))][std::string(import.substr(bang + 1))].insert(
        machine);
  }
  return list;
}

bool AllowedImports::KnowsDll(std::string_view dll) const { return allowed_.contains(Lower(dll)); }

bool AllowedImports::Allows(std::string_view dll, std::string_view function,
                            uint16_t machine) const {
  auto functions = allowed_.find(Lower(dll));
  if (functions == allowed_.end()) return false;
  auto machines = functions->second.find(function);
  if (machines == functions->second.end()) return false;
  return machines->second.contains(0) || machines->second.contains(machine);
}

std::string AllowedImports::WhyNot(std::string_view dll, std::string_view function) const {
  auto why = why_not_.find(Lower(dll) + "!" + std::string(function));
  return why == why_not_.end() ? "" : why->second;
}

std::string_view InstallerWord(std::string_view text) {
  std::string lower = Lower(text);
  for (std::string_view word : {"install", "setup", "update", "patch"}) {
    if (lower.find(word) != std::string::npos) return word;
  }
  return "";
}

std::vector<std::string> RequestedExecutionLevels(std::string_view manifest) {
  std::vector<std::string> levels;
  size_t at = 0;
  while ((at = manifest.find('<', at)) != std::string_view::npos) {
    std::string_view rest = manifest.substr(at);
    // Comments, CDATA, declarations and processing instructions hold no element.
    for (auto [open, close] : {std::pair{"<!--", "-->"}, std::pair{"<![CDATA[", "]]>"},
                               std::pair{"<?", "?>"}, std::pair{"<!", ">"}}) {
      if (rest.starts_with(open)) {
        size_t end = manifest.find(close, at + std::string_view(open).size());
        if (end == std::string_view::npos) return levels;
        at = end;
        rest = {};
        break;
      }
    }
    if (rest.empty()) continue;
    // The tag: its name, then attributes up to '>' (quoted values may hold it).
    size_t name_end = 1;
    while (name_end < rest.size() && !IsSpace(rest[name_end]) && rest[name_end] != '>' &&
           rest[name_end] != '/') {
      ++name_end;
    }
    std::string_view name = rest.substr(1, name_end - 1);
    if (size_t colon = name.rfind(':'); colon != std::string_view::npos) {
      name.remove_prefix(colon + 1);
    }
    size_t end = name_end;
    std::string level;
    while (end < rest.size() && rest[end] != '>') {
      if (IsSpace(rest[end]) || rest[end] == '/') {
        ++end;
        continue;
      }
      size_t equals = rest.find('=', end);
      if (equals == std::string_view::npos || equals > rest.find('>', end)) break;
      std::string_view attribute = Trim(rest.substr(end, equals - end));
      size_t quote = equals + 1;
      while (quote < rest.size() && IsSpace(rest[quote])) ++quote;
      if (quote >= rest.size() || (rest[quote] != '"' && rest[quote] != '\'')) break;
      size_t close = rest.find(rest[quote], quote + 1);
      if (close == std::string_view::npos) break;
      if (attribute == "level") level = rest.substr(quote + 1, close - quote - 1);
      end = close + 1;
    }
    if (name == "requestedExecutionLevel") levels.push_back(level);
    at += std::max<size_t>(end, 1);
  }
  return levels;
}

std::vector<std::string> CheckProgram(const PeImage& image, std::string_view file_name,
                                      const Expectation& expected, const AllowedImports& allowed) {
  std::vector<std::string> violations;
  auto quoted = [](std::string_view text) { return "\"" + std::string(text) + "\""; };
  if (image.machine != expected.machine) {
    violations.push_back("machine is " + MachineName(image.machine) + ", expected " +
                         MachineName(expected.machine));
  }
  if (image.subsystem != expected.subsystem) {
    violations.push_back("subsystem is " + SubsystemName(image.subsystem) + ", expected " +
                         SubsystemName(expected.subsystem));
  }
  for (const ImportedDll& dll : image.imports) {
    std::string how = dll.delay_loaded ? "delay-loads" : "imports";
    if (!allowed.KnowsDll(dll.name)) {
      violations.push_back(how + " from " + dll.name + " (" + std::to_string(dll.functions.size()) +
                           " functions), not one of the Windows DLLs the allowed list names");
      continue;
    }
    for (const ImportedFunction& function : dll.functions) {
      if (function.name.empty()) {
        violations.push_back(how + " " + dll.name + " by ordinal " +
                             std::to_string(function.ordinal) + " (only names are checked)");
      } else if (!allowed.Allows(dll.name, function.name, expected.machine)) {
        std::string why = allowed.WhyNot(dll.name, function.name);
        violations.push_back(how + " " + dll.name + "!" + function.name + ", not allowed on " +
                             MachineName(expected.machine) +
                             (why.empty() ? " (not in the allowed list)" : ": " + why));
      }
    }
  }
  for (const std::string& manifest : image.manifests) {
    violations.push_back(
        "carries an application manifest (RT_MANIFEST); the programs ship without");
    for (const std::string& level : RequestedExecutionLevels(manifest)) {
      violations.push_back("its manifest asks for requestedExecutionLevel level=" + quoted(level) +
                           ": Windows no longer virtualizes its file writes");
    }
  }
  if (expected.version_info && !image.has_version_info) {
    violations.push_back("has no VERSIONINFO resource");
  }
  const std::string installer =
      ": Windows takes a 32-bit program without an execution level that holds it for an installer";
  if (std::string_view word = InstallerWord(file_name); !word.empty()) {
    violations.push_back("file name holds " + quoted(word) + installer);
  }
  for (const auto& [name, value] : image.version_strings) {
    if (std::string_view word = InstallerWord(value); !word.empty()) {
      violations.push_back("version string " + name + " " + quoted(value) + " holds " +
                           quoted(word) + installer);
    }
  }
  return violations;
}

}  // namespace pecheck
