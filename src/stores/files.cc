/*
 * Resolves literal file names to paths, taking the spelling of a case-insensitive match in the
 * folder.
 */
#include "stores/files.h"

#include "desk/files.h"

namespace stores {

std::string InFolder(const std::string& folder, std::string_view literal) {
  // Strips all leading backslashes or slashes, so "\Penduduk.mdb" joins the folder as
  // "Penduduk.mdb" with one separator.
  while (!literal.empty() && (literal.front() == '\\' || literal.front() == '/')) {
    literal.remove_prefix(1);
  }
  std::string name = desk::MatchNameInFolder(folder, literal);
  return desk::Utf8FromPath(desk::PathFromUtf8(folder) / desk::PathFromUtf8(name));
}

std::string Bare(std::string_view name) { return desk::MatchNameInFolder("", name); }

}  // namespace stores
