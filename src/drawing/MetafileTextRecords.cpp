// Text output records of both formats: the reference point, the characters, the options
// with their rectangle, and the stored advance of each character.
#include "drawing/MetafileRecords.h"

namespace pel::metafile {

namespace {
constexpr uint32_t kEtoNoRect = 0x0100;
}  // namespace

// Bounds, graphics mode and scales (unused), then the text: reference point, count,
// string offset, options, rectangle (absent with ETO_NO_RECT), advances offset. The
// offsets count from the record's start.
void EmfExtTextOut(Player& pl, const View& v, uint32_t id) {
  const bool wide = id == 84;
  TextRun run;
  run.ref = QPointF(v.I32(36), v.I32(40));
  const size_t n = v.U32(44);
  const size_t off = v.U32(48);
  run.options = v.U32(52);
  const bool hasRect = !(run.options & kEtoNoRect);
  const QRectF box = hasRect ? Box32(v, 56) : QRectF();
  if (hasRect) run.box = &box;
  const size_t offDx = v.U32(hasRect ? 72 : 56);
  if (wide && v.Has(off, n * 2)) {
    run.text.resize(static_cast<qsizetype>(n));
    for (size_t i = 0; i < n; ++i) run.text[static_cast<qsizetype>(i)] = QChar(static_cast<char16_t>(v.U16(off + 2 * i)));
  } else if (!wide && v.Has(off, n)) {
    run.text = Latin(v, off, n);
  } else {
    return;
  }
  const bool pdy = run.options & kEtoPdy;
  const size_t step = pdy ? 8 : 4;
  if (offDx >= 8 && v.Has(offDx, n * step)) {
    run.dx.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      run.dx.push_back(v.I32(offDx + step * i));
      if (pdy) run.dy.push_back(v.I32(offDx + step * i + 4));
    }
  }
  pl.Text(run);
}

// Count, the bytes (padded to a word), then y and x.
void WmfTextOut(Player& pl, const View& v, uint32_t) {
  const size_t n = static_cast<size_t>(std::max(0, v.I16(0)));
  if (!v.Has(2, n)) return;
  const size_t after = 2 + n + (n & 1);
  TextRun run;
  run.ref = QPointF(v.I16(after + 2), v.I16(after));
  run.text = Latin(v, 2, n);
  pl.Text(run);
}

// y, x, count, options, the rectangle with ETO_OPAQUE or ETO_CLIPPED, the bytes (padded
// to a word), then a 16-bit advance per byte when the record holds them.
void WmfExtTextOut(Player& pl, const View& v, uint32_t) {
  TextRun run;
  run.ref = QPointF(v.I16(2), v.I16(0));
  const size_t n = static_cast<size_t>(std::max(0, v.I16(4)));
  const uint32_t options = v.U16(6);
  size_t off = 8;
  QRectF box;
  if ((options & (kEtoOpaque | kEtoClipped)) && v.Has(8, 8 + n)) {
    box = QRectF(QPointF(v.I16(8), v.I16(10)), QPointF(v.I16(12), v.I16(14)));
    off = 16;
    run.box = &box;
    run.options = options;
  }
  run.text = Latin(v, off, n);
  const size_t offDx = off + n + (n & 1);
  if (v.Has(offDx, n * 2) && static_cast<size_t>(run.text.size()) == n) {
    run.dx.reserve(n);
    for (size_t i = 0; i < n; ++i) run.dx.push_back(v.I16(offDx + 2 * i));
  }
  pl.Text(run);
}

}  // namespace pel::metafile
