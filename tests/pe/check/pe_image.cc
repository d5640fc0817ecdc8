// Reading a PE image. All numbers are little-endian; offsets in the headers
// are from the file's start, "RVA"s are addresses relative to the image's
// load address, turned into file offsets through the section table.
//
//   0x00  "MZ" ... 0x3C u32 e_lfanew: offset of the PE header
//   e_lfanew:  "PE\0\0"
//     +4   COFF header (20): u16 machine, u16 sections, u32 time, u32 symbols,
//          u32 symbol count, u16 optional header size, u16 characteristics
//     +24  optional header: u16 magic (0x10B PE32, 0x20B PE32+) ...
//          +24 u64 image base (PE32+) | +28 u32 image base (PE32)
//          +68 u16 subsystem (2 GUI, 3 console)
//          +92 u32 directory count, +96 directories (PE32)
//          +108 u32 directory count, +112 directories (PE32+)
//          directory i: u32 RVA, u32 size (1 imports, 2 resources, 13 delay imports)
//     +24+optional header size: sections (40 each): char name[8], u32 virtual
//          size, u32 RVA, u32 raw size, u32 raw offset, ...
//
// Imports: descriptors of 20 bytes, ended by one of zeros: u32 name table RVA
// (0 in some linkers' output: then the address table holds the names), u32
// time, u32 forwarder, u32 DLL name RVA, u32 address table RVA. A table
// holds one u32 (PE32) or u64 (PE32+) per function, ended by 0: top bit set
// = by ordinal (low 16 bits), else RVA of u16 hint + the name (zero-ended).
//
// Delay imports: descriptors of 32 bytes, ended by a zero name: u32
// attributes (bit 0: the fields are RVAs, else addresses), u32 DLL name, u32
// module handle, u32 address table, u32 name table, u32 bound table, u32
// unload table, u32 time. The name table is as above.
//
// Resources: a tree of directories, type / name / language:
//   directory (16): u32 characteristics, u32 time, u16 major, u16 minor,
//     u16 named entries, u16 id entries; then entries (8): u32 id (top bit:
//     a name), u32 offset (top bit: a subdirectory, else a leaf), offsets from
//     the resource section's start
//   leaf (16): u32 data RVA, u32 size, u32 code page, u32 reserved
//
// VS_VERSIONINFO: blocks, each aligned to 4 bytes: u16 length (whole block),
// u16 value length (words for text, bytes for binary), u16 type (1 text),
// UTF-16 key (zero-ended), padding to 4, the value, padding to 4, child
// blocks up to length. Root key "VS_VERSION_INFO", value VS_FIXEDFILEINFO
// (u32 signature 0xFEEF04BD, ...); children "StringFileInfo" (children: one
// string table per language, children: strings) and "VarFileInfo".

#include "pe_image.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace pecheck {
namespace {

constexpr int kImportDirectory = 1;
constexpr int kResourceDirectory = 2;
constexpr int kDelayImportDirectory = 13;
constexpr uint32_t kResourceManifest = 24;
constexpr uint32_t kResourceVersion = 16;
constexpr uint32_t kFixedFileInfoSignature = 0xFEEF04BD;
// Tables longer than this are a broken file, not a program.
constexpr size_t kMaxEntries = 1 << 16;

struct Section {
  uint32_t rva = 0;
  uint32_t virtual_size = 0;
  uint32_t raw_size = 0;
  uint32_t raw_offset = 0;
};

class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  uint16_t U16(uint64_t offset) const { return static_cast<uint16_t>(Unsigned(offset, 2)); }
  uint32_t U32(uint64_t offset) const { return static_cast<uint32_t>(Unsigned(offset, 4)); }
  uint64_t U64(uint64_t offset) const { return Unsigned(offset, 8); }

  // A zero-ended byte string from offset (the end of the file ends it too
  // only when it is not there: that is an error).
  std::string CString(uint64_t offset) const {
    std::string text;
    for (uint64_t at = offset;; ++at) {
      Need(at, 1);
      if (bytes_[at] == 0) return text;
      text.push_back(static_cast<char>(bytes_[at]));
    }
  }

  void Need(uint64_t offset, uint64_t size) const {
    if (offset > bytes_.size() || size > bytes_.size() - offset) {
      throw PeError("the image ends before offset 0x" + Hex(offset + size));
    }
  }

  std::span<const uint8_t> Bytes(uint64_t offset, uint64_t size) const {
    Need(offset, size);
    return bytes_.subspan(offset, size);
  }

  static std::string Hex(uint64_t value) {
    char text[20];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
    return text;
  }

 private:
  uint64_t Unsigned(uint64_t offset, int size) const {
    Need(offset, size);
    uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes_[offset + i];
    return value;
  }

  std::span<const uint8_t> bytes_;
};

class ImageReader {
 public:
  explicit ImageReader(std::span<const uint8_t> bytes) : file_(bytes) {}

  PeImage Read() {
    if (file_.U16(0) != 0x5A4D) throw PeError("no MZ header");
    uint32_t pe = file_.U32(0x3C);
    if (file_.U32(pe) != 0x00004550) throw PeError("no PE signature at 0x" + Reader::Hex(pe));
    uint64_t coff = uint64_t{pe} + 4;
    image_.machine = file_.U16(coff);
    uint16_t section_count = file_.U16(coff + 2);
    uint16_t optional_size = file_.U16(coff + 16);
    uint64_t optional = coff + 20;
    uint16_t magic = file_.U16(optional);
    if (magic != 0x10B && magic != 0x20B) {
      throw PeError("optional header magic 0x" + Reader::Hex(magic) + " is neither PE32 nor PE32+");
    }
    image_.pe32_plus = magic == 0x20B;
    image_.subsystem = file_.U16(optional + 68);
    image_base_ = image_.pe32_plus ? file_.U64(optional + 24) : file_.U32(optional + 28);
    uint64_t directory_count_at = optional + (image_.pe32_plus ? 108 : 92);
    directory_count_ = file_.U32(directory_count_at);
    directories_ = directory_count_at + 4;
    if (directories_ + uint64_t{directory_count_} * 8 > optional + optional_size) {
      throw PeError("the data directories run past the optional header");
    }
    uint64_t sections = optional + optional_size;
    for (uint16_t i = 0; i < section_count; ++i) {
      uint64_t at = sections + uint64_t{i} * 40;
      sections_.push_back(
          {file_.U32(at + 12), file_.U32(at + 8), file_.U32(at + 16), file_.U32(at + 20)});
    }
    ReadImports();
    ReadDelayImports();
    ReadResources();
    return std::move(image_);
  }

 private:
  // The directory's RVA, or 0 when the image has none.
  uint32_t Directory(int index) const {
    if (static_cast<uint32_t>(index) >= directory_count_) return 0;
    return file_.U32(directories_ + static_cast<uint64_t>(index) * 8);
  }

  // The file offset of rva, which must lie in a section's stored bytes.
  uint64_t Offset(uint64_t rva) const {
    for (const Section& section : sections_) {
      if (rva >= section.rva && rva - section.rva < section.raw_size) {
        return uint64_t{section.raw_offset} + (rva - section.rva);
      }
    }
    throw PeError("RVA 0x" + Reader::Hex(rva) + " lies in no section's stored bytes");
  }

  uint64_t Thunk(uint64_t offset) const {
    return image_.pe32_plus ? file_.U64(offset) : file_.U32(offset);
  }

  // The functions of one name (or address) table at rva, ended by a zero
  // entry; base is subtracted from the name addresses (0 when they are RVAs).
  std::vector<ImportedFunction> ReadThunks(uint64_t rva, uint64_t base) const {
    std::vector<ImportedFunction> functions;
    const uint64_t width = image_.pe32_plus ? 8 : 4;
    const uint64_t ordinal_flag = uint64_t{1} << (width * 8 - 1);
    for (uint64_t at = Offset(rva);; at += width) {
      uint64_t thunk = Thunk(at);
      if (thunk == 0) return functions;
      if (functions.size() == kMaxEntries) throw PeError("an import table does not end");
      if (thunk & ordinal_flag) {
        functions.push_back({"", static_cast<uint16_t>(thunk & 0xFFFF)});
      } else {
        functions.push_back({file_.CString(Offset(thunk - base) + 2), 0});
      }
    }
  }

  void ReadImports() {
    uint32_t rva = Directory(kImportDirectory);
    if (rva == 0) return;
    for (uint64_t at = Offset(rva);; at += 20) {
      uint32_t names = file_.U32(at);
      uint32_t dll_name = file_.U32(at + 12);
      uint32_t addresses = file_.U32(at + 16);
      if (names == 0 && dll_name == 0 && addresses == 0) return;
      if (image_.imports.size() == kMaxEntries) throw PeError("the import directory does not end");
      ImportedDll dll;
      dll.name = file_.CString(Offset(dll_name));
      dll.functions = ReadThunks(names != 0 ? names : addresses, 0);
      image_.imports.push_back(std::move(dll));
    }
  }

  void ReadDelayImports() {
    uint32_t rva = Directory(kDelayImportDirectory);
    if (rva == 0) return;
    for (uint64_t at = Offset(rva);; at += 32) {
      uint32_t attributes = file_.U32(at);
      uint32_t dll_name = file_.U32(at + 4);
      uint32_t names = file_.U32(at + 16);
      if (dll_name == 0) return;
      if (image_.imports.size() == kMaxEntries) throw PeError("the delay imports do not end");
      // Old linkers wrote addresses, not RVAs.
      uint64_t base = (attributes & 1) ? 0 : image_base_;
      ImportedDll dll;
      dll.delay_loaded = true;
      dll.name = file_.CString(Offset(dll_name - base));
      dll.functions = ReadThunks(names - base, base);
      image_.imports.push_back(std::move(dll));
    }
  }

  // The entries of the resource directory at offset (from the section's
  // start): (id, offset) pairs; named entries get id 0xFFFFFFFF.
  std::vector<std::pair<uint32_t, uint32_t>> Entries(uint64_t base, uint32_t offset) const {
    uint64_t at = base + offset;
    uint32_t count = uint32_t{file_.U16(at + 12)} + file_.U16(at + 14);
    std::vector<std::pair<uint32_t, uint32_t>> entries;
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t id = file_.U32(at + 16 + uint64_t{i} * 8);
      uint32_t target = file_.U32(at + 20 + uint64_t{i} * 8);
      entries.emplace_back((id & 0x80000000u) ? 0xFFFFFFFFu : id, target);
    }
    return entries;
  }

  // The data of every leaf under the type directory entry (names, then
  // languages).
  std::vector<std::span<const uint8_t>> Leaves(uint64_t base, uint32_t type_target) const {
    std::vector<std::span<const uint8_t>> leaves;
    if (!(type_target & 0x80000000u)) throw PeError("a resource type without a directory");
    for (auto [name, name_target] : Entries(base, type_target & 0x7FFFFFFF)) {
      if (!(name_target & 0x80000000u)) throw PeError("a resource name without a directory");
      for (auto [language, leaf] : Entries(base, name_target & 0x7FFFFFFF)) {
        if (leaf & 0x80000000u) throw PeError("a resource language directory goes deeper");
        uint64_t entry = base + leaf;
        uint32_t data = file_.U32(entry);
        uint32_t size = file_.U32(entry + 4);
        leaves.push_back(file_.Bytes(Offset(data), size));
      }
    }
    return leaves;
  }

  void ReadResources() {
    uint32_t rva = Directory(kResourceDirectory);
    if (rva == 0) return;
    uint64_t base = Offset(rva);
    for (auto [type, target] : Entries(base, 0)) {
      if (type == kResourceManifest) {
        for (std::span<const uint8_t> data : Leaves(base, target)) {
          image_.manifests.push_back(ManifestText(data));
        }
      } else if (type == kResourceVersion) {
        for (std::span<const uint8_t> data : Leaves(base, target)) ReadVersionInfo(data);
      }
    }
  }

  static void AppendUtf8(uint32_t code, std::string* out) {
    if (code < 0x80) {
      out->push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out->push_back(static_cast<char>(0xC0 | code >> 6));
      out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out->push_back(static_cast<char>(0xE0 | code >> 12));
      out->push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xF0 | code >> 18));
      out->push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }

  // UTF-16 text of units code units at offset in block, to its first zero.
  static std::string Utf16(Reader block, uint64_t offset, uint64_t units) {
    std::string text;
    for (uint64_t i = 0; i < units; ++i) {
      uint32_t unit = block.U16(offset + 2 * i);
      if (unit == 0) break;
      if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units) {
        uint32_t low = block.U16(offset + 2 * i + 2);
        if (low >= 0xDC00 && low < 0xE000) {
          unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          ++i;
        }
      }
      AppendUtf8(unit, &text);
    }
    return text;
  }

  // A manifest is UTF-8 text, UTF-16 when it starts with that byte mark.
  static std::string ManifestText(std::span<const uint8_t> data) {
    if (data.size() >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
      return Utf16(Reader(data), 2, (data.size() - 2) / 2);
    }
    std::string text(data.begin(), data.end());
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    return text;
  }

  struct Block {
    std::string key;
    uint64_t value = 0;       // offset of the value
    uint64_t value_size = 0;  // in bytes, within the block
    bool text = false;
    uint64_t children = 0;  // offset of the first child
    uint64_t end = 0;
  };

  static uint64_t Align4(uint64_t offset) { return (offset + 3) & ~uint64_t{3}; }

  static Block ReadBlock(Reader data, uint64_t at, uint64_t limit) {
    Block block;
    uint16_t length = data.U16(at);
    uint16_t value_length = data.U16(at + 2);
    block.text = data.U16(at + 4) == 1;
    if (length < 6 || at + length > limit) throw PeError("a version block overruns its parent");
    block.end = at + length;
    uint64_t key = at + 6;
    uint64_t key_end = key;
    while (key_end + 2 <= block.end && data.U16(key_end) != 0) key_end += 2;
    if (key_end + 2 > block.end) throw PeError("a version block's key does not end");
    block.key = Utf16(data, key, (key_end - key) / 2);
    block.value = std::min(Align4(key_end + 2), block.end);
    block.value_size =
        std::min<uint64_t>(block.text ? value_length * 2u : value_length, block.end - block.value);
    block.children = std::min(Align4(block.value + block.value_size), block.end);
    return block;
  }

  template <typename Visit>
  static void ForEachChild(Reader data, const Block& parent, Visit visit) {
    for (uint64_t at = parent.children; at + 6 <= parent.end;) {
      Block child = ReadBlock(data, at, parent.end);
      visit(child);
      at = Align4(child.end);
    }
  }

  void ReadVersionInfo(std::span<const uint8_t> bytes) {
    Reader data(bytes);
    Block root = ReadBlock(data, 0, bytes.size());
    if (root.key != "VS_VERSION_INFO") return;
    if (root.value_size < 4 || data.U32(root.value) != kFixedFileInfoSignature) {
      throw PeError("VS_VERSION_INFO without VS_FIXEDFILEINFO");
    }
    image_.has_version_info = true;
    ForEachChild(data, root, [&](const Block& info) {
      if (info.key != "StringFileInfo") return;
      ForEachChild(data, info, [&](const Block& table) {
        ForEachChild(data, table, [&](const Block& string) {
          image_.version_strings.emplace_back(string.key,
                                              Utf16(data, string.value, string.value_size / 2));
        });
      });
    });
  }

  Reader file_;
  PeImage image_;
  uint64_t image_base_ = 0;
  uint32_t directory_count_ = 0;
  uint64_t directories_ = 0;
  std::vector<Section> sections_;
};

}  // namespace

PeImage ReadPeImage(std::span<const uint8_t> bytes) { return ImageReader(bytes).Read(); }

std::string MachineName(uint16_t machine) {
  switch (machine) {
    case kMachineI386:
      return "i386";
    case kMachineAmd64:
      return "amd64";
    default:
      return "0x" + Reader::Hex(machine);
  }
}

}  // namespace pecheck
