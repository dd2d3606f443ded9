#pragma once
// The machinery behind TMetafile, shared by its header reading and its record players:
// bounded reads inside a record, the device-context state of Windows drawing, the object
// table and the painting of figures, texts and bitmaps on a QPainter.
#include <QByteArray>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <variant>
#include <vector>

namespace pel::metafile {

// Little-endian reads inside one record; anything past its end reads as 0.
class View {
 public:
  View(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t Size() const { return size_; }
  bool Has(size_t off, size_t count) const { return off <= size_ && count <= size_ - off; }
  const uint8_t* At(size_t off) const { return data_ + off; }
  uint32_t U8(size_t off) const { return Has(off, 1) ? data_[off] : 0; }
  uint32_t U16(size_t off) const { return Has(off, 2) ? data_[off] | (data_[off + 1] << 8) : 0; }
  int32_t I16(size_t off) const { return static_cast<int16_t>(U16(off)); }
  uint32_t U32(size_t off) const {
    return Has(off, 4) ? data_[off] | (data_[off + 1] << 8) | (data_[off + 2] << 16) | (uint32_t(data_[off + 3]) << 24) : 0;
  }
  int32_t I32(size_t off) const { return static_cast<int32_t>(U32(off)); }
  float F32(size_t off) const {
    const uint32_t u = U32(off);
    float f;
    std::memcpy(&f, &u, 4);
    return std::isfinite(f) ? f : 0.0f;
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

inline QColor ColorRef(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Mapping modes, background modes and text alignment flags of the Windows device context.
enum { kMmText = 1, kMmLoMetric, kMmHiMetric, kMmLoEnglish, kMmHiEnglish, kMmTwips, kMmIsotropic, kMmAnisotropic };
constexpr int kOpaque = 2;
constexpr uint32_t kTaUpdateCp = 1, kTaRight = 2, kTaCenter = 6, kTaBottom = 8, kTaBaseline = 24;
// Bounds on what damaged files can ask for.
constexpr size_t kMaxObjects = 65536;
constexpr size_t kMaxSavedStates = 256;

// Millimetres per logical unit of the fixed mapping modes (0: not a fixed mode).
inline double MillimetresPerUnit(int mode) {
  switch (mode) {
    case kMmLoMetric: return 0.1;
    case kMmHiMetric: return 0.01;
    case kMmLoEnglish: return 0.254;
    case kMmHiEnglish: return 0.0254;
    case kMmTwips: return 25.4 / 1440;
    default: return 0;
  }
}

struct LogPen {
  int style = 0;
  double width = 0;  // logical units; 0 is the thinnest line
  QColor color = Qt::black;
};
struct LogBrush {
  int style = 0;  // 0 solid, 1 none, 2 hatched, other: pattern
  QColor color = Qt::white;
  int hatch = 0;
  QImage pattern;
};
struct LogFont {
  int height = 0;
  int escapement = 0;
  int weight = 400;
  bool italic = false, underline = false, strikeOut = false;
  QString face;
};
// A slot of the object table; monostate stands for palettes and regions, which take a
// slot but draw nothing.
using GdiObject = std::variant<std::monostate, LogPen, LogBrush, LogFont>;

struct DcState {
  int mapMode = kMmText;
  QPointF windowOrg{0, 0}, viewportOrg{0, 0};
  QSizeF windowExt{1, 1}, viewportExt{1, 1};
  bool windowSet = false;
  QTransform world;
  LogPen pen;
  LogBrush brush;
  LogFont font;
  QColor textColor = Qt::black, bkColor = Qt::white;
  int bkMode = kOpaque;
  Qt::FillRule fillRule = Qt::OddEvenFill;
  uint32_t textAlign = 0;
  bool clockwise = false;
  QPointF position;
};

inline QRectF Box32(const View& v, size_t off) {  // left, top, right, bottom
  return QRectF(QPointF(v.I32(off), v.I32(off + 4)), QPointF(v.I32(off + 8), v.I32(off + 12)));
}

// A device-independent bitmap (info header with its colour table, and the bits) as an
// image; null when it cannot be read.
QImage DecodeDib(const uint8_t* info, size_t infoSize, const uint8_t* bits, size_t bitsSize);

class Player {
 public:
  // `painter` null: nothing is drawn, only the logical bounds of what would be are kept.
  Player(QPainter* painter, bool enhanced) : p_(painter), enhanced_(enhanced) {}

  QPainter* p_;
  bool enhanced_;
  QTransform base_;
  // WMF: the logical box and the target it fills when no window is set.
  QRectF box_, target_;
  // EMF: reference device to target.
  QTransform frameToTarget_;
  double pxPerMmX_ = 96 / 25.4, pxPerMmY_ = 96 / 25.4;
  double defaultFontPx_ = 12;
  // Texts larger than a few times the picture are damage, not design.
  double maxFontPx_ = 4096;
  DcState dc_;
  std::vector<DcState> saved_;
  std::vector<GdiObject> objects_;
  QPainterPath path_;
  bool inPath_ = false;
  QRectF bounds_;

  QTransform Mapping() const {
    if (!enhanced_) {
      if (!p_) return {};
      const QRectF window = dc_.windowSet ? QRectF(dc_.windowOrg, dc_.windowExt) : box_;
      if (window.width() == 0 || window.height() == 0) return QTransform(0, 0, 0, 0, 0, 0);
      return QTransform::fromTranslate(-window.x(), -window.y()) *
             QTransform::fromScale(target_.width() / window.width(), target_.height() / window.height()) *
             QTransform::fromTranslate(target_.x(), target_.y()) * base_;
    }
    double sx = 1, sy = 1;
    const double mm = MillimetresPerUnit(dc_.mapMode);
    if (mm > 0) {
      sx = mm * pxPerMmX_;
      sy = -mm * pxPerMmY_;
    } else if (dc_.mapMode == kMmIsotropic || dc_.mapMode == kMmAnisotropic) {
      const QSizeF w = dc_.windowExt, v = dc_.viewportExt;
      sx = w.width() != 0 ? v.width() / w.width() : 0;
      sy = w.height() != 0 ? v.height() / w.height() : 0;
      if (dc_.mapMode == kMmIsotropic) {
        const double m = std::min(std::abs(sx), std::abs(sy));
        sx = std::copysign(m, sx);
        sy = std::copysign(m, sy);
      }
    }
    return dc_.world * QTransform::fromTranslate(-dc_.windowOrg.x(), -dc_.windowOrg.y()) *
           QTransform::fromScale(sx, sy) * QTransform::fromTranslate(dc_.viewportOrg.x(), dc_.viewportOrg.y()) *
           frameToTarget_ * base_;
  }

  // ---- Objects.
  void Store(size_t index, GdiObject object) {
    if (index >= kMaxObjects) return;
    if (index >= objects_.size()) objects_.resize(index + 1);
    objects_[index] = std::move(object);
  }
  // WMF objects take the lowest free slot.
  void StoreFirstFree(GdiObject object, size_t handles) {
    for (size_t i = 0; i < objects_.size(); ++i) {
      if (!used_[i]) {
        objects_[i] = std::move(object);
        used_[i] = true;
        return;
      }
    }
    if (objects_.size() < std::max(handles, size_t{1}) * 4 + 1024 && objects_.size() < kMaxObjects) {
      objects_.push_back(std::move(object));
      used_.push_back(true);
    }
  }
  std::vector<bool> used_;
  void Select(size_t index) {
    if (index >= objects_.size()) return;
    const GdiObject& o = objects_[index];
    if (auto* pen = std::get_if<LogPen>(&o)) dc_.pen = *pen;
    else if (auto* brush = std::get_if<LogBrush>(&o)) dc_.brush = *brush;
    else if (auto* font = std::get_if<LogFont>(&o)) dc_.font = *font;
  }
  void SelectStock(uint32_t which) {
    static const int greys[] = {255, 192, 128, 64, 0};
    if (which <= 4) dc_.brush = LogBrush{0, QColor(greys[which], greys[which], greys[which]), 0, {}};
    else if (which == 5) dc_.brush = LogBrush{1, Qt::white, 0, {}};
    else if (which == 6) dc_.pen = LogPen{0, 0, Qt::white};
    else if (which == 7) dc_.pen = LogPen{0, 0, Qt::black};
    else if (which == 8) dc_.pen = LogPen{5, 0, Qt::black};
    else if (which >= 10 && which <= 17) dc_.font = LogFont{};
  }
  void Delete(size_t index) {
    if (index >= objects_.size()) return;
    objects_[index] = std::monostate{};
    if (index < used_.size()) used_[index] = false;
  }

  // ---- States.
  void Save() {
    if (saved_.size() >= kMaxSavedStates) return;
    saved_.push_back(dc_);
    if (p_) p_->save();
  }
  // n < 0: that many states back; n > 0: the n-th saved state.
  void Restore(int n) {
    size_t pops = 0;
    if (n < 0) pops = static_cast<size_t>(-static_cast<int64_t>(n));
    else if (n > 0 && static_cast<size_t>(n) <= saved_.size()) pops = saved_.size() - n + 1;
    pops = std::min(pops, saved_.size());
    for (size_t i = 0; i < pops; ++i) {
      dc_ = saved_.back();
      saved_.pop_back();
      if (p_) p_->restore();
    }
  }
  void Finish() {
    while (!saved_.empty()) {
      saved_.pop_back();
      if (p_) p_->restore();
    }
  }

  // ---- Painting helpers, all in logical coordinates.
  QPen Pen() const {
    const LogPen& lp = dc_.pen;
    const int style = lp.style & 0x0F;
    if (style == 5) return QPen(Qt::NoPen);
    QPen pen(lp.color);
    const QTransform t = Mapping();
    const double scale = std::sqrt(std::abs(t.determinant()));
    if (lp.width <= 0 || lp.width * scale < 1) {
      pen.setWidth(0);
      pen.setCosmetic(true);
    } else {
      pen.setWidthF(lp.width);
      pen.setCapStyle(Qt::RoundCap);
      pen.setJoinStyle(Qt::RoundJoin);
    }
    static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine};
    pen.setStyle(style <= 4 ? styles[style] : Qt::SolidLine);
    return pen;
  }
  QBrush Brush() const {
    const LogBrush& b = dc_.brush;
    if (b.style == 1) return Qt::NoBrush;
    if (b.style == 2) {
      static const Qt::BrushStyle hatches[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                               Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
      return QBrush(b.color, b.hatch >= 0 && b.hatch <= 5 ? hatches[b.hatch] : Qt::SolidPattern);
    }
    if (b.style != 0) return b.pattern.isNull() ? QBrush(QColor(192, 192, 192)) : QBrush(b.pattern);
    return QBrush(b.color);
  }
  void Prepare(bool fill, bool stroke) {
    p_->setTransform(Mapping());
    p_->setPen(stroke ? Pen() : QPen(Qt::NoPen));
    p_->setBrush(fill ? Brush() : QBrush(Qt::NoBrush));
    p_->setBackgroundMode(dc_.bkMode == kOpaque ? Qt::OpaqueMode : Qt::TransparentMode);
    p_->setBackground(dc_.bkColor);
  }
  void Shape(QPainterPath path, bool fill, bool stroke) {
    if (!p_) {
      bounds_ |= path.boundingRect();
      return;
    }
    path.setFillRule(dc_.fillRule);
    Prepare(fill, stroke);
    p_->drawPath(path);
  }
  // A figure while a path is being recorded goes into the path instead.
  void Figure(const QPainterPath& figure, bool fill, bool stroke) {
    if (inPath_) path_.addPath(figure);
    else Shape(figure, fill, stroke);
  }
  void Polygon(const QPolygonF& points, bool closed) {
    if (points.isEmpty()) return;
    QPainterPath path;
    path.addPolygon(points);
    if (closed) path.closeSubpath();
    Figure(path, closed, true);
  }
  void MoveTo(QPointF at) {
    dc_.position = at;
    if (inPath_) path_.moveTo(at);
  }
  void LineTo(QPointF to) {
    if (inPath_) {
      if (path_.elementCount() == 0) path_.moveTo(dc_.position);
      path_.lineTo(to);
    } else {
      QPainterPath line(dc_.position);
      line.lineTo(to);
      Shape(line, false, true);
    }
    dc_.position = to;
  }
  void Rect(QRectF r, bool ellipse) {
    QPainterPath path;
    if (ellipse) path.addEllipse(r.normalized());
    else path.addRect(r.normalized());
    Figure(path, true, true);
  }
  void RoundRect(QRectF r, QSizeF corner) {
    QPainterPath path;
    path.addRoundedRect(r.normalized(), std::abs(corner.width()) / 2, std::abs(corner.height()) / 2);
    Figure(path, true, true);
  }
  // kind 0 arc, 1 chord, 2 pie, 3 arc joined to the current position.
  void Arc(QRectF r, QPointF start, QPointF end, int kind) {
    r = r.normalized();
    if (r.width() <= 0 || r.height() <= 0) return;
    const QPointF c = r.center();
    auto angle = [&](QPointF q) {
      return std::atan2(-(q.y() - c.y()) / r.height(), (q.x() - c.x()) / r.width()) * 180 / M_PI;
    };
    const double a0 = angle(start);
    double sweep = angle(end) - a0;
    if (dc_.clockwise) {
      while (sweep >= 0) sweep -= 360;
    } else {
      while (sweep <= 0) sweep += 360;
    }
    QPainterPath path;
    if (kind == 2) {
      path.moveTo(c);
      path.arcTo(r, a0, sweep);
      path.closeSubpath();
    } else {
      path.arcMoveTo(r, a0);
      if (kind == 3) {
        QPainterPath joined(dc_.position);
        joined.lineTo(path.currentPosition());
        path = joined;
      }
      path.arcTo(r, a0, sweep);
      if (kind == 1) path.closeSubpath();
    }
    if (kind == 3) dc_.position = path.currentPosition();
    if (inPath_) path_.addPath(path);
    else Shape(path, kind == 1 || kind == 2, true);
  }
  void BeginPath() {
    inPath_ = true;
    path_ = QPainterPath();
  }
  void EndPath() { inPath_ = false; }
  void DrawPath(bool fill, bool stroke) {
    inPath_ = false;
    Shape(path_, fill, stroke);
    path_ = QPainterPath();
  }
  void ClipRect(QRectF r, bool exclude) {
    if (!p_) return;
    p_->setTransform(Mapping());
    if (!exclude) {
      p_->setClipRect(r.normalized(), p_->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
      return;
    }
    QPainterPath outside;
    outside.setFillRule(Qt::OddEvenFill);
    outside.addRect(QRectF(-1e7, -1e7, 2e7, 2e7));
    outside.addRect(r.normalized());
    p_->setClipPath(outside, p_->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
  }
  void FillRect(QRectF r, const QBrush& brush) {
    if (!p_) {
      bounds_ |= r.normalized();
      return;
    }
    p_->setTransform(Mapping());
    p_->fillRect(r.normalized(), brush);
  }
  // A raster operation with no source (PatBlt and friends).
  void PatBlt(QRectF r, uint32_t rop) {
    if (rop == 0x00F00021) FillRect(r, Brush());
    else if (rop == 0x00000042) FillRect(r, Qt::black);
    else if (rop == 0x00FF0062) FillRect(r, Qt::white);
  }
  void Image(QRectF dest, const QImage& image, QRectF source, uint32_t rop) {
    if (image.isNull()) return;
    if (!p_) {
      bounds_ |= dest.normalized();
      return;
    }
    QImage img = image;
    if (dest.width() < 0 || dest.height() < 0) {
      img = img.mirrored(dest.width() < 0, dest.height() < 0);
      if (dest.width() < 0) source.moveLeft(img.width() - source.right());
      if (dest.height() < 0) source.moveTop(img.height() - source.bottom());
      dest = dest.normalized();
    }
    source = source.normalized().intersected(QRectF(img.rect()));
    if (source.isEmpty()) source = QRectF(img.rect());
    p_->setTransform(Mapping());
    const QPainter::CompositionMode mode = p_->compositionMode();
    const bool blends = p_->paintEngine() && p_->paintEngine()->hasFeature(QPaintEngine::BlendModes);
    if (blends && rop == 0x008800C6) p_->setCompositionMode(QPainter::CompositionMode_Multiply);
    else if (blends && rop == 0x00EE0086) p_->setCompositionMode(QPainter::CompositionMode_Lighten);
    p_->drawImage(dest, img, source);
    p_->setCompositionMode(mode);
  }
  void Text(QPointF ref, const QString& text, const QRectF* box, uint32_t options) {
    const bool updateCp = dc_.textAlign & kTaUpdateCp;
    if (updateCp) ref = dc_.position;
    if (!p_) {
      bounds_ |= QRectF(ref, QSizeF(1, 1));
      return;
    }
    const QTransform t = Mapping();
    if (box && (options & 2)) FillRect(*box, dc_.bkColor);  // ETO_OPAQUE
    if (text.isEmpty()) return;
    const LogFont& lf = dc_.font;
    QFont font;
    if (!lf.face.isEmpty()) font.setFamily(lf.face);
    font.setItalic(lf.italic);
    font.setUnderline(lf.underline);
    font.setStrikeOut(lf.strikeOut);
    const int weight = std::clamp((lf.weight ? lf.weight : 400) / 100 * 100, 100, 900);
    font.setWeight(static_cast<QFont::Weight>(weight));
    const double yScale = std::hypot(t.m21(), t.m22());
    double em = lf.height == 0 ? defaultFontPx_ : std::abs(lf.height) * yScale;
    QPaintDevice* device = p_->device();
    const double dpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 96;
    if (lf.height > 0) {  // a cell height: the em is a share of it
      font.setPointSizeF(100 * 72 / dpi);
      const QFontMetricsF probe(font, device);
      if (probe.height() > 0) em *= 100 / probe.height();
    }
    if (!(em >= 0.5)) return;
    font.setPointSizeF(std::min(em, maxFontPx_) * 72 / dpi);
    const QFontMetricsF fm(font, device);
    const double w = fm.horizontalAdvance(text);
    double x = 0, baseline = fm.ascent();
    const uint32_t h = dc_.textAlign & kTaCenter;
    if (h == kTaCenter) x = -w / 2;
    else if (h == kTaRight) x = -w;
    if ((dc_.textAlign & kTaBaseline) == kTaBaseline) baseline = 0;
    else if (dc_.textAlign & kTaBottom) baseline = -fm.descent();
    const double turn = -lf.escapement / 10.0 + std::atan2(dc_.world.m12(), dc_.world.m11()) * 180 / M_PI;
    const QPointF at = t.map(ref);
    QTransform m = QTransform::fromTranslate(at.x(), at.y());
    m.rotate(turn);
    p_->save();
    if (box && (options & 4)) {  // ETO_CLIPPED
      p_->setTransform(t);
      p_->setClipRect(box->normalized(), Qt::IntersectClip);
    }
    p_->setTransform(m);
    if (dc_.bkMode == kOpaque && !(box && (options & 2)))
      p_->fillRect(QRectF(x, baseline - fm.ascent(), w, fm.ascent() + fm.descent()), dc_.bkColor);
    p_->setFont(font);
    p_->setPen(dc_.textColor);
    p_->drawText(QPointF(x, baseline), text);
    p_->restore();
    if (updateCp) {
      bool invertible = false;
      const QTransform back = t.inverted(&invertible);
      if (invertible) dc_.position = back.map(m.map(QPointF(x + w, 0)));
    }
  }
};

// One record: WMF parameters after the function word, EMF the whole record. `handles` is
// the object count of the WMF header.
void PlayWmfRecord(Player& pl, uint32_t fn, const View& v, size_t handles);
void PlayEmfRecord(Player& pl, uint32_t type, const View& v);

}  // namespace pel::metafile
