/*
 * Implements the base drawable object: a bounding box scanned from the point list, style accessors
 * that mark the object dirty, the common part and trailer of an object record, geometry edits, and
 * point lists taken from "(x,y)" text under count limits. Style setters, geometry edits and record
 * reading call SetDirty(true), which forgets CachedArea; Draw recalculates a dirty object, and
 * Recalculate clears Dirty and asks the owner to recalculate. A record is read as ReadCommon then
 * ReadTrailer, mirroring WriteCommon then WriteTrailer. The four expression strings share a side
 * record that is created by the first non-empty setter call. Free helpers format and parse point
 * texts, add up "+" sums and fade colours toward white.
 */
#include "objects/GObjeto.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "drawing/Glaser.h"
#include "format/VXStreams.h"
#include "objects/ReadLimits.h"
#include "support/Encoding.h"
#include "support/Messages.h"
#include "support/Numbers.h"

namespace pel {

namespace {

// One cm is 10000 record units, so 2.5 cm is written as 25000 and read back by dividing by this
// factor.
constexpr double kMicro = 10000.0;  // record units per cm
constexpr int32_t kRed = 255;
constexpr int32_t kYellow = 65535;

// Scales and rounds to an integer, for example 1.23456 cm gives 12345.6 and then 12346.
int64_t ToRecordUnits(double cm) { return RoundHalfEven(cm * kMicro); }


// ApplyVariables keeps the old points when any '[' or '{' is still left in the evaluated text.
bool HoldsUnresolved(std::string_view s) {
  return s.find('[') != std::string_view::npos || s.find('{') != std::string_view::npos;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Construction

TGObjeto::TGObjeto() = default;
TGObjeto::~TGObjeto() = default;

// The function-local static gives the expression getters a reference that outlives the call when
// there is no side record.
const std::string& TGObjeto::EmptyText() {
  static const std::string empty;
  return empty;
}

// The member pointer picks one of the four strings. An empty value with no side record returns
// without allocating, so exprs_ stays null. Setting a field back to "" keeps an existing record.
void TGObjeto::SetExpr(std::string Expressions::*field, std::string value) {
  if (!exprs_) {
    if (value.empty()) return;
    exprs_ = std::make_unique<Expressions>();
  }
  (*exprs_).*field = std::move(value);
}

// ---------------------------------------------------------------------------------------
// Bounding box

double TGObjeto::MaxX() {
  // An empty list gives 0. Otherwise the first point seeds a full scan; the other three extremes
  // work the same way on their own axis.
  if (Points.empty()) return 0;
  double v = Points[0].X;
  for (const TGPoint& p : Points)
    if (p.X > v) v = p.X;
  return v;
}

double TGObjeto::MinX() {
  if (Points.empty()) return 0;
  double v = Points[0].X;
  for (const TGPoint& p : Points)
    if (p.X < v) v = p.X;
  return v;
}

double TGObjeto::MaxY() {
  if (Points.empty()) return 0;
  double v = Points[0].Y;
  for (const TGPoint& p : Points)
    if (p.Y > v) v = p.Y;
  return v;
}

double TGObjeto::MinY() {
  if (Points.empty()) return 0;
  double v = Points[0].Y;
  for (const TGPoint& p : Points)
    if (p.Y < v) v = p.Y;
  return v;
}

// Each call rescans the points twice. Area caches the product instead.
double TGObjeto::Width() { return MaxX() - MinX(); }
double TGObjeto::Height() { return MaxY() - MinY(); }

// ---------------------------------------------------------------------------------------
// Style

int32_t TGObjeto::GetColor() { return Pen.Color; }

void TGObjeto::SetColor(int32_t color) {
  // An unchanged colour returns without dirtying, so copying an identical style forces no
  // recalculation.
  if (Pen.Color == color) return;
  Pen.Color = color;
  SetDirty(true);
}

int32_t TGObjeto::GetFillColor() { return Brush.Color; }

void TGObjeto::SetFillColor(int32_t color) {
  // The colour is ignored unless the brush is solid, which is why CopyStyle sets the fill before
  // the fill colour.
  if (Brush.Style != kFillSolid || Brush.Color == color) return;
  Brush.Color = color;
  SetDirty(true);
}

bool TGObjeto::IsFilled() { return Brush.Style == kFillSolid; }

void TGObjeto::SetFilled(bool on) {
  // A text's brush is its background: turning it on through the generic style setter
  // would paint boxes behind texts that were never meant to have them.
  if (on && IsTexto()) return;
  // This marks the object dirty even when the style was already the same.
  Brush.Style = on ? kFillSolid : kFillNone;
  SetDirty(true);
}

int32_t TGObjeto::GetPenWidth() {
  // Texts and bitmaps report width 1 whatever Pen.Width holds; SetPenWidth still stores the value
  // given.
  if (IsTexto() || IsBitmap()) return 1;
  return Pen.Width;
}

void TGObjeto::SetPenWidth(int32_t width) {
  if (Pen.Width == width) return;
  Pen.Width = width;
  SetDirty(true);
}

// The base has no font: the getters give "" and 0 and the setters ignore their argument, so
// CopyStyle's font steps do nothing on such objects.
std::string TGObjeto::GetFontName() { return {}; }
void TGObjeto::SetFontName(const std::string&) {}
int32_t TGObjeto::GetFontSize() { return 0; }
void TGObjeto::SetFontSize(int32_t) {}

void TGObjeto::SetOwner(ObjectOwner* owner) { Owner = owner; }

const ProgramContext& TGObjeto::Services() const {
  // Without an owner this returns ProgramContext::Empty(), so callers need no null check.
  return Owner ? Owner->Context() : ProgramContext::Empty();
}

// ---------------------------------------------------------------------------------------
// Drawing

void TGObjeto::Draw(TGLaser&) {
  // The base draws nothing; derived classes call this first so that they draw from recalculated
  // geometry.
  if (Dirty) Recalculate();
}

// The viewer never selects or edits objects; these exist for the editor's sake.
void TGObjeto::DrawHandles(TGLaser&) {}
void TGObjeto::DrawSelection(TGLaser&) {}
// 100 is the largest distance the header allows, so the base object is never close to a click.
int TGObjeto::HitDistance(TGLaser&, int, int) { return 100; }

TGObjeto* TGObjeto::Resolve(int) { return this; }

void TGObjeto::DrawMarks(TGLaser& surface) {
  if (NoPrint) {
    // The cross runs along both diagonals of the bounding box. The pen goes back to solid
    // afterwards so that later drawing is not dotted.
    const double x0 = MinX(), y0 = MinY(), x1 = MaxX(), y1 = MaxY();
    surface.SetPen(kRed, 0.1);
    surface.SetPenStyle(kPenDotted);
    surface.Line(x0, y0, x1, y1);
    surface.Line(x1, y0, x0, y1);
    surface.SetPenStyle(kPenSolid);
  }
  if (MarkCorners) {
    // Every min/max pair gives the four corners. Each handle is a 5 by 5 pixel square around the
    // corner's pixel, so its size does not change with zoom.
    const double xs[2] = {MinX(), MaxX()};
    const double ys[2] = {MinY(), MaxY()};
    surface.SetPen(kRed, 0);
    surface.SetPenStyle(kPenSolid);
    surface.SetBrush(kFillSolid, kYellow);
    for (double x : xs) {
      for (double y : ys) {
        const int px = surface.PixelX(x), py = surface.PixelY(y);
        surface.RectanglePx(px - 2, py - 2, px + 2, py + 2);
      }
    }
  }
}

// ---------------------------------------------------------------------------------------
// Records

void TGObjeto::SaveToStream(TStream& s) {
  // The base record is "[UNKNOW]", the common part, then a trailer closing with "[/UNKNOW]".
  WriteLine(s, "[UNKNOW]");
  WriteCommon(s);
  WriteTrailer(s, "UNKNOW");
}

void TGObjeto::CreateFromStream(TStream& s) {
  ReadCommon(s);
  // With toEnd set, whatever the class added before its closing line is skipped as well.
  ReadTrailer(s, true);
}

void TGObjeto::WriteCommon(TStream& s) {
  WriteLine(s, "POINTS");
  // The count comes first, then X and Y of each point on their own lines in record units.
  WriteInteger(s, static_cast<int64_t>(Points.size()));
  for (const TGPoint& p : Points) {
    WriteInteger(s, ToRecordUnits(p.X));
    WriteInteger(s, ToRecordUnits(p.Y));
  }
  WriteLine(s, "PEN");
  WriteInteger(s, Pen.Width);
  WriteInteger(s, Pen.Color);
  WriteLine(s, "BRUSH");
  WriteInteger(s, Brush.Color);
  WriteInteger(s, Brush.Style);
  // The block stands or falls with the points expression: the others are never written
  // on their own.
  if (!PointsExpr().empty()) {
    // The four lines follow a fixed order (points, width, colour, fill), and ReadCommon reads them
    // back in that same order.
    WriteLine(s, "EXPR4");
    WriteLine(s, PointsExpr());
    WriteLine(s, WidthExpr());
    WriteLine(s, ColorExpr());
    WriteLine(s, FillExpr());
  }
}

void TGObjeto::ReadCommon(TStream& s) {
  // The object is dirtied first, so derived data is recomputed even if the record is short.
  SetDirty(true);
  // A leading tag line is skipped, but a closing "[/" line is not consumed.
  if (NextLineStartsWith(s, "[") && !NextLineStartsWith(s, "[/")) SkipLine(s);
  ClearPoints();
  // Two sections are read in either order. A "PEN" line starts the pen and brush fields; any other
  // line is taken as the POINTS header.
  for (int section = 0; section < 2; ++section) {
    const bool pen = NextLineIs(s, "PEN");
    SkipLine(s);  // "PEN" or "POINTS"
    if (pen) {
      Pen.Width = ReadInteger(s);
      Pen.Color = ReadInteger(s);
      SkipLine(s);  // "BRUSH"
      Brush.Color = ReadInteger(s);
      Brush.Style = ReadInteger(s);
    } else {
      // Clearing again lets a second POINTS section replace the first instead of appending to it.
      ClearPoints();
      const int32_t n = ReadInteger(s);
      // A damaged count must neither allocate without bound nor spin past the end of the
      // data: every point takes two lines, so the bytes left bound the real count.
      const int64_t room = DocumentReadLimits::PointRoom();
      if (n > 0) {
        const int64_t left = s.Size() - s.Position();
        // For example, a count of 1,000,000 with 400 bytes left reserves at most 101 points.
        Points.reserve(static_cast<size_t>(std::min<int64_t>({n, left / 4 + 1, room})));
      }
      // Points past the document's bounds are read over, not stored.
      int64_t skipped = 0;
      // The loop also stops at the end of the stream, so a count that is too high just reads what
      // is there.
      for (int32_t i = 0; i < n && !AtEndOfStream(s); ++i) {
        // Past the room limit both lines are still consumed, which keeps the stream aligned for
        // the next section.
        if (static_cast<int64_t>(Points.size()) >= room) {
          ReadLine(s);
          ReadLine(s);
          ++skipped;
          continue;
        }
        // Integers are converted back to cm, so 25000 becomes 2.5.
        const double x = ReadInteger(s) / kMicro;
        const double y = ReadInteger(s) / kMicro;
        Points.push_back({x, y});
      }
      DocumentReadLimits::CountPoints(static_cast<int64_t>(Points.size()), skipped);
    }
  }
  // The block is optional. Its four lines go through the setters, so a block of empty strings
  // creates no side record.
  if (NextLineIs(s, "EXPR4")) {
    SkipLine(s);
    SetPointsExpr(ReadLine(s));
    SetWidthExpr(ReadLine(s));
    SetColorExpr(ReadLine(s));
    SetFillExpr(ReadLine(s));
  }
}

void TGObjeto::WriteTrailer(TStream& s, std::string_view name) {
  // The writer always emits version 2, the highest that ReadTrailer understands.
  WriteLine(s, "VER-2");
  WriteBool(s, NoPrint);
  WriteInteger(s, Layer);
  WriteBool(s, MarkCorners);
  if (!name.empty()) {
    std::string closing = "[/";
    closing += name;
    closing += ']';
    WriteLine(s, closing);
  }
}

void TGObjeto::ReadTrailer(TStream& s, bool toEnd) {
  int64_t version = 0;
  if (NextLineStartsWith(s, "VER-")) {
    const std::string next = ReadLine(s);
    // Up to 10 characters after "VER-" are trimmed and parsed strictly. "VER-2" gives 2; anything
    // unparsable leaves 0, and then no trailer fields are read.
    if (const auto v = ParseStrictInteger(TrimBlanks(std::string_view(next).substr(4, 10)))) version = *v;
  }
  // Version 1 adds NoPrint and Layer, and version 2 adds MarkCorners. Fields missing from older
  // records keep their current values.
  if (version >= 1) {
    NoPrint = ReadBool(s);
    Layer = ReadInteger(s);
  }
  if (version >= 2) MarkCorners = ReadBool(s);
  if (toEnd) SkipToLine(s, "[/");
}

void TGObjeto::WriteRecordStart(TStream& s) {
  // A derived class writes its own fields between WriteRecordStart and WriteRecordEnd, which emits
  // the trailer and the closing line for the same tag.
  WriteLine(s, ObjectTagLine(Tag()));
  WriteCommon(s);
}

void TGObjeto::WriteRecordEnd(TStream& s) { WriteTrailer(s, ObjectTagName(Tag())); }

// ---------------------------------------------------------------------------------------
// Geometry

void TGObjeto::Recalculate() {
  // The base has no derived geometry of its own, so it only clears the flag and passes the request
  // to the owner.
  SetDirty(false);
  MarkOwnerForRecalc();
}

void TGObjeto::MarkOwnerForRecalc() {
  if (Owner) Owner->RequestRecalculation();
}

void TGObjeto::Move(double dx, double dy) {
  for (TGPoint& p : Points) {
    p.X += dx;
    p.Y += dy;
  }
  SetDirty(true);
}

void TGObjeto::Transform(double cx, double cy, double angle, double sx, double sy) {
  // Each offset from the centre is scaled, then rotated. For example, (2,1) about (1,1) with angle
  // π/2 and scale 1 gives dx=1, dy=0, so the point goes to (1,2).
  const double c = std::cos(angle), sn = std::sin(angle);
  for (TGPoint& p : Points) {
    const double dx = (p.X - cx) * sx;
    const double dy = (p.Y - cy) * sy;
    p.X = cx + dx * c - dy * sn;
    p.Y = cy + dx * sn + dy * c;
  }
  SetDirty(true);
}

// Null tells ReplaceConverted to keep the object as it is.
std::unique_ptr<TGObjeto> TGObjeto::Converted() { return nullptr; }

void TGObjeto::EditProperties() {}

bool TGObjeto::ApplyVariables(const std::vector<std::string>& names,
                              const std::vector<std::string>& values, bool useTemplate, bool) {
  // Without the template flag, or without a points expression, nothing is evaluated.
  if (!useTemplate || PointsExpr().empty()) return false;
  // The template is evaluated on an uppercased copy, with case ignored, so the stored expression
  // itself is never rewritten.
  std::string text = UpperAscii(PointsExpr());
  // Coordinates are looked up whatever the case of the names, whatever the caller asked.
  Services().EvaluateTemplate(text, names, values, true, BlockNumbers::Point);
  if (HoldsUnresolved(text) || text.empty()) return false;
  // kKeepExpression keeps the template in place, so a later call can evaluate it again.
  SetPointsFromText(text, kKeepExpression);
  SetDirty(true);
  // A change of points is not reported; the result only concerns texts, which the base has none
  // of.
  return false;
}

bool TGObjeto::StripPlaceholders() { return false; }

void TGObjeto::SortPointsByX() {
  // The sort is stable, so points with equal X keep their relative order.
  std::stable_sort(Points.begin(), Points.end(),
                   [](const TGPoint& a, const TGPoint& b) { return a.X < b.X; });
}

void TGObjeto::SortPointsByY() {
  std::stable_sort(Points.begin(), Points.end(),
                   [](const TGPoint& a, const TGPoint& b) { return a.Y < b.Y; });
}

void TGObjeto::SnapToGrid(double stepX, double stepY) {
  // Steps are given in mm and the grid in cm: stepX=5 gives 0.5, and X=1.26 becomes 2.52, rounds
  // to 3, and ends as 1.5. An axis with a step of 0 or less is left untouched.
  const double gx = stepX / 10, gy = stepY / 10;
  for (TGPoint& p : Points) {
    if (stepX > 0) p.X = static_cast<double>(RoundHalfEven(p.X / gx)) * gx;
    if (stepY > 0) p.Y = static_cast<double>(RoundHalfEven(p.Y / gy)) * gy;
  }
  SetDirty(true);
}

void TGObjeto::Fade(bool on) {
  // Fade(false) does nothing; there is no way back to the earlier colours. The fill changes only
  // while the brush is solid.
  if (!on) return;
  SetColor(FadeColor(GetColor(), 85));
  SetFillColor(FadeColor(GetFillColor(), 50));
}

// ---------------------------------------------------------------------------------------
// Non-virtual operations

void TGObjeto::SetDirty(bool value) {
  // Only the change to dirty resets CachedArea; clearing Dirty keeps the cached value.
  if (Dirty == value) return;
  Dirty = value;
  if (value) CachedArea = -1;
}

TGPoint* TGObjeto::Point(int i) {
  if (Points.empty()) return nullptr;
  // Out-of-range indices, negative ones included, clamp to the last point.
  if (i < 0 || static_cast<size_t>(i) >= Points.size()) return &Points.back();
  return &Points[static_cast<size_t>(i)];
}

// The const overload reuses the non-const lookup, which does not modify the list.
const TGPoint* TGObjeto::Point(int i) const { return const_cast<TGObjeto*>(this)->Point(i); }

TGPoint* TGObjeto::LastPoint() { return Points.empty() ? nullptr : &Points.back(); }

void TGObjeto::ClearPoints() { Points.clear(); }

double TGObjeto::Area() {
  // -1 marks "not computed"; a computed area of 0 is still a valid cached value.
  if (CachedArea < 0) CachedArea = Width() * Height();
  return CachedArea;
}

bool TGObjeto::HasExpressions() const {
  return !PointsExpr().empty() || !WidthExpr().empty() || !ColorExpr().empty() || !FillExpr().empty();
}

void TGObjeto::SetPointsFromText(const std::string& text, std::string_view newExpr) {
  // n stays -1 when no limit applies. The text is then not parsed for counting, and any count is
  // accepted.
  int n = -1;
  bool haveTarget = false;
  TGPoint target;
  if (MaxPoints > 0 || MinPoints > 0 || MovesAsWhole) {
    TGPointList parsed;
    ParsePoints(text, parsed);
    // The cap at INT_MAX-1 keeps the increment below from overflowing.
    n = static_cast<int>(std::min<size_t>(parsed.size(), std::numeric_limits<int>::max() - 1));
    // The repeated point counts toward the limits. With MaxPoints 4, three pairs give n=4 and are
    // accepted, while four pairs give 5 and are rejected.
    if (RepeatFirstPoint) ++n;
    if (MovesAsWhole && !parsed.empty()) {
      target = parsed[0];
      haveTarget = true;
    }
  }

  bool accepted;
  // An object that moves as a whole accepts exactly one point.
  if (n == -1) accepted = true;
  else if (MovesAsWhole) accepted = n == 1;
  else accepted = (MaxPoints == 0 || n <= MaxPoints) && (MinPoints == 0 || n >= MinPoints);

  if (!accepted) {
    const std::string count = std::to_string(n);
    std::string message = "Introdujo " + NoTr(count) + " puntos, pero este tipo de objetos ";
    if (MovesAsWhole) message += "admiten solo uno.";
    else if (MaxPoints > 0 && n > MaxPoints)
      message += "admiten un máximo de " + NoTr(std::to_string(MaxPoints)) + ".";
    else message += "necesitan un mínimo de " + NoTr(std::to_string(MinPoints)) + ".";
    // On rejection, the message is shown and the method returns before touching the points, the
    // expression or Dirty.
    ShowMessage(message);
    return;
  }

  if (MovesAsWhole) {
    // An object with no points yet has nothing to move; there is no first point to take
    // the difference from.
    const TGPoint* first = Point(0);
    if (haveTarget && first) {
      // For example, first point (1,1) and target (3,2) give Move(2,1). A zero offset skips the
      // move.
      const double dx = target.X - first->X, dy = target.Y - first->Y;
      if (dx != 0 || dy != 0) Move(dx, dy);
    }
  } else {
    // ParsePoints clears the list and refills it. When RepeatFirstPoint is set, a copy of the
    // first point is then appended at the end.
    ParsePoints(text, Points);
    if (RepeatFirstPoint && !Points.empty()) Points.push_back(Points.front());
  }
  if (newExpr != kKeepExpression) {
    // The owner is asked to recalculate unless the expression was empty and stays empty. Going
    // from "(1,2)" to "" still asks.
    if (!(PointsExpr().empty() && newExpr.empty())) MarkOwnerForRecalc();
    SetPointsExpr(std::string(newExpr));
  }
  SetDirty(true);
}

// ---------------------------------------------------------------------------------------
// Free functions

void CopyStyle(TGObjeto& source, TGObjeto& target) {
  // The order matters: SetFilled must come before SetFillColor, because the fill colour is only
  // taken while the fill is solid.
  target.SetColor(source.GetColor());
  target.SetPenWidth(source.GetPenWidth());
  target.SetFilled(source.IsFilled());
  target.SetFillColor(source.GetFillColor());
  target.SetFontName(source.GetFontName());
  target.SetFontSize(source.GetFontSize());
  target.Selected = source.Selected;
  if (source.IsTextFamily() && target.IsTextFamily()) target.CopyBoldFrom(source);
}

void ReplaceConverted(TGObjectList& list) {
  for (auto& object : list) {
    if (!object) continue;
    std::unique_ptr<TGObjeto> converted = object->Converted();
    // Assigning the converted object destroys the old one; null entries were skipped above.
    if (converted && converted.get() != object.get()) object = std::move(converted);
  }
}

bool ApplyVariablesToList(TGObjectList& list, const std::vector<std::string>& names,
                          const std::vector<std::string>& values, bool useTemplate, bool ignoreCase) {
  bool changed = false;
  // Every object is visited even after one has reported a change.
  for (auto& object : list)
    if (object && object->ApplyVariables(names, values, useTemplate, ignoreCase)) changed = true;
  return changed;
}

bool StripPlaceholdersInList(TGObjectList& list) {
  bool changed = false;
  for (auto& object : list)
    if (object && object->StripPlaceholders()) changed = true;
  return changed;
}

std::string FormatPoints(const TGPointList& points, int decimals, bool skipLast, bool firstOnly) {
  size_t count = points.size();
  // firstOnly takes precedence over skipLast.
  if (firstOnly) count = std::min<size_t>(count, 1);
  else if (skipLast && count > 0) --count;
  // decimals is clamped to 0..15. With 2 decimals, 3.14159 scales to 314.159, rounds to 314 and
  // gives 3.14.
  const int d = std::clamp(decimals, 0, 15);
  const double scale = std::pow(10.0, d);
  auto rounded = [&](double v) {
    const double r = static_cast<double>(RoundHalfEven(v * scale)) / scale;
    // Values too large to scale keep their own digits.
    return std::isfinite(r) && std::fabs(v * scale) < 9e18 ? r : v;
  };
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    out += '(';
    out += FloatToText(rounded(points[i].X));
    out += ',';
    out += FloatToText(rounded(points[i].Y));
    out += ") ";
  }
  return out;
}

void ParsePoints(std::string_view text, TGPointList& points) {
  points.clear();
  size_t offset = 0;
  for (;;) {
    // Each ")" ends one pair. The x text runs from just after "(" to the first comma, and the y
    // text from that comma to the ")". A pair without its own comma before ")" gets y=0.
    const std::string_view rest = text.substr(offset);
    const size_t close = rest.find(')');
    if (close == std::string_view::npos) break;
    const size_t open = rest.find('(');
    const size_t comma = rest.find(',');
    // Without a "(", the x text starts at the beginning of the remaining text.
    const size_t xStart = open == std::string_view::npos ? 0 : open + 1;
    double x = 0, y = 0;
    if (comma != std::string_view::npos && comma >= xStart)
      x = ParseNumber(rest.substr(xStart, comma - xStart));
    if (comma != std::string_view::npos && comma < close)
      y = ParseNumber(rest.substr(comma + 1, close - comma - 1));
    points.push_back({x, y});
    offset += close + 1;
  }
}

double ParseNumber(std::string_view text) {
  std::string t(text);
  auto isNumberChar = [](char c) { return (c >= '0' && c <= '9') || c == '.'; };
  // Each pass replaces one "a+b" by its sum until no "+" is left: "1.5+2" becomes 3.5, and "1+2+3"
  // becomes "3+3", then 6.
  for (size_t plus = t.find('+'); plus != std::string::npos; plus = t.find('+')) {
    // The operands are the runs of digits and points that touch the "+" (blanks between
    // them allowed); a "-" right before an operand is its sign when nothing numeric
    // stands before it, so "-1+2" is 1 but the "-" of "3-1" is left alone.
    size_t leftEnd = plus;
    while (leftEnd > 0 && t[leftEnd - 1] == ' ') --leftEnd;
    size_t leftStart = leftEnd;
    while (leftStart > 0 && isNumberChar(t[leftStart - 1])) --leftStart;
    if (leftStart > 0 && t[leftStart - 1] == '-' && leftStart < leftEnd &&
        (leftStart == 1 || !isNumberChar(t[leftStart - 2])))
      --leftStart;
    size_t rightStart = plus + 1;
    while (rightStart < t.size() && t[rightStart] == ' ') ++rightStart;
    size_t rightEnd = rightStart;
    if (rightEnd < t.size() && t[rightEnd] == '-') ++rightEnd;
    while (rightEnd < t.size() && isNumberChar(t[rightEnd])) ++rightEnd;

    double a = 0, b = 0;
    if (!ParseDecimal(std::string_view(t).substr(leftStart, leftEnd - leftStart), '.', a)) a = 0;
    if (!ParseDecimal(std::string_view(t).substr(rightStart, rightEnd - rightStart), '.', b)) b = 0;
    t.replace(leftStart, rightEnd - leftStart, FloatToText(a + b));
  }
  double v = 0;
  // Text that does not convert, or a result that is not finite, gives 0.
  if (!ParseDecimal(t, '.', v) || !std::isfinite(v)) return 0;
  return v;
}

int32_t ResolveSystemColor(int32_t color) {
  const uint32_t u = static_cast<uint32_t>(color);
  // Anything that is not a system colour keeps only its low three bytes, which clears the high
  // byte.
  if ((u & 0xFF000000u) != 0x80000000u) return static_cast<int32_t>(u & 0x00FFFFFFu);
  // The Windows default scheme, by system colour index (0x00BBGGRR).
  static constexpr uint32_t kSystem[] = {
      0xC8D0D4, 0xA56E3A, 0x6A240A, 0x808080, 0xC8D0D4, 0xFFFFFF, 0x000000, 0x000000,
      0x000000, 0xFFFFFF, 0xC8D0D4, 0xC8D0D4, 0x808080, 0x6A240A, 0xFFFFFF, 0xC8D0D4,
      0x808080, 0x808080, 0x000000, 0xC8D0D4, 0xFFFFFF, 0x404040, 0xC8D0D4, 0x000000,
      0xE1FFFF, 0xB5B5B5, 0x800000, 0xF0CAA6, 0xC0C0C0, 0xD77800, 0xC8D0D4};
  const uint32_t index = u & 0xFFu;
  // The index is the low byte. An index past the end of the table gives 0.
  return index < std::size(kSystem) ? static_cast<int32_t>(kSystem[index]) : 0;
}

int32_t FadeColor(int32_t color, double percent) {
  const int32_t rgb = ResolveSystemColor(color);
  int32_t out = 0;
  // Each of the three channels at shifts 0, 8 and 16 is faded on its own. For example, channel 100
  // at 50 % gives 100+77.5=177.5, which rounds to 178; the high byte of the result stays 0.
  for (int shift = 0; shift <= 16; shift += 8) {
    const int c = (rgb >> shift) & 0xFF;
    const int64_t v = std::min<int64_t>(255, RoundHalfEven(c + percent * (255 - c) / 100));
    out |= static_cast<int32_t>(std::max<int64_t>(0, v)) << shift;
  }
  return out;
}

}  // namespace pel
