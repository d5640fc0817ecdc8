// Small PE images built in memory for the checker's tests (layouts drawn in
// check/pe_image.cc): the headers and one section (RVA 0x1000, file offset
// 0x200) holding the imports, delay imports and resources the test gives.

#ifndef NUVADRI_TESTS_PE_PE_BUILDER_H_
#define NUVADRI_TESTS_PE_PE_BUILDER_H_

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace pecheck_test {

using Bytes = std::vector<uint8_t>;

inline void Put(Bytes* bytes, size_t at, uint64_t value, int size) {
  if (bytes->size() < at + size) bytes->resize(at + size);
  for (int i = 0; i < size; ++i) (*bytes)[at + i] = static_cast<uint8_t>(value >> (8 * i));
}
inline void Append(Bytes* bytes, uint64_t value, int size) {
  Put(bytes, bytes->size(), value, size);
}
inline void Align(Bytes* bytes, size_t to) { bytes->resize((bytes->size() + to - 1) / to * to); }

// One VS_VERSIONINFO block: length, value length, type, key, value, children.
inline Bytes VersionBlock(const std::u16string& key, const Bytes& value, uint16_t value_length,
                          const std::vector<Bytes>& children = {}, bool text = true) {
  Bytes block(6, 0);
  for (char16_t unit : key + u'\0') Append(&block, unit, 2);
  Align(&block, 4);
  block.insert(block.end(), value.begin(), value.end());
  for (const Bytes& child : children) {
    Align(&block, 4);
    block.insert(block.end(), child.begin(), child.end());
  }
  Put(&block, 0, block.size(), 2);
  Put(&block, 2, value_length, 2);
  Put(&block, 4, text ? 1 : 0, 2);
  return block;
}

// A VS_VERSIONINFO resource with these StringFileInfo strings (US English).
inline Bytes VersionInfo(const std::vector<std::pair<std::u16string, std::u16string>>& strings) {
  Bytes fixed(52, 0);
  Put(&fixed, 0, 0xFEEF04BD, 4);
  std::vector<Bytes> children;
  for (const auto& [name, value] : strings) {
    Bytes text;
    for (char16_t unit : value + u'\0') Append(&text, unit, 2);
    children.push_back(VersionBlock(name, text, static_cast<uint16_t>(value.size() + 1)));
  }
  Bytes table = VersionBlock(u"040904B0", {}, 0, children);
  return VersionBlock(u"VS_VERSION_INFO", fixed, 52,
                      {VersionBlock(u"StringFileInfo", {}, 0, {table})},
                      /*text=*/false);
}

struct Import {
  std::string dll;
  std::vector<std::string> functions;  // by name, or "#N" for ordinal N
  bool delay_loaded = false;
};

inline Bytes BuildPe(uint16_t machine, uint16_t subsystem, const std::vector<Import>& imports,
                     const std::vector<std::pair<uint32_t, Bytes>>& resources) {
  const bool wide = machine == 0x8664;
  const int width = wide ? 8 : 4;
  Bytes s;  // the section
  auto rva = [&s] { return static_cast<uint32_t>(0x1000 + s.size()); };
  auto text = [&](const std::string& name) {
    uint32_t at = rva();
    s.insert(s.end(), name.begin(), name.end());
    s.push_back(0);
    return at;
  };
  // The names and tables, then the descriptors pointing to them.
  Bytes plain, delay;
  for (const Import& import : imports) {
    uint32_t name = text(import.dll);
    std::vector<uint64_t> thunks;
    for (const std::string& function : import.functions) {
      if (function[0] == '#') {
        thunks.push_back(uint64_t{1} << (width * 8 - 1) | std::stoul(function.substr(1)));
      } else {
        thunks.push_back(rva());
        Append(&s, 0, 2);  // the hint
        text(function);
      }
    }
    Align(&s, 8);
    uint32_t table = rva();
    for (uint64_t thunk : thunks) Append(&s, thunk, width);
    Append(&s, 0, width);
    for (uint32_t field : import.delay_loaded
                              ? std::vector<uint32_t>{1, name, 0, table, table, 0, 0, 0}
                              : std::vector<uint32_t>{table, 0, 0, name, table}) {
      Append(import.delay_loaded ? &delay : &plain, field, 4);
    }
  }
  uint32_t directories[16] = {};
  for (auto [index, descriptors, size] : {std::tuple{1, &plain, 20}, std::tuple{13, &delay, 32}}) {
    if (descriptors->empty()) continue;
    Align(&s, 8);
    directories[index] = rva();
    s.insert(s.end(), descriptors->begin(), descriptors->end());
    s.resize(s.size() + size);  // the descriptor of zeros that ends them
  }
  // Resources: type -> name 1 -> language 0x409 -> leaf -> data; a
  // directory's header ends with its count of id entries (<< 16).
  if (!resources.empty()) {
    const size_t root = s.size();
    directories[2] = rva();
    for (uint32_t field : {0u, 0u, 0u, static_cast<uint32_t>(resources.size()) << 16}) {
      Append(&s, field, 4);
    }
    s.resize(s.size() + 8 * resources.size());
    for (size_t i = 0; i < resources.size(); ++i) {
      const auto& [type, data] = resources[i];
      Align(&s, 4);
      const uint32_t at = static_cast<uint32_t>(s.size() - root);
      Put(&s, root + 16 + 8 * i, type, 4);
      Put(&s, root + 20 + 8 * i, 0x80000000u | at, 4);
      for (uint32_t field :
           {0u, 0u, 0u, 1u << 16, 1u, 0x80000000u | (at + 24), 0u, 0u, 0u, 1u << 16, 0x409u,
            at + 48, rva() + 64, static_cast<uint32_t>(data.size()), 0u, 0u}) {
        Append(&s, field, 4);
      }
      s.insert(s.end(), data.begin(), data.end());
    }
  }
  // The headers: MZ, PE, the COFF header, the optional header, one section.
  Bytes image(0x200, 0);
  const size_t optional = 0x58, section = optional + (wide ? 240 : 224);
  const size_t count = optional + (wide ? 108 : 92);
  for (auto [at, value, size] : {std::tuple<size_t, uint64_t, int>{0, 0x5A4D, 2},
                                 {0x3C, 0x40, 4},
                                 {0x40, 0x4550, 4},
                                 {0x44, machine, 2},
                                 {0x46, 1, 2},
                                 {0x54, section - optional, 2},
                                 {optional, wide ? 0x20B : 0x10B, 2},
                                 {optional + 68, subsystem, 2},
                                 {count, 16, 4},
                                 {section + 8, s.size(), 4},
                                 {section + 12, 0x1000, 4},
                                 {section + 16, s.size(), 4},
                                 {section + 20, 0x200, 4}}) {
    Put(&image, at, value, size);
  }
  for (int d = 0; d < 16; ++d) Put(&image, count + 4 + 8 * d, directories[d], 4);
  image.insert(image.end(), s.begin(), s.end());
  return image;
}

}  // namespace pecheck_test

#endif  // NUVADRI_TESTS_PE_PE_BUILDER_H_
