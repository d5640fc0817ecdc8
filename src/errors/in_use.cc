#include "errors/in_use.h"

#include <string_view>

namespace errors {

namespace {

constexpr std::string_view kInUseTitle = "File Sedang Dipakai";
constexpr std::string_view kInUseBefore = "File ";
constexpr std::string_view kInUseAfter =
    " sedang dibuka oleh program lain (aplikasi Nuvadri atau Microsoft Access).\n"
    "Tidak ada data yang diubah.\n"
    "Tutup program itu dahulu, lalu jalankan program ini lagi.";

}  // namespace

std::optional<std::string> FileInUse(const jet::Status& status) {
  if (status.code() != jet::Code::kFileInUse) return std::nullopt;
  // The engine's description quotes the path: "Could not use '<path>'; ...".
  const std::string& text = status.description();
  const size_t open = text.find('\'');
  const size_t close = text.rfind("';");
  if (open == std::string::npos || close == std::string::npos || close <= open) {
    return std::string("basis data");
  }
  std::string_view path(text.data() + open + 1, close - open - 1);
  const size_t slash = path.find_last_of("/\\");
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  return std::string(path);
}

desk::Message FileInUseMessage(const std::string& file_name) {
  return {std::string(kInUseBefore) + file_name + std::string(kInUseAfter),
          std::string(kInUseTitle), desk::Icon::kExclamation, desk::Buttons::kOk};
}

}  // namespace errors
