/*
 * Keeps an embedded foreign object as an opaque byte string and gives it a drawable rectangle. The
 * constructors order the two corners. Draw shows a supplied snapshot, or else a dotted
 * placeholder. The record pair writes and reads the byte count followed by the raw bytes, between
 * the common part and the trailer.
 */
#include "objects/GOle.h"

#include <algorithm>

#include "format/VXStreams.h"
#include "drawing/Glaser.h"
#include "support/Errors.h"

namespace pel {

const char* OleStateName(TOleState state) {
  static const char* const kNames[] = {"Empty", "Loaded", "Running", "Open", "InPlaceActive", "UIActive"};
  const int i = static_cast<int>(state);
  // An out-of-range value, such as a cast 7, falls through to the empty string.
  return i >= 0 && i < static_cast<int>(std::size(kNames)) ? kNames[i] : "";
}

// Corner ordering turns (1, 1, 0, 0) into the rectangle (0, 0)-(1, 1).
TGOle::TGOle() : TGOle(1, 1, 0, 0) {}

TGOle::TGOle(double x1, double y1, double x2, double y2) {
  Points.push_back({std::min(x1, x2), std::min(y1, y2)});
  Points.push_back({std::max(x1, x2), std::max(y1, y2)});
  MaxPoints = MinPoints = 2;
}

void TGOle::Draw(TGLaser& surface) {
  TGObjeto::Draw(surface);
  if (Hidden || Points.size() < 2) return;
  const TGPoint a = Points[0], b = Points[1];
  if (!surface.FastDraw && !Snapshot.Empty()) {
    surface.DrawPicture(Snapshot, a.X, a.Y, b.X, b.Y);
    return;
  }
  surface.SetPen(0, 0);
  surface.SetPenStyle(kPenDotted);
  surface.SetBrushStyle(kFillNone);
  surface.Rectangle(a.X, a.Y, b.X, b.Y);
  surface.Line(a.X, a.Y, b.X, b.Y);
  surface.Line(a.X, b.Y, b.X, a.Y);
  surface.SetPenStyle(kPenSolid);
}

int TGOle::HitDistance(TGLaser&, int, int) { return 100; }

void TGOle::SaveToStream(TStream& s) {
  if (State() == TOleState::Empty) return;
  WriteRecordStart(s);
  WriteInteger(s, static_cast<int64_t>(bytes_.size()));
  s.Write(bytes_);
  WriteRecordEnd(s);
}

void TGOle::CreateFromStream(TStream& s) {
  ReadCommon(s);
  bytes_.clear();
  // A record without its object goes straight on to the trailer or the closing line;
  // reading one of those as the size would lose the trailer.
  const std::string next = PeekLine(s);
  // rfind with position 0 matches the prefix only at the start of the line, so this is a
  // starts-with test.
  const bool noObject = next.rfind("VER-", 0) == 0 || next.rfind("[/", 0) == 0;
  const int32_t n = noObject ? 0 : ReadInteger(s);
  // A size of zero, or a negative size, leaves the container empty and reads no bytes.
  if (n > 0) {
    // Compares the bytes left in the stream with the announced size: with 6 bytes left and 8
    // announced, it throws before reading.
    if (s.Size() - s.Position() < n) throw EVXException("Objeto OLE incompleto");
    bytes_.assign(static_cast<size_t>(n), '\0');
    s.Read(bytes_.data(), bytes_.size());
  }
  ReadTrailer(s, true);
}

}  // namespace pel
