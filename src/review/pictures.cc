#include "review/pictures.h"

#include <QPainter>
#include <QPainterPath>

namespace review {

QPixmap Command3Picture() {
  constexpr int kSize = 24;
  QPixmap picture(kSize, kSize);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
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
  return picture;
}

QCursor Command3Pointer() { return QCursor(Qt::PointingHandCursor); }

}  // namespace review
