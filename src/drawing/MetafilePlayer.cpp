// The device context of Windows drawing replayed on a QPainter: mapping, the object
// table, saved states, pens and brushes, and the figures every record family ends in.
#include "drawing/MetafilePlayer.h"

#include <QPaintEngine>
#include <algorithm>

namespace pel::metafile {

QTransform Player::Mapping() const {
  if (!enhanced_) {
    // Without a painter only logical bounds are gathered, so no mapping is applied.
    if (!p_) return {};
    const QRectF window = dc_.windowSet ? QRectF(dc_.windowOrg, dc_.windowExt) : box_;
    // An empty window maps everything onto one point, so nothing is visible.
    if (window.width() == 0 || window.height() == 0) return QTransform(0, 0, 0, 0, 0, 0);
    // The window's origin is moved to 0, the window is scaled to the target's size, and then moved
    // to the target's origin: a window of 1000 by 500 filling a target of 200 by 100 at (0,0) maps
    // (500,250) to (100,50).
    return QTransform::fromTranslate(-qreal(window.x()), -qreal(window.y())) *
           QTransform::fromScale(target_.width() / window.width(), target_.height() / window.height()) *
           QTransform::fromTranslate(target_.x(), target_.y()) * base_;
  }
  // MM_TEXT and any unknown mode keep one logical unit per reference-device pixel.
  double sx = 1, sy = 1;
  const double mm = MillimetresPerUnit(dc_.mapMode);
  if (mm > 0) {
    sx = mm * pxPerMmX_;
    // The fixed modes count y upwards, hence the negative scale; at 96 pixels per inch a 0.01 mm
    // unit is about 0.0378 pixels.
    sy = -mm * pxPerMmY_;
  } else if (dc_.mapMode == kMmIsotropic || dc_.mapMode == kMmAnisotropic) {
    const QSizeF w = dc_.windowExt, v = dc_.viewportExt;
    // A zero window extent gives a zero scale on that axis.
    sx = w.width() != 0 ? v.width() / w.width() : 0;
    sy = w.height() != 0 ? v.height() / w.height() : 0;
    if (dc_.mapMode == kMmIsotropic) {
      // Isotropic mapping uses the smaller scale on both axes and keeps each sign: sx 2 and sy
      // -0.5 give 0.5 and -0.5.
      const double m = std::min(std::abs(sx), std::abs(sy));
      sx = std::copysign(m, sx);
      sy = std::copysign(m, sy);
    }
  }
  // QTransform multiplies points from the left, so the world transform applies first, then the
  // window origin, the scale, the viewport origin, the frame-to-target step and last base_.
  return dc_.world * QTransform::fromTranslate(-qreal(dc_.windowOrg.x()), -qreal(dc_.windowOrg.y())) *
         QTransform::fromScale(sx, sy) * QTransform::fromTranslate(dc_.viewportOrg.x(), dc_.viewportOrg.y()) *
         frameToTarget_ * base_;
}

// ---- Objects.

void Player::Store(size_t index, GdiObject object) {
  // Indexes at or above kMaxObjects are ignored; growing the table fills the new slots with
  // monostate, and used_ is left untouched.
  if (index >= kMaxObjects) return;
  if (index >= objects_.size()) objects_.resize(index + 1);
  objects_[index] = std::move(object);
}

// The lowest slot whose used_ flag is clear is taken, so WMF object numbers follow the order of
// creation and deletion.
void Player::StoreFirstFree(GdiObject object) {
  for (size_t i = 0; i < objects_.size(); ++i) {
    if (!used_[i]) {
      objects_[i] = std::move(object);
      used_[i] = true;
      return;
    }
  }
  // The table grows only up to four times the header's handle count (at least 1) plus 1024, and
  // below kMaxObjects: 10 handles allow 1064 slots, and an object past that is dropped.
  if (objects_.size() < std::max(wmfHandles_, size_t{1}) * 4 + 1024 && objects_.size() < kMaxObjects) {
    objects_.push_back(std::move(object));
    used_.push_back(true);
  }
}

void Player::Select(size_t index) {
  // An index past the table selects nothing, and so does an empty slot.
  if (index >= objects_.size()) return;
  const GdiObject& o = objects_[index];
  // The object is copied into the device context, so deleting or replacing its slot later does not
  // change what is selected.
  if (auto* pen = std::get_if<LogPen>(&o)) dc_.pen = *pen;
  else if (auto* brush = std::get_if<LogBrush>(&o)) dc_.brush = *brush;
  else if (auto* font = std::get_if<LogFont>(&o)) dc_.font = *font;
}

void Player::SelectStock(uint32_t which) {
  static const int greys[] = {255, 192, 128, 64, 0};
  // Stock objects 0 to 4 are solid brushes from white to black, 5 the null brush, 6 to 8 the
  // white, black and null pens, and 10 to 17 reset the font; 9 and anything higher is ignored.
  if (which <= 4) dc_.brush = LogBrush{0, QColor(greys[which], greys[which], greys[which]), 0, {}};
  else if (which == 5) dc_.brush = LogBrush{1, Qt::white, 0, {}};
  else if (which == 6) dc_.pen = LogPen::Plain(0, 0, Qt::white);
  else if (which == 7) dc_.pen = LogPen::Plain(0, 0, Qt::black);
  else if (which == 8) dc_.pen = LogPen::Plain(kPsNull, 0, Qt::black);
  else if (which >= 10 && which <= 17) dc_.font = LogFont{};
}

void Player::Delete(size_t index) {
  if (index >= objects_.size()) return;
  // The slot is emptied rather than erased so that later indexes keep their place, and its flag is
  // cleared for StoreFirstFree.
  objects_[index] = std::monostate{};
  if (index < used_.size()) used_[index] = false;
}

// ---- States.

void Player::Save() {
  // Past the cap a save is dropped, and the painter is saved only with a pushed state, so both
  // stacks keep the same depth for Restore and Finish.
  if (saved_.size() >= kMaxSavedStates) return;
  saved_.push_back(dc_);
  if (p_) p_->save();
}

void Player::Restore(int n) {
  size_t pops = 0;
  // A negative n pops that many states: -2 pops two. A positive n returns to the n-th saved state:
  // with 5 saved, n = 2 pops 4 and leaves dc_ equal to the second one. A zero n, or one past the
  // stack, pops nothing.
  if (n < 0) pops = static_cast<size_t>(-static_cast<int64_t>(n));
  else if (n > 0 && static_cast<size_t>(n) <= saved_.size()) pops = saved_.size() - n + 1;
  // A relative restore deeper than the stack just empties it.
  pops = std::min(pops, saved_.size());
  for (size_t i = 0; i < pops; ++i) {
    dc_ = saved_.back();
    saved_.pop_back();
    if (p_) p_->restore();
  }
}

void Player::Finish() {
  // Pending painter saves are undone so the painter ends balanced; dc_ keeps its current state.
  while (!saved_.empty()) {
    saved_.pop_back();
    if (p_) p_->restore();
  }
}

// ---- Pens and brushes.

namespace {

// The stock patterns of styled pens, dash and gap alternating: in pixels for pens one
// pixel wide, in line widths for extended geometric pens.
const std::vector<double> kThinPatterns[] = {{18, 6}, {3, 3}, {9, 6, 3, 6}, {9, 3, 3, 3, 3, 3}};
// Both tables are indexed by line style minus 1: dash, dot, dash-dot, dash-dot-dot.
const std::vector<double> kWidePatterns[] = {{3, 1}, {1, 1}, {3, 1, 1, 1}, {3, 1, 1, 1, 1, 1}};

// A pattern of any length in Qt's form: an even count of positive lengths (an odd count
// repeats with dashes and gaps swapped, as Windows reads it). Empty when nothing is left.
QList<qreal> DashPattern(const std::vector<double>& lengths, double unit) {
  QList<qreal> pattern;
  // A unit that is zero, negative, NaN or infinite leaves the pattern empty, and the pen then
  // draws solid.
  if (lengths.empty() || !(unit > 0) || !std::isfinite(unit)) return pattern;
  double total = 0;
  // Negative lengths count as 0 towards the total, so a pattern without any positive length is
  // dropped.
  for (double d : lengths) total += std::max(0.0, d);
  if (!(total > 0) || !std::isfinite(total)) return pattern;
  // An odd count is written twice, so dashes and gaps swap on the second round: {2, 1, 1} becomes
  // dash 2, gap 1, dash 1, gap 2, dash 1, gap 1.
  const int rounds = lengths.size() % 2 ? 2 : 1;
  for (int r = 0; r < rounds; ++r)
    for (double d : lengths) pattern.append(std::max(1e-3, d / unit));
  return pattern;
}

}  // namespace

QPen Player::Pen() const {
  const LogPen& lp = dc_.pen;
  const uint32_t type = lp.style & 0x0F;
  // The null style and a hollow extended pen draw no line at all.
  if (type == kPsNull || lp.hollow) return QPen(Qt::NoPen);
  QPen pen(lp.color);
  const QTransform t = Mapping();
  // For a non-uniform mapping this is the geometric mean of both scales: 2 by 0.5 gives 1.
  const double scale = std::sqrt(std::abs(t.determinant()));  // device pixels per logical unit
  // A width of 0.5 logical units at a scale of 1.5 is 0.75 device pixels, so the pen becomes a
  // cosmetic hairline.
  const bool cosmetic = (lp.extended && !(lp.style & kPsGeometric)) || lp.width <= 0 || lp.width * scale < 1;
  // Qt measures dashes in line widths; `devicePx` is that width on the device.
  double devicePx = 1;
  if (cosmetic) {
    // A cosmetic pen of width 0 is one device pixel wide in Qt at any transform.
    pen.setWidth(0);
    pen.setCosmetic(true);
  } else {
    devicePx = lp.width * scale;
    // The width stays in logical units because the painter's transform is Mapping, which scales
    // it.
    pen.setWidthF(lp.width);
    const uint32_t cap = lp.style & kPsEndCapMask, join = lp.style & kPsJoinMask;
    pen.setCapStyle(cap == kPsEndCapFlat ? Qt::FlatCap : cap == kPsEndCapSquare ? Qt::SquareCap : Qt::RoundCap);
    // Past the limit Windows bevels the join, as SVG does; Qt's own mitre would clip it.
    pen.setJoinStyle(join == kPsJoinMiter ? Qt::SvgMiterJoin : join == kPsJoinBevel ? Qt::BevelJoin : Qt::RoundJoin);
    pen.setMiterLimit(dc_.miterLimit);
  }
  // Lengths of each kind of pattern in device pixels per unit, then in Qt's unit.
  const bool geometric = !lp.extended || (lp.style & kPsGeometric);
  // Both units are device pixels over devicePx, so dividing by them turns picture pixels or
  // logical units into pen widths: a cosmetic pen at zoom 2 makes a thin dash of 18 into 36
  // widths, which is 36 pixels.
  const double pictureUnit = zoom_ / devicePx, logicalUnit = scale / devicePx;
  QList<qreal> pattern;
  if (type >= kPsDash && type <= kPsDashDotDot) {
    if (lp.extended && geometric && lp.width > 0) {
      // For a pen 4 units wide at scale 0.1 (cosmetic, devicePx 1), the unit is 2.5, and a dash of
      // 3 widths becomes 1.2 pixels.
      pattern = DashPattern(kWidePatterns[type - 1], 1 / (lp.width * logicalUnit));
    } else if (lp.extended || lp.width * scale / zoom_ <= 1) {
      // Pens of CreatePen are styled only while at most one pixel wide; wider ones draw
      // solid, as the platform documents.
      pattern = DashPattern(kThinPatterns[type - 1], 1 / pictureUnit);
    }
  } else if (type == kPsUserStyle) {
    // User dashes are logical units for geometric pens and picture pixels for cosmetic ones.
    pattern = DashPattern(lp.dashes, 1 / (geometric ? logicalUnit : pictureUnit));
  } else if (type == kPsAlternate) {
    // The alternate style puts its dots one picture pixel apart.
    pattern = DashPattern({1, 1}, 1 / pictureUnit);
  }
  if (!pattern.isEmpty()) pen.setDashPattern(pattern);
  return pen;
}

QBrush Player::Brush() const {
  const LogBrush& b = dc_.brush;
  // Style 1 is the null brush; a hatch outside 0 to 5 fills solid in the brush colour.
  if (b.style == 1) return Qt::NoBrush;
  if (b.style == 2) {
    static const Qt::BrushStyle hatches[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                             Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    return QBrush(b.color, b.hatch >= 0 && b.hatch <= 5 ? hatches[b.hatch] : Qt::SolidPattern);
  }
  // Any other non-zero style paints its pattern image, or plain grey when the image is null.
  if (b.style != 0) return b.pattern.isNull() ? QBrush(QColor(192, 192, 192)) : QBrush(b.pattern);
  return QBrush(b.color);
}

void Player::Prepare(bool fill, bool stroke) {
  // Every attribute is set again before each figure, since records may have changed the device
  // context in between; callers check that p_ is set.
  p_->setTransform(Mapping());
  p_->setPen(stroke ? Pen() : QPen(Qt::NoPen));
  p_->setBrush(fill ? Brush() : QBrush(Qt::NoBrush));
  p_->setBackgroundMode(dc_.bkMode == kOpaque ? Qt::OpaqueMode : Qt::TransparentMode);
  p_->setBackground(dc_.bkColor);
}

// ---- Figures.

void Player::Shape(QPainterPath path, bool fill, bool stroke) {
  if (!p_) {
    // Without a painter only the logical bounding box grows, and the pen width is left out of it.
    bounds_ |= path.boundingRect();
    return;
  }
  // The path is taken by value so its fill rule can be set from the device context.
  path.setFillRule(dc_.fillRule);
  Prepare(fill, stroke);
  const QPen pen = p_->pen();
  // With an opaque background a dashed line needs three passes, and a solid or cosmetic solid pen
  // skips them.
  if (dc_.bkMode == kOpaque && pen.style() == Qt::CustomDashLine) {
    // The gaps of styled lines take the background colour: the fill, the line drawn
    // solid in it, then the dashes over it.
    p_->setPen(Qt::NoPen);
    p_->drawPath(path);
    QPen under = pen;
    under.setStyle(Qt::SolidLine);
    under.setColor(dc_.bkColor);
    p_->setPen(under);
    // The brush stays cleared, so the final pass draws only the dashes over the underlay and does
    // not fill again.
    p_->setBrush(Qt::NoBrush);
    p_->drawPath(path);
    p_->setPen(pen);
  }
  p_->drawPath(path);
}

void Player::Figure(const QPainterPath& figure, bool fill, bool stroke) {
  // While a path is being recorded the fill and stroke flags are dropped; the later fill or stroke
  // record decides them.
  if (inPath_) path_.addPath(figure);
  else Shape(figure, fill, stroke);
}

void Player::Polygon(const QPolygonF& points, bool closed) {
  if (points.isEmpty()) return;
  QPainterPath path;
  path.addPolygon(points);
  if (closed) path.closeSubpath();
  Figure(path, closed, true);
}

void Player::MoveTo(QPointF at) {
  dc_.position = at;
  // While recording, a move starts a new subpath.
  if (inPath_) path_.moveTo(at);
}

void Player::LineTo(QPointF to) {
  if (inPath_) {
    // The first line in an empty recorded path starts at the current position.
    if (path_.elementCount() == 0) path_.moveTo(dc_.position);
    path_.lineTo(to);
  } else {
    QPainterPath line(dc_.position);
    line.lineTo(to);
    Shape(line, false, true);
  }
  dc_.position = to;
}

void Player::Rect(QRectF r, bool ellipse) {
  QPainterPath path;
  // Boxes are normalized, so a box given right to left or bottom to top draws the same shape.
  if (ellipse) path.addEllipse(r.normalized());
  else path.addRect(r.normalized());
  Figure(path, true, true);
}

void Player::RoundRect(QRectF r, QSizeF corner) {
  QPainterPath path;
  // The corner is the full size of the corner ellipse while Qt takes radii, so a corner of 20 by
  // 10 gives radii 10 and 5.
  path.addRoundedRect(r.normalized(), std::abs(corner.width()) / 2, std::abs(corner.height()) / 2);
  Figure(path, true, true);
}

void Player::Arc(QRectF r, QPointF start, QPointF end, int kind) {
  r = r.normalized();
  // A box with no width or height draws nothing.
  if (r.width() <= 0 || r.height() <= 0) return;
  const QPointF c = r.center();
  auto angle = [&](QPointF q) {
    // Angles are taken on the box scaled to a circle, with y negated because it grows downwards;
    // in a 200 by 100 box about the origin, the point (100, -50) lies at 45 degrees.
    return std::atan2(-(q.y() - c.y()) / r.height(), (q.x() - c.x()) / r.width()) * 180 / M_PI;
  };
  const double a0 = angle(start);
  double sweep = angle(end) - a0;
  // The sweep is forced into (-360, 0) when clockwise and (0, 360] otherwise: a start of 30 and an
  // end of 10 give 340 counterclockwise, and equal angles give a full turn.
  if (dc_.clockwise) {
    while (sweep >= 0) sweep -= 360;
  } else {
    while (sweep <= 0) sweep += 360;
  }
  QPainterPath path;
  if (kind == 2) {
    // A pie runs from the centre to the arc and back.
    path.moveTo(c);
    path.arcTo(r, a0, sweep);
    path.closeSubpath();
  } else {
    // arcMoveTo places the start of the arc without drawing a line to it.
    path.arcMoveTo(r, a0);
    if (kind == 3) {
      // The arc-to first draws a line from the current position to the arc's start.
      QPainterPath joined(dc_.position);
      joined.lineTo(path.currentPosition());
      path = joined;
    }
    path.arcTo(r, a0, sweep);
    if (kind == 1) path.closeSubpath();
  }
  // Only the arc-to moves the current position, to the arc's end.
  if (kind == 3) dc_.position = path.currentPosition();
  if (inPath_) path_.addPath(path);
  else Shape(path, kind == 1 || kind == 2, true);
}

void Player::BeginPath() {
  inPath_ = true;
  // Beginning a path discards any path recorded before.
  path_ = QPainterPath();
}

void Player::DrawPath(bool fill, bool stroke) {
  inPath_ = false;
  Shape(path_, fill, stroke);
  // The path is cleared after drawing, so a second fill or stroke record draws nothing.
  path_ = QPainterPath();
}

void Player::ClipRect(QRectF r, bool exclude) {
  if (!p_) return;
  // The rectangle is in logical units, so the painter's transform must be set before the clip.
  p_->setTransform(Mapping());
  if (!exclude) {
    // A new clip narrows any clip already set, and replaces the clip when there is none.
    p_->setClipRect(r.normalized(), p_->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    return;
  }
  QPainterPath outside;
  outside.setFillRule(Qt::OddEvenFill);
  // With the odd-even rule, the huge square of ±1e7 units and the rectangle inside it leave a
  // hole, so the clip keeps everything outside the rectangle.
  outside.addRect(QRectF(-1e7, -1e7, 2e7, 2e7));
  outside.addRect(r.normalized());
  p_->setClipPath(outside, p_->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

void Player::FillRect(QRectF r, const QBrush& brush) {
  if (!p_) {
    bounds_ |= r.normalized();
    return;
  }
  p_->setTransform(Mapping());
  p_->fillRect(r.normalized(), brush);
}

void Player::PatBlt(QRectF r, uint32_t rop) {
  // Three operations are known, filling with the current brush, with black or with white; any
  // other one draws nothing.
  if (rop == 0x00F00021) FillRect(r, Brush());
  else if (rop == 0x00000042) FillRect(r, Qt::black);
  else if (rop == 0x00FF0062) FillRect(r, Qt::white);
}

void Player::Image(QRectF dest, const QImage& image, QRectF source, uint32_t rop) {
  if (image.isNull()) return;
  if (!p_) {
    bounds_ |= dest.normalized();
    return;
  }
  QImage img = image;
  // A negative size means a mirrored draw: the image is flipped and the source moved to match, so
  // in an image 100 wide a source spanning 10 to 30 becomes 70 to 90.
  if (dest.width() < 0 || dest.height() < 0) {
    img = img.mirrored(dest.width() < 0, dest.height() < 0);
    if (dest.width() < 0) source.moveLeft(img.width() - source.right());
    if (dest.height() < 0) source.moveTop(img.height() - source.bottom());
    dest = dest.normalized();
  }
  source = source.normalized().intersected(QRectF(img.rect()));
  // The source is clipped to the image, and one that clips to nothing becomes the whole image.
  if (source.isEmpty()) source = QRectF(img.rect());
  p_->setTransform(Mapping());
  const QPainter::CompositionMode mode = p_->compositionMode();
  // Two raster operations map to multiply and lighten when the paint engine supports blend modes;
  // any other one draws the image normally.
  const bool blends = p_->paintEngine() && p_->paintEngine()->hasFeature(QPaintEngine::BlendModes);
  if (blends && rop == 0x008800C6) p_->setCompositionMode(QPainter::CompositionMode_Multiply);
  else if (blends && rop == 0x00EE0086) p_->setCompositionMode(QPainter::CompositionMode_Lighten);
  p_->drawImage(dest, img, source);
  // The composition mode is restored so later figures are not blended.
  p_->setCompositionMode(mode);
}

}  // namespace pel::metafile
