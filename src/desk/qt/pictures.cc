#include "desk/qt/pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace desk {

namespace {

// A transparent square picture drawn in a 32 x 32 coordinate space.
// A transparent square picture size pixels wide, drawn in a space units
// wide (32 unless a drawing says otherwise).
template <typename Draw>
QPixmap Drawn(int size, Draw draw, double units = 32) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / units, size / units);
  draw(p);
  return pixmap;
}

void RedDisc(QPainter& p) {
  p.setPen(QPen(QColor(128, 0, 0), 1.5));
  p.setBrush(QColor(255, 0, 0));
  p.drawEllipse(QRectF(2, 2, 28, 28));
}

void DrawFloppy(QPainter& p) {
  // Body with the cut corner.
  QPolygonF body({{3, 3}, {26, 3}, {29, 6}, {29, 29}, {3, 29}});
  p.setPen(QPen(Qt::black, 1.5));
  p.setBrush(QColor(0, 0, 128));
  p.drawPolygon(body);
  // Metal shutter with its slot.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(192, 192, 192));
  p.drawRect(QRectF(9, 3, 14, 9));
  p.setBrush(QColor(0, 0, 128));
  p.drawRect(QRectF(18, 5, 3, 5));
  // Label.
  p.setBrush(Qt::white);
  p.drawRect(QRectF(7, 16, 18, 11));
  p.setPen(QPen(QColor(128, 128, 128), 1));
  for (int y = 19; y <= 25; y += 3) p.drawLine(QPointF(9, y), QPointF(23, y));
}

void DrawCrossOnDisc(QPainter& p) {
  RedDisc(p);
  p.setPen(QPen(Qt::white, 4.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(10.5, 10.5), QPointF(21.5, 21.5));
  p.drawLine(QPointF(21.5, 10.5), QPointF(10.5, 21.5));
}

void DrawArrowRight(QPainter& p) {
  // Shaft and head, tip at (30, 16).
  QPolygonF arrow({{2, 12}, {18, 12}, {18, 5}, {30, 16}, {18, 27}, {18, 20}, {2, 20}});
  p.setPen(QPen(Qt::white, 1));
  p.setBrush(Qt::black);
  p.drawPolygon(arrow);
}

void DrawNoEntry(QPainter& p) {
  RedDisc(p);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawRect(QRectF(7, 13, 18, 6));
}

void DrawHandOnKey(QPainter& p) {
  // The key: a raised key cap seen from the front.
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(QColor(128, 128, 128));
  p.drawRoundedRect(QRectF(3, 19, 26, 11), 2, 2);
  p.setBrush(QColor(224, 224, 224));
  p.drawRoundedRect(QRectF(6, 19, 20, 7), 1.5, 1.5);
  // The hand: a fist with the index finger pressing down on the cap.
  p.setBrush(QColor(255, 204, 153));
  p.setPen(QPen(QColor(128, 64, 0), 1));
  p.drawRoundedRect(QRectF(13, 5, 5, 15), 2.5, 2.5);  // index finger
  QPainterPath fist;
  fist.addRoundedRect(QRectF(15, 2, 13, 11), 4, 4);
  p.drawPath(fist);
  p.drawLine(QPointF(20, 4), QPointF(20, 12));  // knuckles
  p.drawLine(QPointF(24, 4), QPointF(24, 12));
  // Cuff.
  p.setBrush(QColor(0, 0, 192));
  p.drawRect(QRectF(27, 3, 4, 9));
}

// Drawn in a 24 x 24 coordinate space.
void DrawGoOn(QPainter& p) {
  constexpr int kSize = 24;
  QRadialGradient shade(QPointF(9, 8), 16);
  shade.setColorAt(0, QColor(120, 220, 120));
  shade.setColorAt(1, QColor(0, 128, 0));
  p.setPen(QPen(QColor(0, 90, 0), 1));
  p.setBrush(shade);
  p.drawEllipse(QRectF(1.5, 1.5, kSize - 3, kSize - 3));
  QPainterPath arrow;
  arrow.moveTo(6, 10);
  arrow.lineTo(12, 10);
  arrow.lineTo(12, 6);
  arrow.lineTo(19, 12);
  arrow.lineTo(12, 18);
  arrow.lineTo(12, 14);
  arrow.lineTo(6, 14);
  arrow.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawPath(arrow);
}

}  // namespace

int PictureSize(std::string_view name) {
  if (name == "go-on") return 24;
  if (name == "floppy-disk" || name == "cross-on-red-disc" || name == "hand-pressing-key") {
    return 32;
  }
  return 0;
}

QPixmap NamedPicture(std::string_view name, int size) {
  if (size <= 0) size = PictureSize(name);
  if (name == "go-on") return Drawn(size, DrawGoOn, 24);
  if (name == "floppy-disk") return Drawn(size, DrawFloppy);
  if (name == "cross-on-red-disc") return Drawn(size, DrawCrossOnDisc);
  if (name == "hand-pressing-key") return Drawn(size, DrawHandOnKey);
  return QPixmap();
}

QIcon NamedIcon(std::string_view name) {
  QIcon icon;
  if (name == "hand-pressing-key") {
    icon.addPixmap(NamedPicture(name, 32));
    icon.addPixmap(NamedPicture(name, 16));
  }
  return icon;
}

QCursor PointerCursor(Pointer pointer) {
  switch (pointer) {
    case Pointer::kDefault:
      return QCursor(Qt::ArrowCursor);
    case Pointer::kPointingHand:
      return QCursor(Qt::PointingHandCursor);
    case Pointer::kArrowRight:
      return QCursor(Drawn(32, DrawArrowRight), 30, 16);
    case Pointer::kNoEntry:
      return QCursor(Drawn(32, DrawNoEntry), 16, 16);
  }
  return QCursor(Qt::ArrowCursor);
}

}  // namespace desk
