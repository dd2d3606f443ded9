/*
 * Each viewer glyph comes from the desktop icon theme when it has the named icon; otherwise it is
 * drawn with QPainter on a 32-unit grid. Painted icons hold two pixmaps, 32 and 64 px, drawn by
 * the same code under a scaled painter. Program has no theme name, so it is always painted.
 * WithWarningMark layers the style's warning icon over any icon in the same two sizes.
 */
#include "viewer/Icons.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>

namespace pel {
namespace {

// This is the logical side of every icon. Every coordinate in Paint and its helpers lies on this
// grid.
constexpr int kSize = 32;

// These are icon-theme names. An empty name means no theme lookup, and the return after the switch
// covers values outside the enumerators.
const char* ThemeName(ViewerIcon id) {
  switch (id) {
    case ViewerIcon::Signature: return "document-edit-sign";
    case ViewerIcon::ValidateCertificate: return "security-high";
    case ViewerIcon::ExportCertificate: return "document-save-as";
    case ViewerIcon::Print: return "document-print";
    case ViewerIcon::ZoomOut: return "zoom-out";
    case ViewerIcon::ZoomIn: return "zoom-in";
    case ViewerIcon::Open: return "document-open";
    case ViewerIcon::PagePrevious: return "go-previous";
    case ViewerIcon::PageNext: return "go-next";
    case ViewerIcon::ViewWholePage: return "zoom-fit-best";
    case ViewerIcon::ViewPageWidth: return "zoom-fit-width";
    case ViewerIcon::Program: return "";
  }
  return "";
}

// Text lines start 5 units below the top, repeat every 4 units and stop 3 units above the bottom.
// For a sheet from y 2 to 29 they fall at 7, 11, 15, 19 and 23.
void Page(QPainter& p, const QRectF& r) {
  p.setPen(QPen(QColor(60, 60, 60), 1.5));
  p.setBrush(Qt::white);
  p.drawRect(r);
  p.setPen(QPen(QColor(150, 150, 150), 1.5));
  for (double y = r.top() + 5; y < r.bottom() - 3; y += 4) p.drawLine(QPointF(r.left() + 4, y), QPointF(r.right() - 4, y));
}

// The lens has radius 9 around (13,13), and the handle runs from (20,20) to (29,29). The minus bar
// is always drawn, and plus adds the vertical bar across it.
void Magnifier(QPainter& p, bool plus) {
  p.setPen(QPen(QColor(40, 40, 40), 3, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(QColor(215, 235, 255));
  p.drawEllipse(QPointF(13, 13), 9, 9);
  p.drawLine(QPointF(20, 20), QPointF(29, 29));
  p.setPen(QPen(QColor(20, 90, 180), 2.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(8.5, 13), QPointF(17.5, 13));
  if (plus) p.drawLine(QPointF(13, 8.5), QPointF(13, 17.5));
}

// The left arrow mirrors the right one about x = 16: 6 becomes 26, 17 becomes 15 and 28 becomes 4.
void Arrow(QPainter& p, bool right) {
  QPainterPath path;
  if (right) {
    path.moveTo(6, 12); path.lineTo(17, 12); path.lineTo(17, 5); path.lineTo(28, 16);
    path.lineTo(17, 27); path.lineTo(17, 20); path.lineTo(6, 20);
  } else {
    path.moveTo(26, 12); path.lineTo(15, 12); path.lineTo(15, 5); path.lineTo(4, 16);
    path.lineTo(15, 27); path.lineTo(15, 20); path.lineTo(26, 20);
  }
  path.closeSubpath();
  p.setPen(QPen(QColor(20, 70, 140), 1.5));
  p.setBrush(QColor(70, 140, 220));
  p.drawPath(path);
}

// Callers scale the painter before calling, so the grid coordinates here serve both pixmap sizes.
void Paint(QPainter& p, ViewerIcon id) {
  p.setRenderHint(QPainter::Antialiasing);
  switch (id) {
    case ViewerIcon::Signature: {
      Page(p, QRectF(4, 2, 20, 27));
      p.setPen(QPen(QColor(20, 40, 150), 2, Qt::SolidLine, Qt::RoundCap));
      QPainterPath s;
      s.moveTo(6, 24); s.cubicTo(10, 14, 12, 30, 16, 21); s.cubicTo(18, 17, 20, 26, 24, 22);
      p.setBrush(Qt::NoBrush);
      p.drawPath(s);
      p.setPen(QPen(QColor(120, 60, 20), 3, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(22, 20), QPointF(30, 6));
      break;
    }
    case ViewerIcon::ValidateCertificate:
      p.setPen(QPen(QColor(20, 110, 40), 4.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(Qt::NoBrush);
      p.drawPolyline(QPolygonF({QPointF(5, 17), QPointF(13, 25), QPointF(27, 7)}));
      break;
    case ViewerIcon::ExportCertificate:
      p.setPen(QPen(QColor(40, 40, 40), 1.5));
      p.setBrush(QColor(60, 90, 160));
      p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
      p.setBrush(Qt::white);
      p.drawRect(QRectF(9, 4, 14, 9));
      p.setBrush(QColor(200, 200, 200));
      p.drawRect(QRectF(9, 18, 14, 10));
      break;
    case ViewerIcon::Print:
      p.setPen(QPen(QColor(50, 50, 50), 1.5));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(9, 3, 14, 10));
      p.setBrush(QColor(170, 170, 175));
      p.drawRoundedRect(QRectF(3, 12, 26, 12), 2, 2);
      p.setBrush(Qt::white);
      p.drawRect(QRectF(8, 20, 16, 9));
      p.setBrush(QColor(40, 180, 60));
      p.drawEllipse(QPointF(24, 16), 1.5, 1.5);
      break;
    case ViewerIcon::ZoomOut: Magnifier(p, false); break;
    case ViewerIcon::ZoomIn: Magnifier(p, true); break;
    case ViewerIcon::Open:
      p.setPen(QPen(QColor(120, 90, 20), 1.5));
      p.setBrush(QColor(240, 200, 90));
      p.drawPolygon(QPolygonF({QPointF(3, 8), QPointF(12, 8), QPointF(15, 11), QPointF(27, 11),
                               QPointF(27, 27), QPointF(3, 27)}));
      p.setBrush(QColor(250, 220, 120));
      p.drawPolygon(QPolygonF({QPointF(3, 27), QPointF(8, 15), QPointF(31, 15), QPointF(27, 27)}));
      break;
    case ViewerIcon::PagePrevious: Arrow(p, false); break;
    case ViewerIcon::PageNext: Arrow(p, true); break;
    case ViewerIcon::ViewWholePage:
      Page(p, QRectF(8, 2, 16, 28));
      break;
    case ViewerIcon::ViewPageWidth:
      Page(p, QRectF(2, 6, 28, 26));
      p.setPen(QPen(QColor(20, 90, 180), 2));
      p.drawLine(QPointF(2, 3), QPointF(30, 3));
      break;
    case ViewerIcon::Program:
      Page(p, QRectF(5, 2, 22, 28));
      p.setPen(QPen(QColor(200, 40, 40), 2.5));
      p.setBrush(Qt::NoBrush);
      p.drawPolyline(QPolygonF({QPointF(8, 24), QPointF(13, 16), QPointF(17, 20), QPointF(24, 9)}));
      break;
  }
}

}  // namespace

// The painter is scaled by the pixmap's ratio, and the device pixel ratio is set so QIcon picks
// the 64 px pixmap on high-density screens.
QIcon PaintedIcon(ViewerIcon id) {
  QIcon icon;
  for (int scale : {1, 2}) {
    QPixmap pixmap(kSize * scale, kSize * scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.scale(scale, scale);
    Paint(painter, id);
    painter.end();
    pixmap.setDevicePixelRatio(scale);
    icon.addPixmap(pixmap);
  }
  return icon;
}

QIcon Icon(ViewerIcon id) {
  const char* name = ThemeName(id);
  // The check on *name skips the theme for Program's empty name.
  if (*name && QIcon::hasThemeIcon(QLatin1String(name))) return QIcon::fromTheme(QLatin1String(name));
  return PaintedIcon(id);
}

// The base fills the whole square. The warning icon takes the lower right corner at 5/8 of the
// side: 20 px at (12,12) for 32 px, and 40 px at (24,24) for 64 px.
QIcon WithWarningMark(const QIcon& base) {
  const QIcon warning = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
  QIcon icon;
  for (int scale : {1, 2}) {
    QPixmap pixmap(kSize * scale, kSize * scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    base.paint(&painter, QRect(0, 0, kSize * scale, kSize * scale));
    // Big enough to be told from the glyph at the button's small size.
    const int mark = kSize * scale * 5 / 8;
    warning.paint(&painter, QRect(kSize * scale - mark, kSize * scale - mark, mark, mark));
    painter.end();
    pixmap.setDevicePixelRatio(scale);
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace pel
