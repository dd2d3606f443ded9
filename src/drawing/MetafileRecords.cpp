// The tables of record types the player knows, and the bounded readers the record
// families share.
#include "drawing/MetafileRecords.h"

#include <algorithm>
#include <array>

#include "support/Encoding.h"

namespace pel::metafile {

// ---- Readers.

QPolygonF Points16(const View& v, size_t off, size_t count) {
  QPolygonF poly;
  // The whole block of points is checked before any is read, so a short record yields an empty
  // polygon rather than a partial one; each point is x then y, 2 bytes each.
  if (!v.Has(off, count * 4)) return poly;
  poly.reserve(static_cast<qsizetype>(count));
  for (size_t i = 0; i < count; ++i) poly.append(QPointF(v.I16(off + 4 * i), v.I16(off + 4 * i + 2)));
  return poly;
}

QPolygonF Points32(const View& v, size_t off, size_t count) {
  QPolygonF poly;
  // Each 32-bit point takes 8 bytes, x then y.
  if (!v.Has(off, count * 8)) return poly;
  poly.reserve(static_cast<qsizetype>(count));
  for (size_t i = 0; i < count; ++i) poly.append(QPointF(v.I32(off + 8 * i), v.I32(off + 8 * i + 4)));
  return poly;
}

QRectF Box16(const View& v, size_t off) {
  // WMF boxes are stored reversed, bottom at off, right at +2, top at +4 and left at +6, and are
  // rebuilt here from the top-left and bottom-right corners.
  return QRectF(QPointF(v.I16(off + 6), v.I16(off + 4)), QPointF(v.I16(off + 2), v.I16(off)));
}

QString Latin(const View& v, size_t off, size_t count) {
  // A count running past the record is cut to what remains, and an offset at or past the end reads
  // no bytes; the bytes are converted from Windows-1252 through UTF-8.
  if (!v.Has(off, count)) count = v.Size() > off ? v.Size() - off : 0;
  return QString::fromStdString(Cp1252ToUtf8(std::string(reinterpret_cast<const char*>(v.At(off)), count)));
}

QString FaceName(const View& v, size_t off, size_t maxBytes, bool wide) {
  QString face;
  // At most maxBytes bytes are read, ending at a NUL or at the record's end; for wide names, i + 1
  // < maxBytes keeps each 2-byte unit whole, so 64 bytes hold at most 32 characters.
  for (size_t i = 0; i + (wide ? 1 : 0) < maxBytes && v.Has(off + i, wide ? 2 : 1); i += wide ? 2 : 1) {
    const uint32_t c = wide ? v.U16(off + i) : v.U8(off + i);
    if (c == 0) break;
    // Wide names are taken as UTF-16 units; narrow ones map each byte through Windows-1252.
    face += wide ? QChar(static_cast<char16_t>(c)) : QChar(static_cast<char16_t>(Cp1252ToCodePoint(static_cast<unsigned char>(c))));
  }
  return face;
}

// ---- The tables, by ascending id.

namespace {

// An entry with a null handler is known and skipped; several ids share one handler, which tells
// them apart by the id it is passed.
constexpr RecordType kEmf[] = {
    {"EMR_HEADER", 1, nullptr},
    {"EMR_POLYBEZIER", 2, EmfPolyFigure},
    {"EMR_POLYGON", 3, EmfPolyFigure},
    {"EMR_POLYLINE", 4, EmfPolyFigure},
    {"EMR_POLYBEZIERTO", 5, EmfPolyFigure},
    {"EMR_POLYLINETO", 6, EmfPolyFigure},
    {"EMR_POLYPOLYLINE", 7, EmfPolyPolyFigure},
    {"EMR_POLYPOLYGON", 8, EmfPolyPolyFigure},
    {"EMR_SETWINDOWEXTEX", 9, EmfMapping},
    {"EMR_SETWINDOWORGEX", 10, EmfMapping},
    {"EMR_SETVIEWPORTEXTEX", 11, EmfMapping},
    {"EMR_SETVIEWPORTORGEX", 12, EmfMapping},
    {"EMR_EOF", 14, nullptr},
    {"EMR_SETPIXELV", 15, EmfSetPixel},
    {"EMR_SETMAPMODE", 17, EmfMapping},
    {"EMR_SETBKMODE", 18, EmfAttribute},
    {"EMR_SETPOLYFILLMODE", 19, EmfAttribute},
    {"EMR_SETROP2", 20, nullptr},
    {"EMR_SETSTRETCHBLTMODE", 21, nullptr},
    {"EMR_SETTEXTALIGN", 22, EmfAttribute},
    {"EMR_SETTEXTCOLOR", 24, EmfAttribute},
    {"EMR_SETBKCOLOR", 25, EmfAttribute},
    {"EMR_MOVETOEX", 27, EmfMoveLine},
    {"EMR_EXCLUDECLIPRECT", 29, EmfClipRect},
    {"EMR_INTERSECTCLIPRECT", 30, EmfClipRect},
    {"EMR_SCALEVIEWPORTEXTEX", 31, EmfMapping},
    {"EMR_SCALEWINDOWEXTEX", 32, EmfMapping},
    {"EMR_SAVEDC", 33, EmfSaveRestore},
    {"EMR_RESTOREDC", 34, EmfSaveRestore},
    {"EMR_SETWORLDTRANSFORM", 35, EmfWorldTransform},
    {"EMR_MODIFYWORLDTRANSFORM", 36, EmfWorldTransform},
    {"EMR_SELECTOBJECT", 37, EmfSelectObject},
    {"EMR_CREATEPEN", 38, EmfCreatePen},
    {"EMR_CREATEBRUSHINDIRECT", 39, EmfCreateBrush},
    {"EMR_DELETEOBJECT", 40, EmfDeleteObject},
    {"EMR_ELLIPSE", 42, EmfBoxFigure},
    {"EMR_RECTANGLE", 43, EmfBoxFigure},
    {"EMR_ROUNDRECT", 44, EmfBoxFigure},
    {"EMR_ARC", 45, EmfArcFigure},
    {"EMR_CHORD", 46, EmfArcFigure},
    {"EMR_PIE", 47, EmfArcFigure},
    {"EMR_CREATEPALETTE", 49, EmfCreatePalette},
    {"EMR_LINETO", 54, EmfMoveLine},
    {"EMR_ARCTO", 55, EmfArcFigure},
    {"EMR_SETARCDIRECTION", 57, EmfAttribute},
    {"EMR_SETMITERLIMIT", 58, EmfAttribute},
    {"EMR_BEGINPATH", 59, EmfPath},
    {"EMR_ENDPATH", 60, EmfPath},
    {"EMR_CLOSEFIGURE", 61, EmfPath},
    {"EMR_FILLPATH", 62, EmfPath},
    {"EMR_STROKEANDFILLPATH", 63, EmfPath},
    {"EMR_STROKEPATH", 64, EmfPath},
    {"EMR_ABORTPATH", 68, EmfPath},
    {"EMR_GDICOMMENT", 70, nullptr},
    {"EMR_BITBLT", 76, EmfBitBlt},
    {"EMR_STRETCHBLT", 77, EmfBitBlt},
    {"EMR_SETDIBITSTODEVICE", 80, EmfSetDibitsToDevice},
    {"EMR_STRETCHDIBITS", 81, EmfStretchDibits},
    {"EMR_EXTCREATEFONTINDIRECTW", 82, EmfCreateFont},
    {"EMR_EXTTEXTOUTA", 83, EmfExtTextOut},
    {"EMR_EXTTEXTOUTW", 84, EmfExtTextOut},
    {"EMR_POLYBEZIER16", 85, EmfPolyFigure},
    {"EMR_POLYGON16", 86, EmfPolyFigure},
    {"EMR_POLYLINE16", 87, EmfPolyFigure},
    {"EMR_POLYBEZIERTO16", 88, EmfPolyFigure},
    {"EMR_POLYLINETO16", 89, EmfPolyFigure},
    {"EMR_POLYPOLYLINE16", 90, EmfPolyPolyFigure},
    {"EMR_POLYPOLYGON16", 91, EmfPolyPolyFigure},
    {"EMR_CREATEMONOBRUSH", 93, EmfCreatePatternBrush},
    {"EMR_CREATEDIBPATTERNBRUSHPT", 94, EmfCreatePatternBrush},
    {"EMR_EXTCREATEPEN", 95, EmfExtCreatePen},
    {"EMR_SETICMMODE", 98, nullptr},
    {"EMR_SETLAYOUT", 115, nullptr},
};

// The WMF ids are function words, and their handlers see only the parameters that follow.
constexpr RecordType kWmf[] = {
    {"META_SAVEDC", 0x001E, WmfSaveRestore},
    {"META_CREATEPALETTE", 0x00F7, WmfCreateEmptyObject},
    {"META_SETBKMODE", 0x0102, WmfAttribute},
    {"META_SETMAPMODE", 0x0103, WmfAttribute},
    {"META_SETROP2", 0x0104, nullptr},
    {"META_SETPOLYFILLMODE", 0x0106, WmfAttribute},
    {"META_SETSTRETCHBLTMODE", 0x0107, nullptr},
    {"META_SETTEXTCHAREXTRA", 0x0108, WmfAttribute},
    {"META_RESTOREDC", 0x0127, WmfSaveRestore},
    {"META_SELECTOBJECT", 0x012D, WmfSelectObject},
    {"META_SETTEXTALIGN", 0x012E, WmfAttribute},
    {"META_DIBCREATEPATTERNBRUSH", 0x0142, WmfCreateBrush},
    {"META_DELETEOBJECT", 0x01F0, WmfDeleteObject},
    {"META_CREATEPATTERNBRUSH", 0x01F9, WmfCreateBrush},
    {"META_SETBKCOLOR", 0x0201, WmfAttribute},
    {"META_SETTEXTCOLOR", 0x0209, WmfAttribute},
    {"META_SETWINDOWORG", 0x020B, WmfWindow},
    {"META_SETWINDOWEXT", 0x020C, WmfWindow},
    {"META_OFFSETWINDOWORG", 0x020F, WmfWindow},
    {"META_LINETO", 0x0213, WmfMoveLine},
    {"META_MOVETO", 0x0214, WmfMoveLine},
    {"META_CREATEPENINDIRECT", 0x02FA, WmfCreatePen},
    {"META_CREATEFONTINDIRECT", 0x02FB, WmfCreateFont},
    {"META_CREATEBRUSHINDIRECT", 0x02FC, WmfCreateBrush},
    {"META_POLYGON", 0x0324, WmfPolyFigure},
    {"META_POLYLINE", 0x0325, WmfPolyFigure},
    {"META_SCALEWINDOWEXT", 0x0410, WmfWindow},
    {"META_EXCLUDECLIPRECT", 0x0415, WmfClipRect},
    {"META_INTERSECTCLIPRECT", 0x0416, WmfClipRect},
    {"META_ELLIPSE", 0x0418, WmfBoxFigure},
    {"META_RECTANGLE", 0x041B, WmfBoxFigure},
    {"META_SETPIXEL", 0x041F, WmfSetPixel},
    {"META_TEXTOUT", 0x0521, WmfTextOut},
    {"META_POLYPOLYGON", 0x0538, WmfPolyPolygon},
    {"META_ROUNDRECT", 0x061C, WmfBoxFigure},
    {"META_PATBLT", 0x061D, WmfPatBlt},
    {"META_ESCAPE", 0x0626, WmfEscape},
    {"META_CREATEREGION", 0x06FF, WmfCreateEmptyObject},
    {"META_ARC", 0x0817, WmfArcFigure},
    {"META_PIE", 0x081A, WmfArcFigure},
    {"META_CHORD", 0x0830, WmfArcFigure},
    {"META_DIBBITBLT", 0x0940, WmfDibBlt},
    {"META_EXTTEXTOUT", 0x0A32, WmfExtTextOut},
    {"META_DIBSTRETCHBLT", 0x0B41, WmfDibBlt},
    {"META_STRETCHDIB", 0x0F43, WmfStretchDib},
};

// The tables sorted by id once, for a binary search.
std::vector<const RecordType*> SortedById(std::span<const RecordType> table) {
  // Lookup sorts pointers into the static tables, so it does not rely on the order they are
  // written in.
  std::vector<const RecordType*> sorted;
  for (const RecordType& r : table) sorted.push_back(&r);
  std::sort(sorted.begin(), sorted.end(), [](const RecordType* a, const RecordType* b) { return a->id < b->id; });
  return sorted;
}

const RecordType* Find(const std::vector<const RecordType*>& sorted, uint32_t id) {
  // lower_bound finds the first entry whose id is not below the one asked for, and the equality
  // test turns a miss into null.
  auto it = std::lower_bound(sorted.begin(), sorted.end(), id, [](const RecordType* r, uint32_t x) { return r->id < x; });
  return it != sorted.end() && (*it)->id == id ? *it : nullptr;
}

}  // namespace

// The spans point at static arrays and stay valid for the whole program.
std::span<const RecordType> EmfRecordTypes() { return kEmf; }
std::span<const RecordType> WmfRecordTypes() { return kWmf; }

const RecordType* FindEmfRecord(uint32_t type) {
  // The sorted index is built on the first lookup; C++ makes that local static's initialisation
  // thread-safe.
  static const std::vector<const RecordType*> sorted = SortedById(kEmf);
  return Find(sorted, type);
}

const RecordType* FindWmfRecord(uint32_t function) {
  static const std::vector<const RecordType*> sorted = SortedById(kWmf);
  return Find(sorted, function);
}

void PlayWmfRecord(Player& pl, uint32_t fn, const View& v) {
  const RecordType* r = FindWmfRecord(fn);
  // Unknown records and those with a null handler are skipped, and the handler is passed the id so
  // shared handlers can branch on it.
  if (r && r->play) r->play(pl, v, fn);
}

void PlayEmfRecord(Player& pl, uint32_t type, const View& v) {
  const RecordType* r = FindEmfRecord(type);
  // EMF records are dispatched the same way, the view covering the whole record from its type
  // field.
  if (r && r->play) r->play(pl, v, type);
}

}  // namespace pel::metafile
