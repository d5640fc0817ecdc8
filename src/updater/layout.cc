/*
 * Builds each window's spec from the constant data in layout.h for the toolkit to turn into a
 * window. istilah_layout::Window turns each kControls entry into a control spec, choosing its
 * control kind, colours, font size and weight from its Kind. It then gives the two buttons, picked
 * out by name, their own background, tooltip, picture and pointer. seting_layout::Window adds just
 * the two progress bars, each ranging from kBarMinimum to kBarMaximum. frm_UbahIstilah and
 * Menu_Seting later look their controls up by these names.
 */
#include "updater/layout.h"

#include <string>

namespace updater {

namespace istilah_layout {

desk::WindowSpec Window() {
  desk::WindowSpec spec;
  spec.name = "frm_UbahIstilah";
  spec.caption = kCaption;
  spec.width = kClientWidth;
  spec.height = kClientHeight;
  spec.face = kFont;
  spec.face_stand_ins.assign(kFontStandIns.begin(), kFontStandIns.end());
  spec.points = kLabelPoints;
  spec.icon = kIcon;
  spec.centred = true;
  // Controls are appended in kControls order, top to bottom, so the spec lists them as the table
  // does.
  for (const Control& c : kControls) {
    desk::ControlSpec control{
        .name = std::string(c.name), .text = std::string(c.caption), .at = c.at};
    switch (c.kind) {
      case Kind::kHeading:
        control.kind = desk::ControlKind::kLabel;
        control.back = kHeadingBack;
        control.fore = kHeadingText;
        control.points = kHeadingPoints;
        control.bold = true;
        control.centred = true;
        break;
      case Kind::kLabel:
        control.kind = desk::ControlKind::kLabel;
        control.back = kLabelBack;
        control.points = kLabelPoints;
        break;
      case Kind::kTextBox:
        control.kind = desk::ControlKind::kTextBox;
        control.points = kTextBoxPoints;
        break;
      case Kind::kComboBox:
        control.kind = desk::ControlKind::kComboBox;
        control.points = kComboPoints;
        control.bold = true;
        break;
      case Kind::kButton:
        control.kind = desk::ControlKind::kCommandButton;
        control.points = kButtonPoints;
        control.bold = true;
        // Neither button is pressed by Enter.
        break;
    }
    // The buttons are matched by name, not by kind: a button renamed in kControls would keep only
    // the kButton settings above.
    if (c.name == "Command1") {
      control.back = kSimpanBack;
      control.tooltip = kSimpanTip;
      control.picture = kSimpanPicture;
      control.pointer = desk::Pointer::kArrowRight;
    } else if (c.name == "Command2") {
      control.back = kBiarkanBack;
      control.tooltip = kBiarkanTip;
      control.picture = kBiarkanPicture;
      control.pointer = desk::Pointer::kNoEntry;
    }
    spec.controls.push_back(std::move(control));
  }
  // The keyboard order comes from kTabOrder by name and is independent of the listing order above.
  spec.tab_order.assign(kTabOrder.begin(), kTabOrder.end());
  return spec;
}

}  // namespace istilah_layout

namespace seting_layout {

desk::WindowSpec Window() {
  desk::WindowSpec spec;
  spec.name = "Menu_Seting";
  spec.caption = kCaption;
  spec.width = kClientWidth;
  spec.height = kClientHeight;
  spec.centred = true;
  // pbar2 is added before Pbar1, matching the overall bar's place above the per-table bar.
  for (const auto& [name, at] : {std::pair{"pbar2", kPbar2}, std::pair{"Pbar1", kPbar1}}) {
    spec.controls.push_back({.kind = desk::ControlKind::kProgressBar,
                             .name = name,
                             .at = at,
                             .minimum = kBarMinimum,
                             .maximum = kBarMaximum});
  }
  return spec;
}

}  // namespace seting_layout

}  // namespace updater
