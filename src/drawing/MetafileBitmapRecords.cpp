// Bitmap records of both formats: device-independent bitmaps decoded through the BMP
// reader and stretched into their destination, and the raster operations without source.
#include <QByteArray>

#include "drawing/MetafileRecords.h"

namespace pel::metafile {

// The bytes get the file header a .bmp file would have.
QImage DecodeDib(const uint8_t* info, size_t infoSize, const uint8_t* bits, size_t bitsSize) {
  // The header with its colour table and the pixel bits may lie apart in the record, so they are
  // joined into one .bmp-style buffer.
  View v(info, infoSize);
  const uint32_t headerSize = v.U32(0);
  if (headerSize < 12 || !v.Has(0, headerSize)) return {};
  // Headers under 40 bytes use the core layout: 16-bit fields, 3-byte colour entries and no
  // compression field.
  const bool core = headerSize < 40;
  const uint32_t bitCount = core ? v.U16(10) : v.U16(14);
  const uint32_t compression = core ? 0 : v.U32(16);
  if (compression == 4 || compression == 5) {  // a JPEG or PNG inside
    return QImage::fromData(QByteArray(reinterpret_cast<const char*>(bits), static_cast<qsizetype>(bitsSize)));
  }
  size_t colours = 0;
  if (bitCount <= 8) {
    const uint32_t used = core ? 0 : v.U32(32);
    // A 4-bit image that gives no used count has 16 entries; with 4-byte entries that is a 64-byte
    // table.
    colours = used ? std::min<uint32_t>(used, 256) : (1u << bitCount);
  }
  size_t tableSize = colours * (core ? 3 : 4);
  // Only after a 40-byte header, compression 3 adds 12 bytes and compression 6 adds 16.
  if (headerSize == 40 && (compression == 3 || compression == 6)) tableSize += compression == 3 ? 12 : 16;
  // The header and table may be shorter than they claim; the shortfall is zero-filled below so
  // that offBits still points at the bits.
  const size_t infoUsed = std::min<size_t>(infoSize, headerSize + tableSize);
  QByteArray file(14, '\0');
  const uint32_t offBits = static_cast<uint32_t>(14 + headerSize + tableSize);
  const uint64_t total = 14 + uint64_t(infoUsed) + bitsSize;
  if (total > 0x7FFFFFFF) return {};
  char* h = file.data();
  h[0] = 'B';
  h[1] = 'M';
  // Little-endian file size at byte 2 and pixel offset at byte 10; bytes 6..9 stay zero.
  for (int i = 0; i < 4; ++i) h[2 + i] = static_cast<char>((total >> (8 * i)) & 0xFF);
  for (int i = 0; i < 4; ++i) h[10 + i] = static_cast<char>((offBits >> (8 * i)) & 0xFF);
  file.append(reinterpret_cast<const char*>(info), static_cast<qsizetype>(infoUsed));
  if (infoUsed < headerSize + tableSize) file.append(QByteArray(static_cast<qsizetype>(headerSize + tableSize - infoUsed), '\0'));
  file.append(reinterpret_cast<const char*>(bits), static_cast<qsizetype>(bitsSize));
  return QImage::fromData(file, "BMP");
}

// Header, table and bits lie in one block from `off` to the end of the record. The table size is
// worked out as in DecodeDib, except that only compression 3 adds bytes here.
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
  // Either range outside the record, or an empty header, yields a null image, which is still
  // handed to Image.
  if (!v.Has(offBmi, cbBmi) || !v.Has(offBits, cbBits) || cbBmi == 0) return {};
  return DecodeDib(v.At(offBmi), cbBmi, v.At(offBits), cbBits);
}

// ---- EMF.

void EmfStretchDibits(Player& pl, const View& v, uint32_t) {
  const QRectF dest(v.I32(24), v.I32(28), v.I32(72), v.I32(76));
  const QRectF src(v.I32(32), v.I32(36), v.I32(40), v.I32(44));
  pl.Image(dest, SplitDib(v, v.U32(48), v.U32(52), v.U32(56), v.U32(60)), src, v.U32(68));
}

void EmfSetDibitsToDevice(Player& pl, const View& v, uint32_t) {
  const QRectF src(v.I32(32), v.I32(36), v.I32(40), v.I32(44));
  // No stretching: the destination takes the source's size, with a fixed raster operation.
  const QRectF dest(v.I32(24), v.I32(28), src.width(), src.height());
  pl.Image(dest, SplitDib(v, v.U32(48), v.U32(52), v.U32(56), v.U32(60)), src, 0x00CC0020);
}

// BitBlt (76) and StretchBlt (77); without a bitmap a pattern operation on the destination.
void EmfBitBlt(Player& pl, const View& v, uint32_t id) {
  const QRectF dest(v.I32(24), v.I32(28), v.I32(32), v.I32(36));
  const uint32_t rop = v.U32(40);
  // A bitmap header size of 0 means the record carries no bitmap.
  if (v.U32(88) == 0) {
    pl.PatBlt(dest, rop);
    return;
  }
  // Only StretchBlt reads its own source size; BitBlt copies at the destination's size.
  const QSizeF srcSize = id == 77 ? QSizeF(v.I32(100), v.I32(104)) : dest.size();
  pl.Image(dest, SplitDib(v, v.U32(84), v.U32(88), v.U32(92), v.U32(96)), QRectF(QPointF(v.I32(44), v.I32(48)), srcSize), rop);
}

// ---- WMF.

void WmfStretchDib(Player& pl, const View& v, uint32_t) {
  // WMF arguments are stored last-first, so each height and y precede their width and x. The
  // raster operation is in the first 4 bytes and the packed bitmap starts at 22.
  const QRectF dest(v.I16(20), v.I16(18), v.I16(16), v.I16(14));
  const QRectF src(v.I16(12), v.I16(10), v.I16(8), v.I16(6));
  pl.Image(dest, PackedDib(v, 22), src, v.U32(0));
}

// DIBStretchBlt (0x0B41) and DIBBitBlt (0x0940).
void WmfDibBlt(Player& pl, const View& v, uint32_t id) {
  const bool stretch = id == 0x0B41;
  const size_t bits = stretch ? 20 : 16;
  // Fewer than 40 bytes past the arguments means there is no bitmap header.
  if (!v.Has(bits, 40)) {  // no bitmap: a pattern operation on the destination
    const size_t d = stretch ? 14 : 10;
    pl.PatBlt(QRectF(v.I16(d + 6), v.I16(d + 4), v.I16(d + 2), v.I16(d)), v.U32(0));
    return;
  }
  QRectF dest, src;
  if (stretch) {
    dest = QRectF(v.I16(18), v.I16(16), v.I16(14), v.I16(12));
    src = QRectF(v.I16(10), v.I16(8), v.I16(6), v.I16(4));
  } else {
    dest = QRectF(v.I16(14), v.I16(12), v.I16(10), v.I16(8));
    // DIBBitBlt's source reuses the destination's width and height.
    src = QRectF(v.I16(6), v.I16(4), v.I16(10), v.I16(8));
  }
  pl.Image(dest, PackedDib(v, bits), src, v.U32(0));
}

void WmfPatBlt(Player& pl, const View& v, uint32_t) {
  pl.PatBlt(QRectF(v.I16(10), v.I16(8), v.I16(6), v.I16(4)), v.U32(0));
}

}  // namespace pel::metafile
