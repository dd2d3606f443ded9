// Text output of the metafile player: the logical font made a Qt font at the size the
// mapping gives it, and each character placed at the advance its record stores.
#include <QFont>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <algorithm>

#include "drawing/MetafilePlayer.h"

namespace pel::metafile {

namespace {

QFont FontOf(const LogFont& lf) {
  QFont font;
  if (!lf.face.isEmpty()) font.setFamily(lf.face);
  font.setItalic(lf.italic);
  const int weight = std::clamp((lf.weight ? lf.weight : 400) / 100 * 100, 100, 900);
  font.setWeight(static_cast<QFont::Weight>(weight));
  // Outlines as designed: the positions come from the record, and the look must not
  // follow the hinting settings of the machine.
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setKerning(false);
  return font;
}

// A character with its trailing low surrogate, if any, drawn as one.
qsizetype ClusterLength(const QString& text, qsizetype i) {
  return text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
}

}  // namespace

void Player::Text(const TextRun& run) {
  const bool updateCp = dc_.textAlign & kTaUpdateCp;
  const QPointF ref = updateCp ? dc_.position : run.ref;
  if (!p_) {
    bounds_ |= QRectF(ref, QSizeF(1, 1));
    return;
  }
  const QTransform t = Mapping();
  if (run.box && (run.options & kEtoOpaque)) FillRect(*run.box, dc_.bkColor);
  if (run.text.isEmpty()) return;
  // Device pixels per logical unit along x and along y: the font's height follows the
  // latter, and its glyphs stretch by their ratio where the picture is not drawn in
  // proportion.
  const double xs = std::hypot(t.m11(), t.m12()), ys = std::hypot(t.m21(), t.m22());
  if (!(xs > 0) || !(ys > 0) || !std::isfinite(xs) || !std::isfinite(ys)) return;
  const LogFont& lf = dc_.font;
  QFont font = FontOf(lf);
  QPaintDevice* device = p_->device();
  const double dpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 96;
  double em = lf.height == 0 ? defaultFontPx_ : std::abs(lf.height) * ys;
  if (lf.height > 0) {  // a cell height: the em is a share of it
    font.setPointSizeF(100 * 72 / dpi);
    const QFontMetricsF probe(font, device);
    if (probe.height() > 0) em *= 100 / probe.height();
  }
  if (!(em >= 0.5)) return;
  font.setPointSizeF(std::min(em, maxFontPx_) * 72 / dpi);
  const QFontMetricsF fm(font, device);
  const double stretch = std::clamp(xs / ys, 0.02, 50.0);

  // The text's own frame: origin at the reference point, x along the baseline in device
  // pixels before the stretch, y down. One logical unit along the baseline is `ys` long.
  const QString& text = run.text;
  std::vector<QPointF> origins;
  std::vector<qsizetype> starts;
  double x = 0, y = 0;
  const double ySign = t.m22() >= 0 ? 1 : -1;
  for (qsizetype i = 0; i < text.size();) {
    const qsizetype n = ClusterLength(text, i);
    starts.push_back(i);
    origins.emplace_back(x, y);
    for (qsizetype k = i; k < i + n; ++k) {
      const size_t at = static_cast<size_t>(k);
      if (at < run.dx.size()) {
        x += run.dx[at] * ys;
        if (at < run.dy.size()) y += run.dy[at] * ys * ySign;
      } else if (k == i) {
        x += fm.horizontalAdvance(text.mid(i, n)) + dc_.charExtra * ys;
      }
    }
    i += n;
  }
  starts.push_back(text.size());
  const double w = x;

  double x0 = 0, baseline = fm.ascent();
  const uint32_t h = dc_.textAlign & kTaCenter;
  if (h == kTaCenter) x0 = -w / 2;
  else if (h == kTaRight) x0 = -w;
  if ((dc_.textAlign & kTaBaseline) == kTaBaseline) baseline = 0;
  else if (dc_.textAlign & kTaBottom) baseline = -fm.descent();
  const double turn = -static_cast<double>(lf.escapement) / 10.0 + std::atan2(dc_.world.m12(), dc_.world.m11()) * 180 / M_PI;
  const QPointF at = t.map(ref);
  QTransform m = QTransform::fromTranslate(at.x(), at.y());
  m.rotate(turn);
  m.scale(stretch, 1);

  p_->save();
  if (run.box && (run.options & kEtoClipped)) {
    p_->setTransform(t);
    p_->setClipRect(run.box->normalized(), Qt::IntersectClip);
  }
  p_->setTransform(m);
  if (dc_.bkMode == kOpaque && !(run.box && (run.options & kEtoOpaque)))
    p_->fillRect(QRectF(std::min(x0, x0 + w), baseline - fm.ascent(), std::abs(w), fm.ascent() + fm.descent()), dc_.bkColor);
  p_->setFont(font);
  p_->setPen(dc_.textColor);
  for (size_t c = 0; c + 1 < starts.size(); ++c) {
    const QPointF o = origins[c];
    p_->drawText(QPointF(x0 + o.x(), baseline + o.y()), text.mid(starts[c], starts[c + 1] - starts[c]));
  }
  // Lines run under and through the whole text, gaps between characters included.
  if (lf.underline || lf.strikeOut) {
    const double thick = std::max(fm.lineWidth(), 1.0);
    if (lf.underline) p_->fillRect(QRectF(x0, baseline + fm.underlinePos(), w, thick).normalized(), dc_.textColor);
    if (lf.strikeOut) p_->fillRect(QRectF(x0, baseline - fm.strikeOutPos(), w, thick).normalized(), dc_.textColor);
  }
  p_->restore();
  if (updateCp) {
    bool invertible = false;
    const QTransform back = t.inverted(&invertible);
    if (invertible) dc_.position = back.map(m.map(QPointF(x0 + w, 0)));
  }
}

}  // namespace pel::metafile
