// Layout data of the review window frm_Cekrecdatpin, as its layout stores
// it: captions, texts and items, positions and sizes in twips (1/1440 inch),
// colours and fonts. Controls are listed top to bottom as they stand on the
// window; the last group lies outside its visible part. Behaviour lives in
// frm_cekrecdatpin.cc.

#ifndef NUVADRI_REVIEW_LAYOUT_H_
#define NUVADRI_REVIEW_LAYOUT_H_

#include <array>
#include <string_view>

#include "desk/window.h"

namespace review::layout {

// 15 twips are one pixel at 96 dots per inch.
inline constexpr int kTwipsPerPixel = desk::kTwipsPerPixel;
constexpr int Px(int twips) { return desk::Pixels(twips); }

using Rgb = desk::Rgb;
using Twips = desk::Twips;

inline constexpr std::string_view kCaption = "Ceking Data Pendatang";
inline constexpr int kClientWidth = 6600;
inline constexpr int kClientHeight = 8700;
inline constexpr std::string_view kFont = "MS Sans Serif";
// Where that font is missing, in turn.
inline constexpr std::array<std::string_view, 3> kFontStandIns = {"Microsoft Sans Serif",
                                                                  "DejaVu Sans", "Liberation Sans"};
inline constexpr int kFontPoints = 8;
// The face of the counter ("no"): a narrow cut.
inline constexpr std::string_view kCounterFont = "Arial Narrow";
inline constexpr int kCounterPoints = 36;

inline constexpr Rgb kLightYellow{255, 255, 192};
inline constexpr Rgb kLightGreen{192, 255, 192};
inline constexpr Rgb kBlue{0, 0, 255};

// How a control looks beyond its kind.
enum Look : unsigned {
  kPlain = 0,
  kBold = 1u << 0,
  kCentred = 1u << 1,
  kYellow = 1u << 2,  // light-yellow background
  kGreen = 1u << 3,   // light-green background
  kBlueText = 1u << 4,
  kLarge12 = 1u << 5,  // 12-point
  kCounter = 1u << 6,  // 36-point narrow face
  kWrap = 1u << 7,
};

struct Control {
  std::string_view name;
  std::string_view text;  // caption, initial text or initial combo text
  Twips at;
  unsigned look = kPlain;
};

// ---- Identity of the record under review
inline constexpr Control kLabel12{"Label12", "No. Induk", {120, 150, 1335, 255}, kBold};
inline constexpr Control ktxt_Induk{"txt_Induk", "", {1500, 105, 2535, 330}, kYellow};
inline constexpr std::string_view ktxt_IndukTip = "Isikan No Urut Induk Desa lalu Enter";
inline constexpr Control kLabel5{"Label5", "No. KTP   ", {120, 525, 1335, 255}, kBold};
inline constexpr Control ktxt_KTP{"txt_KTP", "", {1500, 480, 2535, 330}, kYellow};
inline constexpr Control kLabel11{"Label11", "Nama", {120, 900, 1335, 255}};
inline constexpr Control ktxt_nama{"txt_nama", "", {1500, 855, 4980, 330}};
inline constexpr Control kLabel2{"Label2", "Alamat daerah asal", {120, 1290, 6360, 255}, kCentred};
inline constexpr Control kLabel1{
    "Label1", "Label1", {120, 1560, 6360, 1020}, kCentred | kGreen | kLarge12 | kWrap};

// ---- New address
inline constexpr Control kLabel26{"Label26", "Alamat yang dituju", {120, 2730, 6360, 255}, kBold};
inline constexpr Control kLabel45{"Label45", "Negara", {120, 3090, 1215, 255}};
inline constexpr Control kt_neg7{"t_neg7", "Indonesia", {1380, 3045, 5100, 345}};
inline constexpr Control kLabel40{"Label40", "Prop.", {120, 3510, 1215, 255}};
inline constexpr Control kt_prop7{"t_prop7", "", {1380, 3465, 5100, 345}};
inline constexpr Control kLabel39{"Label39", "Kab.", {120, 3930, 1215, 255}};
inline constexpr Control kt_kab7{"t_kab7", "", {1380, 3885, 5100, 345}};
inline constexpr Control kLabel23{"Label23", "Kec.", {120, 4350, 1215, 255}};
inline constexpr Control kt_kec7{"t_kec7", "", {1380, 4305, 5100, 345}};
inline constexpr Control kket_desa7{"ket_desa7", "Ds.", {120, 4725, 1170, 345}};
inline constexpr std::array<std::string_view, 2> kket_desa7Items = {"Ds.", "Kel."};
inline constexpr Control kt_desa7{"t_desa7", "", {1380, 4725, 5100, 345}};
inline constexpr Control kLabel22{"Label22", "Dukuh", {120, 5190, 1215, 255}};
inline constexpr Control kt_dukuh7{"t_dukuh7", "", {1380, 5145, 5100, 345}};
// Over the two number boxes: "RT" stands over t_rt7, "RW" over t_rw7.
inline constexpr Control kLabel13{"Label13", "RT          RW", {1380, 5535, 2040, 225}};
inline constexpr Control kt_rt7{"t_rt7", "", {1380, 5760, 660, 345}};
inline constexpr Control kt_rw7{"t_rw7", "", {2130, 5760, 660, 345}};
inline constexpr Control kLabel53{"Label53", "Jalan", {120, 6270, 1215, 255}};
inline constexpr Control kt_al7{"t_al7", "", {1380, 6225, 5100, 345}};
inline constexpr Control kLabel54{"Label54", "Kode pos", {120, 6690, 1215, 255}};
inline constexpr Control kt_pos7an{"t_pos7an", "", {1380, 6645, 1200, 345}};

// ---- Action and progress
inline constexpr Control kCommand3{"Command3", "OK->Lanjut", {1380, 7140, 2400, 555}, kBold};
// Beside its caption: a green round button with a white arrow pointing right;
// the mouse pointer over it is a pointing hand.
inline constexpr std::string_view kCommand3Picture = "go-on";
inline constexpr Control kno{"no", "0", {120, 7770, 1935, 840}, kCentred | kBlueText | kCounter};
inline constexpr Control kLabel4{
    "Label4", "data yang masih harus dirubah", {2160, 8040, 4320, 300}, kBlueText};

// ---- Not shown: beyond the right edge of the window
inline constexpr Control ktxt_desa{"txt_desa", "", {7200, 120, 1800, 330}};
inline constexpr Control ktxt_kecamatan{"txt_kecamatan", "", {7200, 540, 1800, 330}};
inline constexpr Control ktxt_kabupaten{"txt_kabupaten", "", {7200, 960, 1800, 330}};
inline constexpr Control ktxt_propinsi{"txt_propinsi", "", {7200, 1380, 1800, 330}};
inline constexpr Control kLabel37{"Label37", "Desa", {7200, 1800, 1800, 255}};

// The list sources: database (bare, found in the current directory) and table.
struct ListSource {
  std::string_view name;
  std::string_view database;
  std::string_view table;
};
inline constexpr ListSource kdt_kabupaten{"dt_kabupaten", "setting.mdb", "Kabupaten"};
inline constexpr ListSource kdt_kec{"dt_kec", "setting.mdb", "Kecamatan"};
inline constexpr ListSource kdt_desa{"dt_desa", "setting.mdb", "Desa"};
inline constexpr ListSource kdt_dukuh{"dt_dukuh", "setting.mdb", "Dukuh"};

// Tab order of the controls that take the focus; the first has it at start.
inline constexpr std::array<std::string_view, 12> kTabOrder = {
    "t_prop7", "t_kab7", "t_kec7",   "t_desa7",  "t_dukuh7",  "t_rt7",
    "t_rw7",   "t_al7",  "t_pos7an", "Command3", "ket_desa7", "t_neg7"};

// The whole window as a toolkit builds it: every control above, of its kind.
desk::WindowSpec Window();

}  // namespace review::layout

#endif  // NUVADRI_REVIEW_LAYOUT_H_
