// Writes the Windows programs' pictures (src/desk/win32/pictures/*.ico) from
// the drawings the Qt windows paint, each at every size a screen of 100 % to
// 200 % asks for, so that Windows never has to stretch one:
//
//   make_pictures FOLDER
//
// An .ico file holds its images as 32-bit bitmaps with transparency (a
// colour bitmap bottom-up, then a one-bit mask), which every Windows reads:
//
//   header   u16 0, u16 1 (icon), u16 count
//   entry    u8 width, u8 height (0 for 256), u8 0, u8 0, u16 1 plane,
//            u16 32 bits, u32 bytes, u32 offset            (count times)
//   image    BITMAPINFOHEADER (40 bytes, height doubled), BGRA rows from
//            the bottom, mask rows (1 bit a pixel, rows padded to 4 bytes)
#include <QGuiApplication>
#include <QImage>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "desk/qt/pictures.h"

namespace {

void Put16(std::vector<char>& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

void Put32(std::vector<char>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::vector<char> IconImage(const QImage& picture) {
  const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
  const int size = image.width();
  const int mask_row = ((size + 31) / 32) * 4;
  std::vector<char> out;
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(size));
  Put32(out, static_cast<uint32_t>(2 * size));  // colours and mask
  Put16(out, 1);
  Put16(out, 32);
  Put32(out, 0);  // no compression
  Put32(out, static_cast<uint32_t>(size * size * 4 + mask_row * size));
  for (int i = 0; i < 4; ++i) Put32(out, 0);
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) {
      const QRgb p = image.pixel(x, y);
      out.push_back(static_cast<char>(qBlue(p)));
      out.push_back(static_cast<char>(qGreen(p)));
      out.push_back(static_cast<char>(qRed(p)));
      out.push_back(static_cast<char>(qAlpha(p)));
    }
  }
  for (int y = size - 1; y >= 0; --y) {
    std::vector<unsigned char> row(static_cast<std::size_t>(mask_row), 0);
    for (int x = 0; x < size; ++x) {
      if (qAlpha(image.pixel(x, y)) == 0) row[static_cast<std::size_t>(x / 8)] |= 0x80 >> (x % 8);
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

bool WriteIcon(const std::string& path, const std::vector<QImage>& images) {
  std::vector<char> out;
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, static_cast<uint16_t>(images.size()));
  std::vector<std::vector<char>> bodies;
  for (const QImage& image : images) bodies.push_back(IconImage(image));
  uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const int size = images[i].width();
    out.push_back(static_cast<char>(size >= 256 ? 0 : size));
    out.push_back(static_cast<char>(size >= 256 ? 0 : size));
    out.push_back(0);
    out.push_back(0);
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, static_cast<uint32_t>(bodies[i].size()));
    Put32(out, offset);
    offset += static_cast<uint32_t>(bodies[i].size());
  }
  for (const auto& body : bodies) out.insert(out.end(), body.begin(), body.end());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  return static_cast<bool>(file.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_pictures FOLDER\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  const std::string folder = argv[1];
  // 100 %, 125 %, 150 %, 175 % and 200 %; the window's icon also at the
  // small sizes of its caption and task bar.
  const std::vector<double> scales = {1.0, 1.25, 1.5, 1.75, 2.0};
  for (const char* name : {"go-on", "floppy-disk", "cross-on-red-disc", "hand-pressing-key"}) {
    const int base = desk::PictureSize(name);
    std::vector<int> sizes;
    if (std::string(name) == "hand-pressing-key") sizes = {16, 20, 24, 28};
    for (double scale : scales) sizes.push_back(static_cast<int>(base * scale + 0.5));
    std::vector<QImage> images;
    for (int size : sizes) images.push_back(desk::NamedPicture(name, size).toImage());
    const std::string path = folder + "/" + name + ".ico";
    if (!WriteIcon(path, images)) {
      std::fprintf(stderr, "make_pictures: cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("%s: %zu sizes\n", path.c_str(), sizes.size());
  }
  return 0;
}
