// Layout data of the updater's two windows, as their layouts store it:
// positions and sizes in twips (1/1440 inch), colours as red, green, blue.
// Behaviour lives in frm_ubahistilah.cc and menu_seting.cc.

#ifndef NUVADRI_UPDATER_LAYOUT_H_
#define NUVADRI_UPDATER_LAYOUT_H_

#include <array>
#include <string_view>

#include "desk/window.h"

namespace updater {

// 15 twips are one pixel at 96 dots per inch.
inline constexpr int kTwipsPerPixel = desk::kTwipsPerPixel;
constexpr int Px(int twips) { return desk::Pixels(twips); }

using Rgb = desk::Rgb;
using Twips = desk::Twips;

// ---------------------------------------------------------------- frm_UbahIstilah
namespace istilah_layout {

inline constexpr std::string_view kCaption = "Seting Penyesuaian Istilah";
inline constexpr int kClientWidth = 6690;
inline constexpr int kClientHeight = 8775;
inline constexpr std::string_view kFont = "MS Sans Serif";
// Where that font is missing, the nearest in width (the usual fallback, a
// wide sans, would clip the longest heading).
inline constexpr std::array<std::string_view, 5> kFontStandIns = {
    "Microsoft Sans Serif", "Arial", "Liberation Sans", "Nimbus Sans", "Helvetica"};

enum class Kind { kHeading, kLabel, kTextBox, kComboBox, kButton };

struct Control {
  std::string_view name;
  Kind kind;
  std::string_view caption;  // headings, labels and buttons
  Twips at;
};

inline constexpr std::array<Control, 37> kControls = {{
    {"Label2", Kind::kHeading, "Propinsi", {120, 0, 6495, 375}},
    {"Label1", Kind::kLabel, "Istilah", {120, 360, 2415, 375}},
    {"tiprop", Kind::kTextBox, "", {2520, 360, 4095, 375}},
    {"Label9", Kind::kLabel, "disingkat", {120, 720, 2415, 375}},
    {"tsprop", Kind::kTextBox, "", {2520, 720, 975, 375}},
    {"Label10", Kind::kLabel, "dipimpin oleh", {120, 1080, 2415, 375}},
    {"tpprop", Kind::kTextBox, "", {2520, 1080, 4095, 375}},
    {"Label3", Kind::kHeading, "Kabupaten", {120, 1560, 6495, 375}},
    {"Label11", Kind::kLabel, "Istilah", {120, 1920, 2415, 375}},
    {"tikab", Kind::kTextBox, "", {2520, 1920, 4095, 375}},
    {"Label12", Kind::kLabel, "disingkat", {120, 2280, 2415, 375}},
    {"tskab", Kind::kTextBox, "", {2520, 2280, 975, 375}},
    {"Label13", Kind::kLabel, "dipimpin oleh", {120, 2640, 2415, 375}},
    {"tpkab", Kind::kTextBox, "", {2520, 2640, 4095, 375}},
    {"Label14", Kind::kHeading, "Kecamatan", {120, 3120, 6495, 375}},
    {"Label4", Kind::kLabel, "Istilah", {120, 3480, 2415, 375}},
    {"tikec", Kind::kTextBox, "", {2520, 3480, 4095, 375}},
    {"Label15", Kind::kLabel, "disingkat", {120, 3840, 2415, 375}},
    {"tskec", Kind::kTextBox, "", {2520, 3840, 975, 375}},
    {"Label16", Kind::kLabel, "dipimpin oleh", {120, 4200, 2415, 375}},
    {"tpkec", Kind::kTextBox, "", {2520, 4200, 4095, 375}},
    {"Label7",
     Kind::kHeading,
     "Wilayah yang di huni oleh sekumpulan penduduk",
     {120, 4680, 6495, 375}},
    {"Label5", Kind::kLabel, "Istilah", {120, 5040, 2415, 375}},
    {"tides", Kind::kComboBox, "", {2520, 5040, 4095, 360}},
    {"Label17", Kind::kLabel, "disingkat", {120, 5400, 2415, 375}},
    {"tsdes", Kind::kTextBox, "", {2520, 5400, 975, 375}},
    {"Label18", Kind::kLabel, "dipimpin oleh", {120, 5760, 2415, 375}},
    {"tpdes", Kind::kTextBox, "", {2520, 5760, 4095, 375}},
    {"Label8", Kind::kHeading, "Wilayah bagian", {120, 6240, 6495, 375}},
    {"Label6", Kind::kLabel, "Wilayah bagian", {120, 6600, 2415, 375}},
    {"tidus", Kind::kComboBox, "", {2520, 6600, 4095, 360}},
    {"Label19", Kind::kLabel, "disingkat", {120, 6960, 2415, 375}},
    {"tsdus", Kind::kTextBox, "", {2520, 6960, 975, 375}},
    {"Label20", Kind::kLabel, "dipimpin oleh", {120, 7320, 2415, 375}},
    {"tpdus", Kind::kTextBox, "", {2520, 7320, 4095, 375}},
    {"Command2", Kind::kButton, "Biarkan", {120, 7800, 3135, 975}},
    {"Command1", Kind::kButton, "Simpan", {3480, 7800, 3135, 975}},
}};

// Headings: yellow, dark red bold text, centred.
inline constexpr Rgb kHeadingBack = {255, 255, 0};
inline constexpr Rgb kHeadingText = {192, 0, 0};
inline constexpr double kHeadingPoints = 12;
// Labels: white, regular.
inline constexpr Rgb kLabelBack = {255, 255, 255};
inline constexpr double kLabelPoints = 12;
inline constexpr double kTextBoxPoints = 12;
inline constexpr double kComboPoints = 9.75;  // bold
inline constexpr double kButtonPoints = 18;   // bold

inline constexpr Rgb kSimpanBack = {0, 255, 0};
inline constexpr std::string_view kSimpanTip =
    "Setingan disimpan kemudian berlanjut keproses berikutnya";
inline constexpr Rgb kBiarkanBack = {255, 128, 255};
inline constexpr std::string_view kBiarkanTip =
    "Perubahan tidak disimpan namun tetap berlanjut ke proses berikutnya";

// Keyboard order, by control name.
inline constexpr std::array<std::string_view, 17> kTabOrder = {
    "tiprop", "tikab", "tikec", "Command1", "tsprop", "tpprop",   "tskab", "tpkab", "tskec",
    "tpkec",  "tsdes", "tpdes", "tsdus",    "tpdus",  "Command2", "tidus", "tides"};
inline constexpr std::string_view kFirstFocus = "tiprop";

// The pictures and pointers of the buttons, the window's icon.
inline constexpr std::string_view kSimpanPicture = "floppy-disk";
inline constexpr std::string_view kBiarkanPicture = "cross-on-red-disc";
inline constexpr std::string_view kIcon = "hand-pressing-key";

// The whole window as a toolkit builds it.
desk::WindowSpec Window();

}  // namespace istilah_layout

// ---------------------------------------------------------------- Menu_Seting
namespace seting_layout {

inline constexpr std::string_view kCaption = "Sedang memproses.....";
inline constexpr int kClientWidth = 7935;
inline constexpr int kClientHeight = 990;
inline constexpr Twips kPbar2 = {0, 0, 7935, 495};    // overall progress, on top
inline constexpr Twips kPbar1 = {0, 480, 7935, 495};  // the table being copied
inline constexpr int kBarMinimum = 0;
inline constexpr int kBarMaximum = 100;

// The whole window as a toolkit builds it.
desk::WindowSpec Window();

}  // namespace seting_layout

}  // namespace updater

#endif  // NUVADRI_UPDATER_LAYOUT_H_
