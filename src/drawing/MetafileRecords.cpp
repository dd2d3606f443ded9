// The records of both metafile kinds, each turned into calls on the player.
#include "drawing/MetafilePlayer.h"
#include "support/Encoding.h"

namespace pel::metafile {

// A device-independent bitmap (info header, colour table, bits) as an image, through the
// BMP reader: the bytes get the file header a .bmp file would have.
QImage DecodeDib(const uint8_t* info, size_t infoSize, const uint8_t* bits, size_t bitsSize) {
  View v(info, infoSize);
  const uint32_t headerSize = v.U32(0);
  if (headerSize < 12 || !v.Has(0, headerSize)) return {};
  const bool core = headerSize < 40;
  const uint32_t bitCount = core ? v.U16(10) : v.U16(14);
  const uint32_t compression = core ? 0 : v.U32(16);
  if (compression == 4 || compression == 5) {  // a JPEG or PNG inside
    return QImage::fromData(QByteArray(reinterpret_cast<const char*>(bits), static_cast<qsizetype>(bitsSize)));
  }
  size_t colours = 0;
  if (bitCount <= 8) {
    const uint32_t used = core ? 0 : v.U32(32);
    colours = used ? std::min<uint32_t>(used, 256) : (1u << bitCount);
  }
  size_t tableSize = colours * (core ? 3 : 4);
  if (headerSize == 40 && (compression == 3 || compression == 6)) tableSize += compression == 3 ? 12 : 16;
  const size_t infoUsed = std::min<size_t>(infoSize, headerSize + tableSize);
  QByteArray file(14, '\0');
  const uint32_t offBits = static_cast<uint32_t>(14 + headerSize + tableSize);
  const uint64_t total = 14 + uint64_t(infoUsed) + bitsSize;
  if (total > 0x7FFFFFFF) return {};
  char* h = file.data();
  h[0] = 'B';
  h[1] = 'M';
  for (int i = 0; i < 4; ++i) h[2 + i] = static_cast<char>((total >> (8 * i)) & 0xFF);
  for (int i = 0; i < 4; ++i) h[10 + i] = static_cast<char>((offBits >> (8 * i)) & 0xFF);
  file.append(reinterpret_cast<const char*>(info), static_cast<qsizetype>(infoUsed));
  if (infoUsed < headerSize + tableSize) file.append(QByteArray(static_cast<qsizetype>(headerSize + tableSize - infoUsed), '\0'));
  file.append(reinterpret_cast<const char*>(bits), static_cast<qsizetype>(bitsSize));
  return QImage::fromData(file, "BMP");
}

namespace {

QPolygonF Points16(const View& v, size_t off, size_t count) {
  QPolygonF poly;
  if (!v.Has(off, count * 4)) return poly;
  poly.reserve(static_cast<qsizetype>(count));
  for (size_t i = 0; i < count; ++i) poly.append(QPointF(v.I16(off + 4 * i), v.I16(off + 4 * i + 2)));
  return poly;
}

QPolygonF Points32(const View& v, size_t off, size_t count) {
  QPolygonF poly;
  if (!v.Has(off, count * 8)) return poly;
  poly.reserve(static_cast<qsizetype>(count));
  for (size_t i = 0; i < count; ++i) poly.append(QPointF(v.I32(off + 8 * i), v.I32(off + 8 * i + 4)));
  return poly;
}

QImage PackedDib(const View& v, size_t off) {
  if (!v.Has(off, 4)) return {};
  const size_t rest = v.Size() - off;
  View info(v.At(off), rest);
  const uint32_t headerSize = info.U32(0);
  if (headerSize < 12 || headerSize > rest) return {};
  const bool core = headerSize < 40;
  const uint32_t bitCount = core ? info.U16(10) : info.U16(14);
  const uint32_t compression = core ? 0 : info.U32(16);
  size_t table = 0;
  if (bitCount <= 8) {
    const uint32_t used = core ? 0 : info.U32(32);
    table = (used ? std::min<uint32_t>(used, 256) : (1u << bitCount)) * (core ? 3 : 4);
  }
  if (headerSize == 40 && compression == 3) table += 12;
  const size_t infoSize = std::min(rest, headerSize + table);
  return DecodeDib(v.At(off), infoSize, v.At(off + infoSize), rest - infoSize);
}

QImage SplitDib(const View& v, uint32_t offBmi, uint32_t cbBmi, uint32_t offBits, uint32_t cbBits) {
  if (!v.Has(offBmi, cbBmi) || !v.Has(offBits, cbBits) || cbBmi == 0) return {};
  return DecodeDib(v.At(offBmi), cbBmi, v.At(offBits), cbBits);
}

QRectF Box16(const View& v, size_t off) {  // bottom, right, top, left
  return QRectF(QPointF(v.I16(off + 6), v.I16(off + 4)), QPointF(v.I16(off + 2), v.I16(off)));
}


QString Latin(const View& v, size_t off, size_t count) {
  if (!v.Has(off, count)) count = v.Size() > off ? v.Size() - off : 0;
  return QString::fromStdString(Cp1252ToUtf8(std::string(reinterpret_cast<const char*>(v.At(off)), count)));
}

QString FaceName(const View& v, size_t off, size_t maxBytes, bool wide) {
  QString face;
  for (size_t i = 0; i + (wide ? 1 : 0) < maxBytes && v.Has(off + i, wide ? 2 : 1); i += wide ? 2 : 1) {
    const uint32_t c = wide ? v.U16(off + i) : v.U8(off + i);
    if (c == 0) break;
    face += wide ? QChar(static_cast<char16_t>(c)) : QChar(static_cast<char16_t>(Cp1252ToCodePoint(static_cast<unsigned char>(c))));
  }
  return face;
}

}  // namespace

void PlayWmfRecord(Player& pl, uint32_t fn, const View& v, size_t handles) {
  switch (fn) {
    case 0x0201: pl.dc_.bkColor = ColorRef(v.U32(0)); break;
    case 0x0102: pl.dc_.bkMode = static_cast<int>(v.U16(0)); break;
    case 0x0103: pl.dc_.mapMode = static_cast<int>(v.U16(0)); break;
    case 0x0106: pl.dc_.fillRule = v.U16(0) == 2 ? Qt::WindingFill : Qt::OddEvenFill; break;
    case 0x0209: pl.dc_.textColor = ColorRef(v.U32(0)); break;
    case 0x012E: pl.dc_.textAlign = v.U16(0); break;
    case 0x020B: pl.dc_.windowOrg = QPointF(v.I16(2), v.I16(0)); pl.dc_.windowSet = true; break;
    case 0x020C: pl.dc_.windowExt = QSizeF(v.I16(2), v.I16(0)); pl.dc_.windowSet = true; break;
    case 0x020F: pl.dc_.windowOrg += QPointF(v.I16(2), v.I16(0)); break;
    case 0x0410: {
      const int yd = v.I16(0), yn = v.I16(2), xd = v.I16(4), xn = v.I16(6);
      if (xd && yd) pl.dc_.windowExt = QSizeF(pl.dc_.windowExt.width() * xn / xd, pl.dc_.windowExt.height() * yn / yd);
      break;
    }
    case 0x0213: pl.LineTo(QPointF(v.I16(2), v.I16(0))); break;
    case 0x0214: pl.MoveTo(QPointF(v.I16(2), v.I16(0))); break;
    case 0x001E: pl.Save(); break;
    case 0x0127: pl.Restore(v.I16(0)); break;
    case 0x012D: pl.Select(v.U16(0)); break;
    case 0x01F0: pl.Delete(v.U16(0)); break;
    case 0x02FA: pl.StoreFirstFree(LogPen{static_cast<int>(v.U16(0)), static_cast<double>(v.I16(2)), ColorRef(v.U32(6))}, handles); break;
    case 0x02FC: pl.StoreFirstFree(LogBrush{static_cast<int>(v.U16(0)), ColorRef(v.U32(2)), static_cast<int>(v.U16(6)), {}}, handles); break;
    case 0x0142: pl.StoreFirstFree(LogBrush{3, Qt::white, 0, PackedDib(v, 4)}, handles); break;
    case 0x01F9: pl.StoreFirstFree(LogBrush{3, Qt::white, 0, {}}, handles); break;
    case 0x00F7: case 0x06FF: pl.StoreFirstFree(std::monostate{}, handles); break;
    case 0x02FB: {
      LogFont f;
      f.height = v.I16(0);
      f.escapement = v.I16(4);
      f.weight = v.I16(8);
      f.italic = v.U8(10);
      f.underline = v.U8(11);
      f.strikeOut = v.U8(12);
      f.face = FaceName(v, 18, 32, false);
      pl.StoreFirstFree(f, handles);
      break;
    }
    case 0x041B: pl.Rect(Box16(v, 0), false); break;
    case 0x0418: pl.Rect(Box16(v, 0), true); break;
    case 0x061C: pl.RoundRect(Box16(v, 4), QSizeF(v.I16(2), v.I16(0))); break;
    case 0x0817: case 0x0830: case 0x081A:
      pl.Arc(Box16(v, 8), QPointF(v.I16(6), v.I16(4)), QPointF(v.I16(2), v.I16(0)), fn == 0x0817 ? 0 : fn == 0x0830 ? 1 : 2);
      break;
    case 0x0324: case 0x0325: {
      const int n = v.I16(0);
      if (n > 0) pl.Polygon(Points16(v, 2, n), fn == 0x0324);
      break;
    }
    case 0x0538: {
      const size_t polys = v.U16(0);
      if (!v.Has(2, polys * 2)) break;
      size_t off = 2 + polys * 2;
      QPainterPath path;
      for (size_t i = 0; i < polys; ++i) {
        const size_t n = v.U16(2 + 2 * i);
        const QPolygonF poly = Points16(v, off, n);
        if (poly.size() != static_cast<qsizetype>(n)) break;
        path.addPolygon(poly);
        path.closeSubpath();
        off += n * 4;
      }
      pl.Figure(path, true, true);
      break;
    }
    case 0x0521: {
      const size_t n = static_cast<size_t>(std::max(0, v.I16(0)));
      if (!v.Has(2, n)) break;
      const size_t after = 2 + n + (n & 1);
      pl.Text(QPointF(v.I16(after + 2), v.I16(after)), Latin(v, 2, n), nullptr, 0);
      break;
    }
    case 0x0A32: {
      const QPointF at(v.I16(2), v.I16(0));
      const size_t n = static_cast<size_t>(std::max(0, v.I16(4)));
      const uint32_t options = v.U16(6);
      size_t off = 8;
      QRectF box;
      const bool hasBox = (options & 6) && v.Has(8, 8 + n);
      if (hasBox) {
        box = QRectF(QPointF(v.I16(8), v.I16(10)), QPointF(v.I16(12), v.I16(14)));
        off = 16;
      }
      pl.Text(at, Latin(v, off, n), hasBox ? &box : nullptr, hasBox ? options : 0);
      break;
    }
    case 0x0F43: {  // StretchDIB
      const QRectF dest(v.I16(20), v.I16(18), v.I16(16), v.I16(14));
      const QRectF src(v.I16(12), v.I16(10), v.I16(8), v.I16(6));
      pl.Image(dest, PackedDib(v, 22), src, v.U32(0));
      break;
    }
    case 0x0B41: case 0x0940: {  // DIBStretchBlt, DIBBitBlt
      const bool stretch = fn == 0x0B41;
      const size_t bits = stretch ? 20 : 16;
      if (!v.Has(bits, 40)) {  // no bitmap: a pattern operation on the destination
        const size_t d = stretch ? 14 : 10;
        pl.PatBlt(QRectF(v.I16(d + 6), v.I16(d + 4), v.I16(d + 2), v.I16(d)), v.U32(0));
        break;
      }
      QRectF dest, src;
      if (stretch) {
        dest = QRectF(v.I16(18), v.I16(16), v.I16(14), v.I16(12));
        src = QRectF(v.I16(10), v.I16(8), v.I16(6), v.I16(4));
      } else {
        dest = QRectF(v.I16(14), v.I16(12), v.I16(10), v.I16(8));
        src = QRectF(v.I16(6), v.I16(4), v.I16(10), v.I16(8));
      }
      pl.Image(dest, PackedDib(v, bits), src, v.U32(0));
      break;
    }
    case 0x061D: pl.PatBlt(QRectF(v.I16(10), v.I16(8), v.I16(6), v.I16(4)), v.U32(0)); break;
    case 0x041F: pl.FillRect(QRectF(v.I16(6), v.I16(4), 1, 1), ColorRef(v.U32(0))); break;
    case 0x0416: pl.ClipRect(Box16(v, 0), false); break;
    case 0x0415: pl.ClipRect(Box16(v, 0), true); break;
    default: break;  // anything else draws nothing we need
  }
}

void PlayEmfRecord(Player& pl, uint32_t type, const View& v) {
  DcState& dc = pl.dc_;
  switch (type) {
    case 2: case 3: case 4: case 5: case 6: case 85: case 86: case 87: case 88: case 89: {
      const bool small = type >= 85;
      const uint32_t kind = small ? type - 83 : type;
      const size_t n = v.U32(24);
      const QPolygonF pts = small ? Points16(v, 28, n) : Points32(v, 28, n);
      if (pts.isEmpty()) break;
      if (kind == 3 || kind == 4) {
        pl.Polygon(pts, kind == 3);
      } else if (kind == 6) {
        for (const QPointF& q : pts) pl.LineTo(q);
      } else {  // Béziers: 2 starts at its first point, 5 at the current position
        QPainterPath path(kind == 2 ? pts[0] : dc.position);
        qsizetype i = kind == 2 ? 1 : 0;
        for (; i + 2 < pts.size(); i += 3) path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
        if (kind == 5) dc.position = path.currentPosition();
        if (pl.inPath_) {
          if (kind == 5 && pl.path_.elementCount() > 0) pl.path_.connectPath(path);
          else pl.path_.addPath(path);
        } else {
          pl.Shape(path, false, true);
        }
      }
      break;
    }
    case 7: case 8: case 90: case 91: {
      const bool small = type >= 90;
      const size_t polys = v.U32(24);
      if (!v.Has(32, polys * 4)) break;
      size_t off = 32 + polys * 4;
      QPainterPath path;
      const bool closed = type == 8 || type == 91;
      for (size_t i = 0; i < polys; ++i) {
        const size_t n = v.U32(32 + 4 * i);
        const QPolygonF poly = small ? Points16(v, off, n) : Points32(v, off, n);
        if (poly.size() != static_cast<qsizetype>(n)) break;
        path.addPolygon(poly);
        if (closed) path.closeSubpath();
        off += n * (small ? 4 : 8);
      }
      pl.Figure(path, closed, true);
      break;
    }
    case 9: dc.windowExt = QSizeF(v.I32(8), v.I32(12)); break;
    case 10: dc.windowOrg = QPointF(v.I32(8), v.I32(12)); break;
    case 11: dc.viewportExt = QSizeF(v.I32(8), v.I32(12)); break;
    case 12: dc.viewportOrg = QPointF(v.I32(8), v.I32(12)); break;
    case 31: case 32: {
      const int xn = v.I32(8), xd = v.I32(12), yn = v.I32(16), yd = v.I32(20);
      if (!xd || !yd) break;
      QSizeF& ext = type == 31 ? dc.viewportExt : dc.windowExt;
      ext = QSizeF(ext.width() * xn / xd, ext.height() * yn / yd);
      break;
    }
    case 15: pl.FillRect(QRectF(v.I32(8), v.I32(12), 1, 1), ColorRef(v.U32(16))); break;
    case 17: dc.mapMode = static_cast<int>(v.U32(8)); break;
    case 18: dc.bkMode = static_cast<int>(v.U32(8)); break;
    case 19: dc.fillRule = v.U32(8) == 2 ? Qt::WindingFill : Qt::OddEvenFill; break;
    case 22: dc.textAlign = v.U32(8); break;
    case 24: dc.textColor = ColorRef(v.U32(8)); break;
    case 25: dc.bkColor = ColorRef(v.U32(8)); break;
    case 27: pl.MoveTo(QPointF(v.I32(8), v.I32(12))); break;
    case 54: pl.LineTo(QPointF(v.I32(8), v.I32(12))); break;
    case 29: pl.ClipRect(Box32(v, 8), true); break;
    case 30: pl.ClipRect(Box32(v, 8), false); break;
    case 33: pl.Save(); break;
    case 34: pl.Restore(v.I32(8)); break;
    case 35: case 36: {
      const QTransform x(v.F32(8), v.F32(12), v.F32(16), v.F32(20), v.F32(24), v.F32(28));
      const uint32_t mode = type == 35 ? 4 : v.U32(32);
      if (mode == 1) dc.world = QTransform();
      else if (mode == 2) dc.world = x * dc.world;
      else if (mode == 3) dc.world = dc.world * x;
      else if (mode == 4) dc.world = x;
      break;
    }
    case 37: {
      const uint32_t index = v.U32(8);
      if (index & 0x80000000u) pl.SelectStock(index & 0x7FFFFFFFu);
      else pl.Select(index);
      break;
    }
    case 38: pl.Store(v.U32(8), LogPen{static_cast<int>(v.U32(12)), static_cast<double>(v.I32(16)), ColorRef(v.U32(24))}); break;
    case 95: {
      const uint32_t style = v.U32(28);
      const bool geometric = style & 0x00010000u;
      pl.Store(v.U32(8), LogPen{static_cast<int>(style & 0x0F), geometric ? static_cast<double>(v.U32(32)) : 0.0,
                                ColorRef(v.U32(40))});
      break;
    }
    case 39: pl.Store(v.U32(8), LogBrush{static_cast<int>(v.U32(12)), ColorRef(v.U32(16)), static_cast<int>(v.U32(20)), {}}); break;
    case 93: case 94:
      pl.Store(v.U32(8), LogBrush{3, Qt::white, 0, SplitDib(v, v.U32(16), v.U32(20), v.U32(24), v.U32(28))});
      break;
    case 40: pl.Delete(v.U32(8)); break;
    case 49: pl.Store(v.U32(8), std::monostate{}); break;
    case 82: {
      LogFont f;
      f.height = v.I32(12);
      f.escapement = v.I32(20);
      f.weight = v.I32(28);
      f.italic = v.U8(32);
      f.underline = v.U8(33);
      f.strikeOut = v.U8(34);
      f.face = FaceName(v, 40, 64, true);
      pl.Store(v.U32(8), f);
      break;
    }
    case 42: pl.Rect(Box32(v, 8), true); break;
    case 43: pl.Rect(Box32(v, 8), false); break;
    case 44: pl.RoundRect(Box32(v, 8), QSizeF(v.I32(24), v.I32(28))); break;
    case 45: case 46: case 47: case 55:
      pl.Arc(Box32(v, 8), QPointF(v.I32(24), v.I32(28)), QPointF(v.I32(32), v.I32(36)),
             type == 45 ? 0 : type == 46 ? 1 : type == 47 ? 2 : 3);
      break;
    case 57: dc.clockwise = v.U32(8) == 2; break;
    case 59: pl.BeginPath(); break;
    case 60: pl.EndPath(); break;
    case 61: if (pl.inPath_) pl.path_.closeSubpath(); break;
    case 62: pl.DrawPath(true, false); break;
    case 63: pl.DrawPath(true, true); break;
    case 64: pl.DrawPath(false, true); break;
    case 68: pl.inPath_ = false; pl.path_ = QPainterPath(); break;
    case 83: case 84: {
      const bool wide = type == 84;
      const QPointF at(v.I32(36), v.I32(40));
      const size_t n = v.U32(44);
      const size_t off = v.U32(48);
      const uint32_t options = v.U32(52);
      const QRectF box = Box32(v, 56);
      QString text;
      if (wide && v.Has(off, n * 2)) text = QString::fromUtf16(reinterpret_cast<const char16_t*>(v.At(off)), static_cast<qsizetype>(n));
      else if (!wide && v.Has(off, n)) text = Latin(v, off, n);
      else break;
      pl.Text(at, text, &box, options);
      break;
    }
    case 81: {  // StretchDIBits
      const QRectF dest(v.I32(24), v.I32(28), v.I32(72), v.I32(76));
      const QRectF src(v.I32(32), v.I32(36), v.I32(40), v.I32(44));
      pl.Image(dest, SplitDib(v, v.U32(48), v.U32(52), v.U32(56), v.U32(60)), src, v.U32(68));
      break;
    }
    case 80: {  // SetDIBitsToDevice
      const QRectF src(v.I32(32), v.I32(36), v.I32(40), v.I32(44));
      const QRectF dest(v.I32(24), v.I32(28), src.width(), src.height());
      pl.Image(dest, SplitDib(v, v.U32(48), v.U32(52), v.U32(56), v.U32(60)), src, 0x00CC0020);
      break;
    }
    case 76: case 77: {  // BitBlt, StretchBlt
      const QRectF dest(v.I32(24), v.I32(28), v.I32(32), v.I32(36));
      const uint32_t rop = v.U32(40);
      if (v.U32(88) == 0) {
        pl.PatBlt(dest, rop);
        break;
      }
      const QSizeF srcSize = type == 77 ? QSizeF(v.I32(100), v.I32(104)) : dest.size();
      pl.Image(dest, SplitDib(v, v.U32(84), v.U32(88), v.U32(92), v.U32(96)), QRectF(QPointF(v.I32(44), v.I32(48)), srcSize), rop);
      break;
    }
    default: break;
  }
}

}  // namespace pel::metafile
