#pragma once
// The record handlers of both metafile formats, by family, and the bounded readers they
// share. The tables in MetafileRecords.cpp name every handler with its record type.
#include "drawing/MetafilePlayer.h"

namespace pel::metafile {

// ---- Readers: counts are checked against the record; what does not fit reads empty.
QPolygonF Points16(const View& v, size_t off, size_t count);
QPolygonF Points32(const View& v, size_t off, size_t count);
QRectF Box16(const View& v, size_t off);  // bottom, right, top, left
// Windows-1252 bytes (clipped to the record) as text.
QString Latin(const View& v, size_t off, size_t count);
QString FaceName(const View& v, size_t off, size_t maxBytes, bool wide);
// A DIB packed as info header, colour table and bits from `off` to the record's end.
QImage PackedDib(const View& v, size_t off);
// A DIB whose header and bits sit at offsets of the record.
QImage SplitDib(const View& v, uint32_t offBmi, uint32_t cbBmi, uint32_t offBits, uint32_t cbBits);

// ---- EMF: state and objects.
void EmfMapping(Player& pl, const View& v, uint32_t id);
void EmfAttribute(Player& pl, const View& v, uint32_t id);
void EmfSaveRestore(Player& pl, const View& v, uint32_t id);
void EmfWorldTransform(Player& pl, const View& v, uint32_t id);
void EmfSelectObject(Player& pl, const View& v, uint32_t id);
void EmfDeleteObject(Player& pl, const View& v, uint32_t id);
void EmfCreatePen(Player& pl, const View& v, uint32_t id);
void EmfExtCreatePen(Player& pl, const View& v, uint32_t id);
void EmfCreateBrush(Player& pl, const View& v, uint32_t id);
void EmfCreatePatternBrush(Player& pl, const View& v, uint32_t id);
void EmfCreateFont(Player& pl, const View& v, uint32_t id);
void EmfCreatePalette(Player& pl, const View& v, uint32_t id);
void EmfClipRect(Player& pl, const View& v, uint32_t id);

// ---- EMF: drawing.
void EmfPolyFigure(Player& pl, const View& v, uint32_t id);
void EmfPolyPolyFigure(Player& pl, const View& v, uint32_t id);
void EmfMoveLine(Player& pl, const View& v, uint32_t id);
void EmfBoxFigure(Player& pl, const View& v, uint32_t id);
void EmfArcFigure(Player& pl, const View& v, uint32_t id);
void EmfPath(Player& pl, const View& v, uint32_t id);
void EmfSetPixel(Player& pl, const View& v, uint32_t id);

// ---- EMF: text.
void EmfExtTextOut(Player& pl, const View& v, uint32_t id);

// ---- EMF: bitmaps.
void EmfStretchDibits(Player& pl, const View& v, uint32_t id);
void EmfSetDibitsToDevice(Player& pl, const View& v, uint32_t id);
void EmfBitBlt(Player& pl, const View& v, uint32_t id);

// ---- WMF: state and objects.
void WmfAttribute(Player& pl, const View& v, uint32_t id);
void WmfWindow(Player& pl, const View& v, uint32_t id);
void WmfSaveRestore(Player& pl, const View& v, uint32_t id);
void WmfSelectObject(Player& pl, const View& v, uint32_t id);
void WmfDeleteObject(Player& pl, const View& v, uint32_t id);
void WmfCreatePen(Player& pl, const View& v, uint32_t id);
void WmfCreateBrush(Player& pl, const View& v, uint32_t id);
void WmfCreateFont(Player& pl, const View& v, uint32_t id);
void WmfCreateEmptyObject(Player& pl, const View& v, uint32_t id);
void WmfEscape(Player& pl, const View& v, uint32_t id);
void WmfClipRect(Player& pl, const View& v, uint32_t id);

// ---- WMF: drawing.
void WmfMoveLine(Player& pl, const View& v, uint32_t id);
void WmfBoxFigure(Player& pl, const View& v, uint32_t id);
void WmfArcFigure(Player& pl, const View& v, uint32_t id);
void WmfPolyFigure(Player& pl, const View& v, uint32_t id);
void WmfPolyPolygon(Player& pl, const View& v, uint32_t id);
void WmfSetPixel(Player& pl, const View& v, uint32_t id);

// ---- WMF: text.
void WmfTextOut(Player& pl, const View& v, uint32_t id);
void WmfExtTextOut(Player& pl, const View& v, uint32_t id);

// ---- WMF: bitmaps.
void WmfStretchDib(Player& pl, const View& v, uint32_t id);
void WmfDibBlt(Player& pl, const View& v, uint32_t id);
void WmfPatBlt(Player& pl, const View& v, uint32_t id);

}  // namespace pel::metafile
