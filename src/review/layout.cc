#include "review/layout.h"

#include <string>

namespace review::layout {

namespace {

using Kind = desk::ControlKind;

desk::ControlSpec Spec(Kind kind, const Control& c) {
  desk::ControlSpec spec{
      .kind = kind, .name = std::string(c.name), .text = std::string(c.text), .at = c.at};
  spec.bold = (c.look & kBold) != 0;
  spec.centred = (c.look & kCentred) != 0;
  spec.wrap = (c.look & kWrap) != 0;
  if (c.look & kYellow) spec.back = kLightYellow;
  if (c.look & kGreen) spec.back = kLightGreen;
  if (c.look & kBlueText) spec.fore = kBlue;
  if (c.look & kLarge12) spec.points = 12;
  if (c.look & kCounter) {
    spec.face = kCounterFont;
    spec.narrow = true;
    spec.points = kCounterPoints;
  }
  return spec;
}

// A text box that only shows what the program puts there.
desk::ControlSpec Shown(const Control& c) {
  desk::ControlSpec spec = Spec(Kind::kTextBox, c);
  spec.enabled = false;
  return spec;
}

desk::ControlSpec Hidden(desk::ControlSpec spec) {
  spec.visible = false;
  return spec;
}

}  // namespace

desk::WindowSpec Window() {
  desk::WindowSpec w;
  w.name = "frm_Cekrecdatpin";
  w.caption = kCaption;
  w.width = kClientWidth;
  w.height = kClientHeight;
  w.face = kFont;
  w.face_stand_ins.assign(kFontStandIns.begin(), kFontStandIns.end());
  w.points = kFontPoints;

  desk::ControlSpec induk = Shown(ktxt_Induk);
  induk.tooltip = ktxt_IndukTip;
  desk::ControlSpec kind_of_village = Spec(Kind::kComboBox, kket_desa7);
  kind_of_village.items.assign(kket_desa7Items.begin(), kket_desa7Items.end());
  desk::ControlSpec command3 = Spec(Kind::kCommandButton, kCommand3);
  command3.picture = kCommand3Picture;
  command3.pointer = desk::Pointer::kPointingHand;
  command3.enter_clicks = true;  // Enter on the focused button presses it

  w.controls = {
      Spec(Kind::kLabel, kLabel12),
      induk,
      Spec(Kind::kLabel, kLabel5),
      Shown(ktxt_KTP),
      Spec(Kind::kLabel, kLabel11),
      Shown(ktxt_nama),
      Spec(Kind::kLabel, kLabel2),
      Spec(Kind::kLabel, kLabel1),
      Spec(Kind::kLabel, kLabel26),
      Spec(Kind::kLabel, kLabel45),
      Spec(Kind::kTextBox, kt_neg7),
      Spec(Kind::kLabel, kLabel40),
      Spec(Kind::kComboBox, kt_prop7),
      Spec(Kind::kLabel, kLabel39),
      Spec(Kind::kComboBox, kt_kab7),
      Spec(Kind::kLabel, kLabel23),
      Spec(Kind::kComboBox, kt_kec7),
      kind_of_village,
      Spec(Kind::kComboBox, kt_desa7),
      Spec(Kind::kLabel, kLabel22),
      Spec(Kind::kComboBox, kt_dukuh7),
      Spec(Kind::kLabel, kLabel13),
      Spec(Kind::kTextBox, kt_rt7),
      Spec(Kind::kTextBox, kt_rw7),
      Spec(Kind::kLabel, kLabel53),
      Spec(Kind::kRichTextBox, kt_al7),
      Spec(Kind::kLabel, kLabel54),
      Spec(Kind::kTextBox, kt_pos7an),
      command3,
      Spec(Kind::kLabel, kno),
      Spec(Kind::kLabel, kLabel4),
      Hidden(Shown(ktxt_desa)),
      Hidden(Shown(ktxt_kecamatan)),
      Hidden(Shown(ktxt_kabupaten)),
      Hidden(Shown(ktxt_propinsi)),
      Hidden(Spec(Kind::kLabel, kLabel37)),
  };
  w.tab_order.assign(kTabOrder.begin(), kTabOrder.end());
  return w;
}

}  // namespace review::layout
