#include "drawing/QtCanvas.h"

#include <QImage>
#include <QPaintDevice>
#include <QPen>
#include <QPolygon>
#include <QTransform>
#include <climits>
#include <cmath>

#include "drawing/Metafile.h"
#include "drawing/Picture.h"
#include "drawing/SymbolFont.h"
#include "support/Encoding.h"

namespace pel {
namespace {

QColor ToQColor(int c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Rounded to the nearest int; what lies beyond an int (a text of millions of characters
// in a large font) is the nearest end of its range.
int RoundToInt(double v) {
  const double r = std::nearbyint(v);
  if (!(r > INT_MIN)) return std::isnan(r) ? 0 : INT_MIN;
  return r < INT_MAX ? static_cast<int>(r) : INT_MAX;
}

// A text longer than this is measured as the sum of its characters' advances and drawn only
// where it can reach the device: shaping a whole line of millions of characters (a damaged
// file) takes seconds for each measurement and each drawing, and every page holds far fewer.
constexpr size_t kLongText = 10000;

// The pen styles Qt draws as one unbroken line (an unknown style draws solid).
bool SolidPen(int style) {
  return style != psDash && style != psDot && style != psDashDot && style != psDashDotDot && style != psClear;
}

// Brush codes that fill plainly (an unknown code fills solid, as applyBrush does).
bool SolidBrush(int style) { return style == bsSolid || style < bsSolid || style > bsDiagCross; }

bool AxisAligned(const QLine& l) { return (l.x1() == l.x2()) != (l.y1() == l.y2()); }

// Whether `next` can follow the sides already held as the next side of a rectangle
// outline drawn side after side: each side axis-aligned and not empty, starting where
// the last one ended, turning a corner, and the fourth ending where the first began.
bool ContinuesOutline(const std::vector<QLine>& sides, const QLine& next) {
  if (!AxisAligned(next)) return false;
  if (sides.empty()) return true;
  if (sides.size() >= 4) return false;
  const QLine& last = sides.back();
  if (next.p1() != last.p2() || (next.y1() == next.y2()) == (last.y1() == last.y2())) return false;
  return sides.size() < 3 || next.p2() == sides.front().p1();
}

// The faces documents name, on the metric-compatible faces Linux has. Names not listed go
// to the platform's font matching as they are.
struct FaceAlias {
  const char* name;  // lower case
  const char* faces[2];
  QFont::Weight weight;
  bool symbol;
};
constexpr FaceAlias kFaceAliases[] = {
    {"arial", {"Liberation Sans", "Arimo"}, QFont::Normal, false},
    {"arial black", {"Liberation Sans", "DejaVu Sans"}, QFont::Black, false},
    {"ms sans serif", {"Liberation Sans", "DejaVu Sans"}, QFont::Normal, false},
    {"courier new", {"Liberation Mono", "Cousine"}, QFont::Normal, false},
    {"times new roman", {"Liberation Serif", "Tinos"}, QFont::Normal, false},
    {"symbol", {"DejaVu Sans", "Standard Symbols PS"}, QFont::Normal, true},
};

const FaceAlias* FindAlias(const std::string& name) {
  const std::string lower = LowerCaseCp1252(name);
  for (const FaceAlias& a : kFaceAliases)
    if (lower == a.name) return &a;
  return nullptr;
}

// Point size to whole pixels as the platform's MulDiv(size, ppi, 72) does (halves away
// from zero); a negative size counts as its magnitude, and a font has at least one pixel.
int PixelSize(int points, int ppi) {
  const long long num = static_cast<long long>(std::abs(points)) * ppi;
  const long long px = (num + 36) / 72;
  return px < 1 ? 1 : static_cast<int>(std::min<long long>(px, 1 << 20));
}

}  // namespace

QString Cp1252ToQString(const std::string& text) {
  QString s(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
  QChar* out = s.data();
  for (size_t i = 0; i < text.size(); ++i)
    out[i] = QChar(static_cast<char16_t>(Cp1252ToCodePoint(static_cast<unsigned char>(text[i]))));
  return s;
}

QtCanvas::QtCanvas(QPaintDevice* device, int fontPpi, double dpiX, double dpiY)
    : device_(device),
      fontPpi_(fontPpi > 0 ? fontPpi : 96),
      stretchX_(dpiX > 0 && dpiY > 0 ? dpiX / dpiY : 1.0),
      raster_(device && device->devType() == QInternal::Image) {}

QtCanvas::~QtCanvas() { End(); }

bool QtCanvas::Begin() { return painter() != nullptr; }

void QtCanvas::End() {
  DrawPendingLines();
  if (painter_ && painter_->isActive()) painter_->end();
  painter_.reset();
}

bool QtCanvas::Active() const { return painter_ && painter_->isActive(); }

QPainter* QtCanvas::painter() {
  if (painter_ && painter_->isActive()) return painter_.get();
  pendingLines_.clear();  // their painter is gone
  if (!device_) return nullptr;
  painter_ = std::make_unique<QPainter>();
  penKnown_ = brushKnown_ = false;
  if (!painter_->begin(device_)) {
    painter_.reset();
    return nullptr;
  }
  // Shapes keep the platform's hard pixel edges; text is smoothed.
  painter_->setRenderHint(QPainter::Antialiasing, false);
  painter_->setRenderHint(QPainter::TextAntialiasing, true);
  painter_->setRenderHint(QPainter::SmoothPixmapTransform, true);
  if (clipped_) painter_->setClipRect(clip_);
  return painter_.get();
}

QtCanvas::FontEntry& QtCanvas::currentFont(bool forDrawing) {
  const std::string& name = FontName();
  const int size = forDrawing ? FontDrawPoints() : FontSize();
  const uint8_t style = FontStyle().Bits();
  if (lastFont_ && size == lastSize_ && style == lastStyle_ && name == lastName_) return *lastFont_;

  std::string key = name;
  key += '\0';
  key += std::to_string(size);
  key += '\0';
  key += static_cast<char>('0' + style);
  auto it = fonts_.find(key);
  if (it == fonts_.end()) {
    // Every zoom level brings its own drawing sizes; start afresh rather than keep them all.
    if (fonts_.size() >= 512) {
      fonts_.clear();
      lastFont_ = nullptr;
    }
    auto entry = std::make_unique<FontEntry>();
    QFont f;
    QStringList families;
    const FaceAlias* alias = FindAlias(name);
    if (alias)
      for (const char* face : alias->faces) families << QString::fromLatin1(face);
    if (!name.empty()) families << Cp1252ToQString(name);
    if (!families.isEmpty()) f.setFamilies(families);
    f.setPixelSize(PixelSize(size, fontPpi_));
    const bool bold = FontStyle().Has(TFontStyle::Bold);
    f.setWeight(alias && alias->weight != QFont::Normal ? alias->weight
                                                         : (bold ? QFont::Bold : QFont::Normal));
    f.setItalic(FontStyle().Has(TFontStyle::Italic));
    f.setUnderline(FontStyle().Has(TFontStyle::Underline));
    f.setStrikeOut(FontStyle().Has(TFontStyle::StrikeOut));
    // Advances must add up: a text measured in pieces is as wide as measured whole, and
    // widths scale with the size, so nothing is snapped to whole pixels.
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferNoHinting);
    entry->font = f;
    entry->metrics = std::make_unique<QFontMetricsF>(f, device_);
    entry->symbol = alias && alias->symbol;
    entry->height = RoundToInt(entry->metrics->height());
    entry->ascent = entry->metrics->ascent();
    it = fonts_.emplace(std::move(key), std::move(entry)).first;
  }
  lastFont_ = it->second.get();
  lastName_ = name;
  lastSize_ = size;
  lastStyle_ = style;
  return *lastFont_;
}

QFont QtCanvas::CurrentQFont() { return currentFont(false).font; }

QString QtCanvas::toQString(const std::string& text, bool symbol) const {
  if (!symbol) return Cp1252ToQString(text);
  QString s;
  s.reserve(static_cast<qsizetype>(text.size()));
  for (const char c : text) {
    const char32_t u = SymbolToUnicode(static_cast<unsigned char>(c));
    s += QString::fromUcs4(&u, 1);
  }
  return s;
}

bool QtCanvas::penApplied() const {
  return penKnown_ && appliedPenColor_ == PenColor() && appliedPenWidth_ == PenWidth() &&
         appliedPenStyle_ == PenStyle();
}

void QtCanvas::applyPen(QPainter& p) {
  if (penApplied()) return;
  penKnown_ = true;
  appliedPenColor_ = PenColor();
  appliedPenWidth_ = PenWidth();
  appliedPenStyle_ = PenStyle();
  if (PenStyle() == psClear) {
    p.setPen(Qt::NoPen);
    return;
  }
  QPen pen(ToQColor(PenColor()));
  pen.setWidth(PenWidth());  // 0 is Qt's cosmetic one-pixel line
  switch (PenStyle()) {
    case psDash: pen.setStyle(Qt::DashLine); break;
    case psDot: pen.setStyle(Qt::DotLine); break;
    case psDashDot: pen.setStyle(Qt::DashDotLine); break;
    case psDashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
    default: pen.setStyle(Qt::SolidLine); break;
  }
  if (PenWidth() > 1) {
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
  }
  p.setPen(pen);
}

void QtCanvas::applyBrush(QPainter& p) {
  if (brushKnown_ && appliedBrushColor_ == BrushColor() && appliedBrushStyle_ == BrushStyle()) return;
  brushKnown_ = true;
  appliedBrushColor_ = BrushColor();
  appliedBrushStyle_ = BrushStyle();
  Qt::BrushStyle style = Qt::SolidPattern;
  switch (BrushStyle()) {
    case bsClear: style = Qt::NoBrush; break;
    case bsHorizontal: style = Qt::HorPattern; break;
    case bsVertical: style = Qt::VerPattern; break;
    case bsFDiagonal: style = Qt::FDiagPattern; break;
    case bsBDiagonal: style = Qt::BDiagPattern; break;
    case bsCross: style = Qt::CrossPattern; break;
    case bsDiagCross: style = Qt::DiagCrossPattern; break;
    default: style = Qt::SolidPattern; break;
  }
  p.setBrush(QBrush(ToQColor(BrushColor()), style));
  // Hatches leave the ground between their lines untouched.
  p.setBackgroundMode(Qt::TransparentMode);
}

// Lines in one solid pen are held back while they can be drawn together with the very
// same pixels: Qt draws a run of thin lines handed over at once line by line as it draws
// each alone, and the closed outline of a rectangle in a wide pen with round joins covers
// what its four sides with round caps cover. A wide run that is no such outline is drawn
// line by line as before: stroked together it is no faster.
void QtCanvas::Line(int x1, int y1, int x2, int y2) {
  QPainter* p = painter();
  if (!p) return;
  if (!pendingLines_.empty() && !penApplied()) DrawPendingLines();
  applyPen(*p);
  const QLine line(x1, y1, x2, y2);
  if (!raster_ || !SolidPen(PenStyle())) {
    p->drawLine(line);
    return;
  }
  if (PenWidth() <= 1) {
    constexpr size_t kMaxRun = 1024;
    pendingLines_.push_back(line);
    if (pendingLines_.size() >= kMaxRun) DrawPendingLines();
    return;
  }
  if (!ContinuesOutline(pendingLines_, line)) {
    DrawPendingLines();
    if (!ContinuesOutline(pendingLines_, line)) {
      p->drawLine(line);
      return;
    }
  }
  pendingLines_.push_back(line);
  if (pendingLines_.size() == 4) strokeOutline(*p);
}

void QtCanvas::strokeOutline(QPainter& p) {
  int l = pendingLines_[0].x1(), r = l, t = pendingLines_[0].y1(), b = t;
  for (const QLine& side : pendingLines_) {
    l = std::min(l, side.x2());
    r = std::max(r, side.x2());
    t = std::min(t, side.y2());
    b = std::max(b, side.y2());
  }
  pendingLines_.clear();
  // The outline alone: whatever the painter's brush, nothing is filled.
  if (!brushKnown_ || appliedBrushStyle_ != bsClear) {
    p.setBrush(Qt::NoBrush);
    brushKnown_ = false;
  }
  p.drawRect(QRect(l, t, r - l, b - t));
}

void QtCanvas::DrawPendingLines() {
  if (pendingLines_.empty()) return;
  if (painter_ && painter_->isActive()) {
    // The painter still holds the pen the lines were given in.
    if (appliedPenWidth_ <= 1)
      painter_->drawLines(pendingLines_.data(), static_cast<int>(pendingLines_.size()));
    else
      for (const QLine& line : pendingLines_) painter_->drawLine(line);
  }
  pendingLines_.clear();
}

// Boxes cover x1..x2-1 and y1..y2-1 like the platform's: Qt's aliased outline of a box of
// width w covers w + 1 columns, so the box is one pixel smaller on each axis.
static QRectF BoxOf(int x1, int y1, int x2, int y2, bool outlined) {
  const int l = std::min(x1, x2), r = std::max(x1, x2);
  const int t = std::min(y1, y2), b = std::max(y1, y2);
  const int shrink = outlined ? 1 : 0;
  return QRectF(l, t, std::max(0, r - l - shrink), std::max(0, b - t - shrink));
}

void QtCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  DrawPendingLines();
  QPainter* p = painter();
  if (!p) return;
  // A plain box outlined in its own colour with the thinnest pen is a plain fill of the
  // same pixels, when nothing cuts it: Qt's thin outline leaves a pixel of its own where
  // the device's edge or a clip crosses it, and a box under two pixels is all outline.
  const int l = std::min(x1, x2), r = std::max(x1, x2), t = std::min(y1, y2), b = std::max(y1, y2);
  if (raster_ && SolidBrush(BrushStyle()) && SolidPen(PenStyle()) && PenWidth() <= 1 &&
      (PenColor() & 0xFFFFFF) == (BrushColor() & 0xFFFFFF) && r - l >= 2 && b - t >= 2 && l >= 0 &&
      t >= 0 && r <= device_->width() && b <= device_->height() &&
      (!clipped_ || (l >= clip_.left() && t >= clip_.top() && r <= clip_.right() + 1 && b <= clip_.bottom() + 1))) {
    p->fillRect(QRect(l, t, r - l, b - t), ToQColor(BrushColor()));
    return;
  }
  applyPen(*p);
  applyBrush(*p);
  p->drawRect(BoxOf(x1, y1, x2, y2, PenStyle() != psClear));
}

void QtCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  DrawPendingLines();
  QPainter* p = painter();
  if (!p) return;
  applyPen(*p);
  applyBrush(*p);
  p->drawEllipse(BoxOf(x1, y1, x2, y2, PenStyle() != psClear));
}

static QPolygon ToQPolygon(const std::vector<TPoint>& points) {
  QPolygon poly(static_cast<int>(points.size()));
  for (size_t i = 0; i < points.size(); ++i) poly.setPoint(static_cast<int>(i), points[i].X, points[i].Y);
  return poly;
}

void QtCanvas::Polygon(const std::vector<TPoint>& points) {
  DrawPendingLines();
  if (points.size() < 2) return;
  QPainter* p = painter();
  if (!p) return;
  applyPen(*p);
  applyBrush(*p);
  p->drawPolygon(ToQPolygon(points), Qt::OddEvenFill);
}

void QtCanvas::Polyline(const std::vector<TPoint>& points) {
  DrawPendingLines();
  if (points.size() < 2) return;
  QPainter* p = painter();
  if (!p) return;
  applyPen(*p);
  p->drawPolyline(ToQPolygon(points));
}

void QtCanvas::TextOut(int x, int y, const std::string& text) {
  DrawPendingLines();
  if (text.empty()) return;
  QPainter* p = painter();
  if (!p) return;
  FontEntry& f = currentFont(true);
  p->setFont(f.font);
  p->setPen(ToQColor(FontColor()));
  p->setBrush(Qt::NoBrush);
  penKnown_ = brushKnown_ = false;
  if (text.size() > kLongText) {
    drawLongText(*p, f, x, y, text);
    return;
  }
  const QString s = toQString(text, f.symbol);
  const double scale = FontDrawScale();
  if (FontEscapement() == 0 && stretchX_ == 1.0 && scale == 1.0) {
    p->drawText(QPointF(x, y + f.ascent), s);
    return;
  }
  p->save();
  p->translate(x, y);
  // Escapement counts anticlockwise; Qt turns clockwise with y down.
  p->rotate(-(FontEscapement() / 10.0));
  // Scaling the painter, not the font: a font's pixel size is whole, and the glyphs are
  // meant to be exactly `scale` times those of the font they were measured in.
  p->scale(stretchX_ * scale, scale);
  p->drawText(QPointF(0, f.ascent), s);
  p->restore();
}

double QtCanvas::additiveAdvance(FontEntry& f, const std::string& text, size_t n) {
  if (f.advances.empty()) {
    f.advances.resize(256);
    for (int b = 0; b < 256; ++b)
      f.advances[b] = f.metrics->horizontalAdvance(toQString(std::string(1, static_cast<char>(b)), f.symbol));
  }
  // Counted first, then summed: the same for every order of the same characters. Four
  // tables of counts, so that a run of one character does not wait on its own count.
  std::vector<size_t> counts(4 * 256);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    ++counts[bytes[i]];
    ++counts[256 + bytes[i + 1]];
    ++counts[512 + bytes[i + 2]];
    ++counts[768 + bytes[i + 3]];
  }
  for (; i < n; ++i) ++counts[bytes[i]];
  double sum = 0;
  for (int b = 0; b < 256; ++b)
    sum += static_cast<double>(counts[b] + counts[256 + b] + counts[512 + b] + counts[768 + b]) * f.advances[b];
  return sum;
}

void QtCanvas::drawLongText(QPainter& p, FontEntry& f, int x, int y, const std::string& text) {
  const double scale = FontDrawScale();
  QTransform toDevice;
  toDevice.translate(x, y);
  toDevice.rotate(-(FontEscapement() / 10.0));
  toDevice.scale(stretchX_ * scale, scale);
  // The stretch of the baseline that can show on the device, with a margin of a few ems
  // for glyphs that reach beyond their advance.
  const QRectF seen = toDevice.inverted().mapRect(QRectF(0, 0, device_->width(), device_->height()));
  const double margin = 4 * f.metrics->height();
  const double from = seen.left() - margin, to = seen.right() + margin;
  additiveAdvance(f, text, 0);  // fills the table of advances
  size_t first = 0;
  double at = 0;
  while (first < text.size() && at + f.advances[static_cast<unsigned char>(text[first])] < from)
    at += f.advances[static_cast<unsigned char>(text[first++])];
  size_t last = first;
  for (double end = at; last < text.size() && end <= to; ++last) end += f.advances[static_cast<unsigned char>(text[last])];
  if (last == first) return;
  p.save();
  p.setTransform(toDevice, true);
  p.drawText(QPointF(at, f.ascent), toQString(text.substr(first, last - first), f.symbol));
  p.restore();
}

int QtCanvas::TextWidth(const std::string& text) {
  if (text.empty()) return 0;
  FontEntry& f = currentFont(false);
  if (text.size() > kLongText) return RoundToInt(additiveAdvance(f, text, text.size()) * stretchX_);
  auto it = f.widths.find(text);
  if (it != f.widths.end()) return it->second;
  const double advance = f.metrics->horizontalAdvance(toQString(text, f.symbol));
  const int w = RoundToInt(advance * stretchX_);
  // Layout measures the same words over and over; the bound keeps a long session's
  // memory flat.
  if (f.widths.size() > 8192) f.widths.clear();
  f.widths.emplace(text, w);
  return w;
}

int QtCanvas::TextHeight(const std::string&) { return currentFont(false).height; }

void QtCanvas::StretchDraw(int x1, int y1, int x2, int y2, const TPicture& picture) {
  DrawPendingLines();
  if (picture.Empty()) return;
  QPainter* p = painter();
  if (!p) return;
  // A metafile sets pens and brushes of its own.
  penKnown_ = brushKnown_ = false;
  // Metafiles are played at the size drawn, so that a printer gets lines, not pixels.
  if (const auto* metafile = static_cast<const TMetafile*>(picture.NativeMetafile())) {
    metafile->Play(*p, QRectF(x1, y1, x2 - x1, y2 - y1));
    return;
  }
  p->drawImage(QRectF(x1, y1, x2 - x1, y2 - y1), *static_cast<const QImage*>(picture.NativeImage()));
}

void QtCanvas::SetClipRect(int x1, int y1, int x2, int y2) {
  DrawPendingLines();
  clip_ = QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2) - 1, std::max(y1, y2) - 1));
  clipped_ = true;
  if (painter_ && painter_->isActive()) painter_->setClipRect(clip_);
}

void QtCanvas::ClearClip() {
  DrawPendingLines();
  clipped_ = false;
  if (painter_ && painter_->isActive()) painter_->setClipping(false);
}

}  // namespace pel
