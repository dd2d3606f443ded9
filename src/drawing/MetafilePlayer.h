#pragma once
// The machinery behind TMetafile, shared by its header reading and its record players:
// bounded reads inside a record, the device-context state of Windows drawing, the object
// table, the painting of figures, texts and bitmaps on a QPainter, and the table of the
// record types each format knows.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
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
// Text output options.
constexpr uint32_t kEtoOpaque = 2, kEtoClipped = 4, kEtoPdy = 0x2000;
// Pen style bits: the line style in the low nibble, then end cap, join and pen type.
constexpr uint32_t kPsDash = 1, kPsDashDotDot = 4, kPsNull = 5, kPsUserStyle = 7, kPsAlternate = 8;
constexpr uint32_t kPsEndCapMask = 0x0F00, kPsEndCapSquare = 0x0100, kPsEndCapFlat = 0x0200;
constexpr uint32_t kPsJoinMask = 0xF000, kPsJoinBevel = 0x1000, kPsJoinMiter = 0x2000;
constexpr uint32_t kPsGeometric = 0x00010000;
// Bounds on what damaged files can ask for.
constexpr size_t kMaxObjects = 65536;
constexpr size_t kMaxSavedStates = 256;
constexpr size_t kMaxDashes = 64;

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
  uint32_t style = 0;  // PenStyle bits
  double width = 0;    // logical units; 0 is the thinnest line
  QColor color = Qt::black;
  // Made by ExtCreatePen: its dashes hold at any width, and a pen without the geometric
  // bit is one device pixel wide.
  bool extended = false;
  bool hollow = false;  // an extended pen whose brush is the null brush
  // User-styled dashes, dash and gap alternating: logical units for geometric pens,
  // pixels of the picture for cosmetic ones.
  std::vector<double> dashes;

  // A pen of CreatePen: style bits, width and colour only.
  static LogPen Plain(uint32_t style, double width, QColor color) {
    LogPen pen;
    pen.style = style;
    pen.width = width;
    pen.color = color;
    return pen;
  }
};
struct LogBrush {
  int style = 0;  // 0 solid, 1 none, 2 hatched, other: pattern
  QColor color = Qt::white;
  int hatch = 0;
  QImage pattern;
};
struct LogFont {
  int height = 0;  // logical units: < 0 the em height, > 0 the cell height, 0 the default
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
  double charExtra = 0;     // logical units added to every character's advance
  double miterLimit = 10;  // mitre length over line width beyond which joins are bevelled
  bool clockwise = false;
  QPointF position;
};

inline QRectF Box32(const View& v, size_t off) {  // left, top, right, bottom
  return QRectF(QPointF(v.I32(off), v.I32(off + 4)), QPointF(v.I32(off + 8), v.I32(off + 12)));
}

// A device-independent bitmap (info header with its colour table, and the bits) as an
// image; null when it cannot be read.
QImage DecodeDib(const uint8_t* info, size_t infoSize, const uint8_t* bits, size_t bitsSize);

// One text output record. Advances are logical units, one per character (with ETO_PDY a
// vertical one beside each); empty: the font's own advances plus the character extra.
struct TextRun {
  QPointF ref;
  QString text;
  std::vector<double> dx, dy;
  const QRectF* box = nullptr;  // logical; only with ETO_OPAQUE or ETO_CLIPPED
  uint32_t options = 0;
};

class Player {
 public:
  // `painter` null: nothing is drawn, only the logical bounds of what would be are kept.
  Player(QPainter* painter, bool enhanced) : p_(painter), enhanced_(enhanced) {}

  QPainter* p_;
  bool enhanced_;
  QTransform base_;
  // Device pixels per pixel of the picture at its natural size: what lengths the formats
  // give in pixels (cosmetic dashes, the one-pixel limit of styled pens) are scaled by.
  double zoom_ = 1;
  // WMF: the logical box and the target it fills when no window is set; the object count
  // of the header.
  QRectF box_, target_;
  size_t wmfHandles_ = 0;
  // EMF: reference device to target.
  QTransform frameToTarget_;
  double pxPerMmX_ = 96 / 25.4, pxPerMmY_ = 96 / 25.4;
  double defaultFontPx_ = 12;
  // Texts larger than a few times the picture are damage, not design.
  double maxFontPx_ = 4096;
  DcState dc_;
  std::vector<DcState> saved_;
  std::vector<GdiObject> objects_;
  std::vector<bool> used_;
  QPainterPath path_;
  bool inPath_ = false;
  QRectF bounds_;

  // Logical coordinates to the painter's device.
  QTransform Mapping() const;

  // ---- Objects: EMF names its slots, WMF takes the lowest free one.
  void Store(size_t index, GdiObject object);
  void StoreFirstFree(GdiObject object);
  void Select(size_t index);
  void SelectStock(uint32_t which);
  void Delete(size_t index);

  // ---- States. Restore: n < 0 that many states back; n > 0 the n-th saved state.
  void Save();
  void Restore(int n);
  void Finish();

  // ---- Painting, all in logical coordinates.
  QPen Pen() const;
  QBrush Brush() const;
  void Shape(QPainterPath path, bool fill, bool stroke);
  // A figure while a path is being recorded goes into the path instead.
  void Figure(const QPainterPath& figure, bool fill, bool stroke);
  void Polygon(const QPolygonF& points, bool closed);
  void MoveTo(QPointF at);
  void LineTo(QPointF to);
  void Rect(QRectF r, bool ellipse);
  void RoundRect(QRectF r, QSizeF corner);
  // kind 0 arc, 1 chord, 2 pie, 3 arc joined to the current position.
  void Arc(QRectF r, QPointF start, QPointF end, int kind);
  void BeginPath();
  void EndPath() { inPath_ = false; }
  void DrawPath(bool fill, bool stroke);
  void ClipRect(QRectF r, bool exclude);
  void FillRect(QRectF r, const QBrush& brush);
  // A raster operation with no source (PatBlt and friends).
  void PatBlt(QRectF r, uint32_t rop);
  void Image(QRectF dest, const QImage& image, QRectF source, uint32_t rop);
  // Each character at its advance from the reference point, after the text alignment.
  void Text(const TextRun& run);

 private:
  void Prepare(bool fill, bool stroke);
};

// ---- The record types of both formats: one table each, walked by the players and the
// tests. EMF handlers see the whole record (offsets from its type field); WMF handlers
// see the parameters after the function word. `id` is the record's type or function.
using RecordHandler = void (*)(Player& pl, const View& v, uint32_t id);
struct RecordType {
  const char* name;     // as the format's documentation names it
  uint32_t id;
  RecordHandler play;   // null: known, and nothing of it is drawn
};
std::span<const RecordType> EmfRecordTypes();
std::span<const RecordType> WmfRecordTypes();
// The entry of a type or function; null for one the player does not know.
const RecordType* FindEmfRecord(uint32_t type);
const RecordType* FindWmfRecord(uint32_t function);

// Plays one record through its table entry; unknown records are skipped.
void PlayWmfRecord(Player& pl, uint32_t fn, const View& v);
void PlayEmfRecord(Player& pl, uint32_t type, const View& v);

}  // namespace pel::metafile
