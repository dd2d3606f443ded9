/*
 * Reads a metafile's header to learn its kind, where its records start, its logical box or frame,
 * and its natural size at 96 dpi; Play then feeds each record to a Player that draws on a
 * QPainter. The constructor takes the enhanced path when the first word is 1 and a fixed value
 * stands at byte 40. Otherwise it expects a WMF header, optionally after a 22-byte leading header.
 * The WMF box comes from that leading header, from window records, or from a pass that only
 * measures. Render wraps Play around a transparent image.
 */
#include "drawing/Metafile.h"

#include "drawing/MetafilePlayer.h"
#include "support/Errors.h"

#include <algorithm>
#include <cmath>

namespace pel {

using namespace metafile;

namespace {
const char* const kInvalid = "Metarchivo no válido";
}  // namespace

TMetafile::TMetafile(std::string bytes) : bytes_(std::move(bytes)) {
  const View v(reinterpret_cast<const uint8_t*>(bytes_.data()), bytes_.size());
  // Both tests must hold and the header must span 88 bytes, which covers the last field read here
  // (84..87).
  if (v.U32(0) == 1 && v.U32(40) == 0x464D4520u && v.Has(0, 88)) {
    enhanced_ = true;
    const QRectF bounds = Box32(v, 8);
    const QRectF frame = Box32(v, 24);
    // Device size over millimetre size gives the reference device's pixels per mm; any
    // non-positive value keeps the 96/25.4 default.
    const double devW = v.I32(72), devH = v.I32(76), mmW = v.I32(80), mmH = v.I32(84);
    if (devW > 0 && devH > 0 && mmW > 0 && mmH > 0) {
      devPxPerMmX_ = devW / mmW;
      devPxPerMmY_ = devH / mmH;
    }
    handles_ = static_cast<int>(v.U16(52));
    // The frame is in hundredths of a mm, 2540 to the inch: a frame 5080 wide gives 192 px.
    double pxW = frame.width() * 96 / 2540, pxH = frame.height() * 96 / 2540;
    if (frame.width() > 0 && frame.height() > 0) {
      frameX_ = frame.x() / 100 * devPxPerMmX_;
      frameY_ = frame.y() / 100 * devPxPerMmY_;
      frameW_ = frame.width() / 100 * devPxPerMmX_;
      frameH_ = frame.height() / 100 * devPxPerMmY_;
    } else if (bounds.width() >= 0 && bounds.height() >= 0) {
      frameX_ = bounds.x();
      frameY_ = bounds.y();
      frameW_ = bounds.width() + 1;
      frameH_ = bounds.height() + 1;
      pxW = frameW_ / devPxPerMmX_ * 96 / 25.4;
      pxH = frameH_ / devPxPerMmY_ * 96 / 25.4;
    } else {
      throw EVXException(kInvalid);
    }
    width_ = static_cast<int>(std::clamp(std::round(pxW), 1.0, 32767.0));
    height_ = static_cast<int>(std::clamp(std::round(pxH), 1.0, 32767.0));
    return;
  }

  size_t header = 0;
  double unitsPerInch = 0;
  bool placeable = false;
  // This leading header gives the box corners at 6..12 and units per inch at 14; a zero there
  // takes 1440, so a box 2880 wide becomes 192 px.
  if (v.U32(0) == 0x9AC6CDD7u) {
    placeable = true;
    const QRectF box(QPointF(v.I16(6), v.I16(8)), QPointF(v.I16(10), v.I16(12)));
    boxX_ = box.x();
    boxY_ = box.y();
    boxW_ = box.width();
    boxH_ = box.height();
    unitsPerInch = v.U16(14) ? v.U16(14) : 1440;
    header = 22;
  }
  const uint32_t type = v.U16(header), words = v.U16(header + 2);
  // The WMF header must be type 1 or 2 and 9 words (18 bytes) long.
  if (!((type == 1 || type == 2) && words == 9 && v.Has(header, 18))) throw EVXException(kInvalid);
  handles_ = static_cast<int>(v.U16(header + 10));
  firstRecord_ = header + 18;
  enhanced_ = false;

  if (!placeable) {
    // No header size: the window the records set, else the box of what they draw.
    const View all(reinterpret_cast<const uint8_t*>(bytes_.data()), bytes_.size());
    int mapMode = kMmText;
    bool haveOrg = false, haveExt = false;
    double orgX = 0, orgY = 0, extX = 0, extY = 0;
    // Sizes are counted in 16-bit words, hence the *2. Only the first origin and extent records
    // count, and their arguments hold y before x.
    for (size_t at = firstRecord_; all.Has(at, 6);) {
      const uint64_t size = uint64_t(all.U32(at)) * 2;
      const uint32_t fn = all.U16(at + 4);
      if (size < 6 || !all.Has(at, size) || fn == 0) break;
      if (fn == 0x0103) mapMode = static_cast<int>(all.U16(at + 6));
      if (fn == 0x020B && !haveOrg) {
        orgY = all.I16(at + 6), orgX = all.I16(at + 8);
        haveOrg = true;
      }
      if (fn == 0x020C && !haveExt) {
        extY = all.I16(at + 6), extX = all.I16(at + 8);
        haveExt = true;
      }
      at += size;
    }
    if (haveExt && extX != 0 && extY != 0) {
      boxX_ = orgX;
      boxY_ = orgY;
      boxW_ = extX;
      boxH_ = extY;
      const double mm = MillimetresPerUnit(mapMode);
      // A map mode with no positive millimetre size is taken as 96 units per inch.
      unitsPerInch = mm > 0 ? 25.4 / mm : 96;
    } else {
      // A Player without a painter replays the records only to gather bounds_; an empty box
      // rejects the file.
      Player measure(nullptr, false);
      measure.wmfHandles_ = static_cast<size_t>(handles_);
      for (size_t at = firstRecord_; v.Has(at, 6);) {
        const uint64_t size = uint64_t(v.U32(at)) * 2;
        const uint32_t fn = v.U16(at + 4);
        if (size < 6 || !v.Has(at, size) || fn == 0) break;
        PlayWmfRecord(measure, fn, View(v.At(at + 6), size - 6));
        at += size;
      }
      const QRectF b = measure.bounds_;
      if (!(b.width() > 0 && b.height() > 0)) throw EVXException(kInvalid);
      boxX_ = b.x();
      boxY_ = b.y();
      boxW_ = b.width();
      boxH_ = b.height();
      unitsPerInch = 96;
    }
  }
  // Negative extents pass (abs below) but zero ones are rejected.
  if (boxW_ == 0 || boxH_ == 0) throw EVXException(kInvalid);
  width_ = static_cast<int>(std::clamp(std::round(std::abs(boxW_) * 96 / unitsPerInch), 1.0, 32767.0));
  height_ = static_cast<int>(std::clamp(std::round(std::abs(boxH_) * 96 / unitsPerInch), 1.0, 32767.0));
}

void TMetafile::Play(QPainter& painter, const QRectF& target) const {
  if (!painter.isActive() || target.width() == 0 || target.height() == 0) return;
  painter.save();
  Player pl(&painter, enhanced_);
  // Fonts are capped at twice the larger target side plus 16 px.
  pl.maxFontPx_ = 2 * std::max(std::abs(target.width()), std::abs(target.height())) + 16;
  pl.base_ = painter.transform();
  // This is the mean scale from natural pixels to device: natural 100x50 into a 200x100 target
  // with an identity transform gives sqrt(20000/5000) = 2.
  pl.zoom_ = std::sqrt(std::abs(pl.base_.determinant()) * std::abs(target.width() * target.height()) / (double(width_) * height_));
  if (!(pl.zoom_ > 0) || !std::isfinite(pl.zoom_)) pl.zoom_ = 1;
  painter.setRenderHint(QPainter::Antialiasing, true);
  // Windows stretches bitmaps by picking pixels, not blending them.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  const View v(reinterpret_cast<const uint8_t*>(bytes_.data()), bytes_.size());
  try {
    if (enhanced_) {
      // The frame origin is moved to 0, scaled to the target size, then moved to the target
      // corner.
      pl.frameToTarget_ = QTransform::fromTranslate(-frameX_, -frameY_) *
                          QTransform::fromScale(target.width() / frameW_, target.height() / frameH_) *
                          QTransform::fromTranslate(target.x(), target.y());
      pl.pxPerMmX_ = devPxPerMmX_;
      pl.pxPerMmY_ = devPxPerMmY_;
      pl.defaultFontPx_ = 12 * std::abs(target.height()) / height_;
      // The object table holds at least one slot and never more than kMaxObjects.
      pl.objects_.resize(std::min<size_t>(std::max(handles_, 1), kMaxObjects));
      // Enhanced records start at 0, because the header is itself a record, and their size is in
      // bytes.
      for (size_t at = 0; v.Has(at, 8);) {
        const uint32_t type = v.U32(at), size = v.U32(at + 4);
        if (size < 8 || !v.Has(at, size)) break;
        if (type == 14) break;  // EOF
        PlayEmfRecord(pl, type, View(v.At(at), size));
        at += size;
      }
    } else {
      pl.box_ = QRectF(boxX_, boxY_, boxW_, boxH_);
      pl.target_ = target;
      pl.wmfHandles_ = static_cast<size_t>(handles_);
      pl.defaultFontPx_ = 12 * std::abs(target.height()) / height_;
      for (size_t at = firstRecord_; v.Has(at, 6);) {
        const uint64_t size = uint64_t(v.U32(at)) * 2;
        const uint32_t fn = v.U16(at + 4);
        if (size < 6 || !v.Has(at, size) || fn == 0) break;
        PlayWmfRecord(pl, fn, View(v.At(at + 6), size - 6));
        at += size;
      }
    }
  } catch (...) {
    // Out of memory on a huge record: what was drawn stays, the rest is given up.
  }
  // Finish runs even after a record was given up.
  pl.Finish();
  painter.restore();
}

QImage TMetafile::Render(int width, int height) const {
  // A null image, when allocation fails, is returned unpainted.
  QImage image(std::clamp(width, 1, 8192), std::clamp(height, 1, 8192), QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return image;
  image.fill(Qt::transparent);
  QPainter painter(&image);
  Play(painter, QRectF(0, 0, image.width(), image.height()));
  painter.end();
  return image;
}

}  // namespace pel
