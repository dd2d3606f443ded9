// State and object records of both formats: mapping, device-context attributes, saved
// states, world transforms and the pens, brushes and fonts of the object table.
#include "drawing/MetafileRecords.h"

namespace pel::metafile {

// ---- EMF.

void EmfMapping(Player& pl, const View& v, uint32_t id) {
  // Each handler writes straight into the player's device-context state; EMF parameters start at
  // offset 8 of the record. Extents and origins are read as signed 32-bit pairs, x first.
  DcState& dc = pl.dc_;
  switch (id) {
    case 9: dc.windowExt = QSizeF(v.I32(8), v.I32(12)); break;
    case 10: dc.windowOrg = QPointF(v.I32(8), v.I32(12)); break;
    case 11: dc.viewportExt = QSizeF(v.I32(8), v.I32(12)); break;
    case 12: dc.viewportOrg = QPointF(v.I32(8), v.I32(12)); break;
    case 17: dc.mapMode = static_cast<int>(v.U32(8)); break;
    // Id 31 scales the viewport extent and id 32 the window extent, each axis by its own fraction
    // in double arithmetic: an extent of 1000 x 500 with xn 3, xd 2, yn 1, yd 4 becomes 1500 x
    // 125.
    case 31: case 32: {
      const int xn = v.I32(8), xd = v.I32(12), yn = v.I32(16), yd = v.I32(20);
      // A zero denominator on either axis leaves both extents unchanged.
      if (!xd || !yd) break;
      QSizeF& ext = id == 31 ? dc.viewportExt : dc.windowExt;
      ext = QSizeF(ext.width() * xn / xd, ext.height() * yn / yd);
      break;
    }
    default: break;
  }
}

void EmfAttribute(Player& pl, const View& v, uint32_t id) {
  DcState& dc = pl.dc_;
  switch (id) {
    case 18: dc.bkMode = static_cast<int>(v.U32(8)); break;
    // Only the value 2 selects winding fill; every other value, unknown ones included, gives
    // odd-even.
    case 19: dc.fillRule = v.U32(8) == 2 ? Qt::WindingFill : Qt::OddEvenFill; break;
    case 22: dc.textAlign = v.U32(8); break;
    case 24: dc.textColor = ColorRef(v.U32(8)); break;
    case 25: dc.bkColor = ColorRef(v.U32(8)); break;
    // Only the value 2 sets clockwise; any other value clears it.
    case 57: dc.clockwise = v.U32(8) == 2; break;
    case 58: {
      // Documented both as an integer and as a float, and written both ways: an integer
      // limit is small, a float's bits are not.
      const uint32_t raw = v.U32(8);
      // A raw value of 10 is taken as 10. A float such as 4.0 has bits far above 0x10000, so it is
      // read back as a float.
      const double limit = raw < 0x10000 ? static_cast<double>(raw) : static_cast<double>(v.F32(8));
      // Limits below 1 or above 1e4, NaN included, keep the previous mitre limit.
      if (limit >= 1 && limit <= 1e4) dc.miterLimit = limit;
      break;
    }
    default: break;
  }
}

void EmfSaveRestore(Player& pl, const View& v, uint32_t id) {
  // Id 33 saves; any other id restores with the signed value at offset 8.
  if (id == 33) pl.Save();
  else pl.Restore(v.I32(8));
}

void EmfWorldTransform(Player& pl, const View& v, uint32_t id) {
  DcState& dc = pl.dc_;
  const QTransform x(v.F32(8), v.F32(12), v.F32(16), v.F32(20), v.F32(24), v.F32(28));
  // Id 35 always replaces the world transform. Otherwise the mode at offset 32 applies: 1 resets
  // to identity, 2 puts x before the current transform, 3 after it (in Qt, a * b applies a first),
  // and 4 replaces. Any other mode changes nothing.
  const uint32_t mode = id == 35 ? 4 : v.U32(32);
  if (mode == 1) dc.world = QTransform();
  else if (mode == 2) dc.world = x * dc.world;
  else if (mode == 3) dc.world = dc.world * x;
  else if (mode == 4) dc.world = x;
}

void EmfSelectObject(Player& pl, const View& v, uint32_t) {
  const uint32_t index = v.U32(8);
  // The top bit marks a stock object, and the rest is its number: 0x80000007 selects stock object
  // 7.
  if (index & 0x80000000u) pl.SelectStock(index & 0x7FFFFFFFu);
  else pl.Select(index);
}

void EmfDeleteObject(Player& pl, const View& v, uint32_t) { pl.Delete(v.U32(8)); }

void EmfCreatePen(Player& pl, const View& v, uint32_t) {
  // A negative width is clamped to 0.
  pl.Store(v.U32(8), LogPen::Plain(v.U32(12), static_cast<double>(std::max(0, v.I32(16))), ColorRef(v.U32(24))));
}

// ihPen, then the bitmap of a pattern pen (not drawn), then LogPenEx: style, width,
// brush style, colour, hatch, and the user style's dash and gap lengths.
void EmfExtCreatePen(Player& pl, const View& v, uint32_t) {
  LogPen pen;
  pen.style = v.U32(28);
  pen.extended = true;
  // Only geometric pens keep their width; cosmetic ones get 0.
  pen.width = (pen.style & kPsGeometric) ? static_cast<double>(v.U32(32)) : 0.0;
  // Widths above 1e7 fall back to 0.
  if (!(pen.width <= 1e7)) pen.width = 0;
  pen.hollow = v.U32(36) == 1;  // BS_NULL
  pen.color = ColorRef(v.U32(40));
  if ((pen.style & 0x0F) == kPsUserStyle) {
    // The count is capped at kMaxDashes. If the record cannot hold that many, no dashes are read
    // and the list stays empty.
    const size_t count = std::min<size_t>(v.U32(48), kMaxDashes);
    if (v.Has(52, count * 4))
      for (size_t i = 0; i < count; ++i) pen.dashes.push_back(static_cast<double>(v.U32(52 + 4 * i)));
  }
  pl.Store(v.U32(8), std::move(pen));
}

void EmfCreateBrush(Player& pl, const View& v, uint32_t) {
  pl.Store(v.U32(8), LogBrush{static_cast<int>(v.U32(12)), ColorRef(v.U32(16)), static_cast<int>(v.U32(20)), {}});
}

void EmfCreatePatternBrush(Player& pl, const View& v, uint32_t) {
  // The colour and hatch are fixed at white and 0. The image comes from the header and bits
  // offsets at 16 through 28.
  pl.Store(v.U32(8), LogBrush{3, Qt::white, 0, SplitDib(v, v.U32(16), v.U32(20), v.U32(24), v.U32(28))});
}

void EmfCreateFont(Player& pl, const View& v, uint32_t) {
  LogFont f;
  f.height = v.I32(12);
  f.escapement = v.I32(20);
  f.weight = v.I32(28);
  f.italic = v.U8(32);
  f.underline = v.U8(33);
  f.strikeOut = v.U8(34);
  f.face = FaceName(v, 40, 64, true);
  pl.Store(v.U32(8), f);
}

// A palette stores an empty object, so its index is held and can be deleted like any other.
void EmfCreatePalette(Player& pl, const View& v, uint32_t) { pl.Store(v.U32(8), std::monostate{}); }

void EmfClipRect(Player& pl, const View& v, uint32_t id) { pl.ClipRect(Box32(v, 8), id == 29); }

// ---- WMF.

void WmfAttribute(Player& pl, const View& v, uint32_t id) {
  DcState& dc = pl.dc_;
  switch (id) {
    // WMF parameters start at offset 0. Colours are 32-bit, and the other attributes are 16-bit.
    case 0x0201: dc.bkColor = ColorRef(v.U32(0)); break;
    case 0x0102: dc.bkMode = static_cast<int>(v.U16(0)); break;
    case 0x0103: dc.mapMode = static_cast<int>(v.U16(0)); break;
    case 0x0106: dc.fillRule = v.U16(0) == 2 ? Qt::WindingFill : Qt::OddEvenFill; break;
    case 0x0108: dc.charExtra = v.I16(0); break;
    case 0x0209: dc.textColor = ColorRef(v.U32(0)); break;
    case 0x012E: dc.textAlign = v.U16(0); break;
    default: break;
  }
}

void WmfWindow(Player& pl, const View& v, uint32_t id) {
  DcState& dc = pl.dc_;
  switch (id) {
    // The record stores y before x, so x is read at offset 2.
    case 0x020B: dc.windowOrg = QPointF(v.I16(2), v.I16(0)); dc.windowSet = true; break;
    case 0x020C: dc.windowExt = QSizeF(v.I16(2), v.I16(0)); dc.windowSet = true; break;
    case 0x020F: dc.windowOrg += QPointF(v.I16(2), v.I16(0)); break;
    case 0x0410: {
      // The parameters come in reverse order. A zero denominator on either axis skips the scaling.
      const int yd = v.I16(0), yn = v.I16(2), xd = v.I16(4), xn = v.I16(6);
      if (xd && yd) dc.windowExt = QSizeF(dc.windowExt.width() * xn / xd, dc.windowExt.height() * yn / yd);
      break;
    }
    default: break;
  }
}

void WmfSaveRestore(Player& pl, const View& v, uint32_t id) {
  if (id == 0x001E) pl.Save();
  else pl.Restore(v.I16(0));
}

// WMF indices have no stock bit and go to the table as they are.
void WmfSelectObject(Player& pl, const View& v, uint32_t) { pl.Select(v.U16(0)); }

void WmfDeleteObject(Player& pl, const View& v, uint32_t) { pl.Delete(v.U16(0)); }

// Style, width as a point (x the width), colour. The cap and join bits hold as in EMF.
void WmfCreatePen(Player& pl, const View& v, uint32_t) {
  // WMF creates take the first free slot, so the order of creates and deletes decides each
  // object's index. The colour at offset 6 skips the point's y at offset 4.
  pl.StoreFirstFree(LogPen::Plain(v.U16(0), static_cast<double>(std::max(0, v.I16(2))), ColorRef(v.U32(6))));
}

void WmfCreateBrush(Player& pl, const View& v, uint32_t id) {
  // Ids other than 0x02FC and 0x0142 still store an empty pattern brush, so the slot numbering
  // stays in step.
  if (id == 0x02FC) pl.StoreFirstFree(LogBrush{static_cast<int>(v.U16(0)), ColorRef(v.U32(2)), static_cast<int>(v.U16(6)), {}});
  else if (id == 0x0142) pl.StoreFirstFree(LogBrush{3, Qt::white, 0, PackedDib(v, 4)});
  else pl.StoreFirstFree(LogBrush{3, Qt::white, 0, {}});
}

void WmfCreateFont(Player& pl, const View& v, uint32_t) {
  LogFont f;
  f.height = v.I16(0);
  f.escapement = v.I16(4);
  f.weight = v.I16(8);
  f.italic = v.U8(10);
  f.underline = v.U8(11);
  f.strikeOut = v.U8(12);
  // The face is read as single bytes, at most 32 of them from offset 18.
  f.face = FaceName(v, 18, 32, false);
  pl.StoreFirstFree(f);
}

void WmfCreateEmptyObject(Player& pl, const View&, uint32_t) { pl.StoreFirstFree(std::monostate{}); }

// Of the escapes only the mitre limit changes drawing: function, byte count, limit.
void WmfEscape(Player& pl, const View& v, uint32_t) {
  constexpr uint32_t kSetMiterLimit = 0x0017;
  // The escape needs function 0x0017, a byte count of at least 4, and four bytes present at offset
  // 4.
  if (v.U16(0) != kSetMiterLimit || v.U16(2) < 4 || !v.Has(4, 4)) return;
  const int32_t limit = v.I32(4);
  if (limit >= 1 && limit <= 10000) pl.dc_.miterLimit = limit;
}

// True is passed only for 0x0415.
void WmfClipRect(Player& pl, const View& v, uint32_t id) { pl.ClipRect(Box16(v, 0), id == 0x0415); }

}  // namespace pel::metafile
