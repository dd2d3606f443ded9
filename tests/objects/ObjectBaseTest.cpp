// The object base: points, limits, style setters, geometry operations and the helpers on
// point lists and object lists.
#include <gtest/gtest.h>

#include <cmath>

#include "common/TestSupport.h"
#include "objects/GPrimitives.h"
#include "objects/ObjectTestSupport.h"

namespace pel::test {
namespace {

// Stands in for the text classes where base behaviour depends on the class family.
class FakeText : public TGObjeto {
 public:
  // Only the two family queries are overridden, so every other call runs the base code down its
  // text branch.
  bool IsTexto() const override { return true; }
  bool IsTextFamily() const override { return true; }
};

TEST(ObjectBase, NewObjectState) {
  TGObjeto o;
  EXPECT_TRUE(o.Points.empty());
  EXPECT_TRUE(o.Dirty);
  // CachedArea of -1 means the area has not been computed, and a dirty object recomputes it on the
  // next Area call.
  EXPECT_EQ(o.CachedArea, -1);
  EXPECT_EQ(o.Owner, nullptr);
  EXPECT_EQ(o.Pen.Color, 0);
  EXPECT_EQ(o.Pen.Width, 1);
  EXPECT_EQ(o.Brush.Style, kFillNone);
  EXPECT_FALSE(o.HasExpressions());
  // Without points the bounding box is 0 in every direction.
  EXPECT_EQ(o.MaxX(), 0);
  EXPECT_EQ(o.MinX(), 0);
  EXPECT_EQ(o.MaxY(), 0);
  EXPECT_EQ(o.MinY(), 0);
  EXPECT_EQ(o.Width(), 0);
  EXPECT_EQ(o.Height(), 0);
  // With no points, Point returns null for any index, negative ones included.
  EXPECT_EQ(o.Point(0), nullptr);
  EXPECT_EQ(o.Point(-1), nullptr);
  EXPECT_EQ(o.LastPoint(), nullptr);
}

TEST(ObjectBase, PointOutsideTheListIsTheLastPoint) {
  TGLinea line(1, 2, 3, 4);
  EXPECT_EQ(line.Point(0)->X, 1);
  EXPECT_EQ(line.Point(1)->X, 3);
  // Indexes below zero or past the end give the last point, not null: (3, 4) here.
  EXPECT_EQ(line.Point(-1)->X, 3);
  EXPECT_EQ(line.Point(2)->X, 3);
  EXPECT_EQ(line.Point(3)->Y, 4);
}

TEST(ObjectBase, BoundsAndCachedArea) {
  TGPoligono p;
  p.Points = {{3, 1}, {-1, 5}, {2, -2}};
  EXPECT_EQ(p.MinX(), -1);
  EXPECT_EQ(p.MaxX(), 3);
  EXPECT_EQ(p.MinY(), -2);
  EXPECT_EQ(p.MaxY(), 5);
  // Area is the bounding-box area, not the polygon's own area. Width 3 - (-1) = 4 times height 5 -
  // (-2) = 7 gives 28.
  EXPECT_EQ(p.Area(), 28);
  p.SetDirty(false);
  p.Points[0].X = 10;
  EXPECT_EQ(p.Area(), 28);  // cached until the object becomes dirty
  p.SetDirty(true);
  EXPECT_EQ(p.CachedArea, -1);
  // After X becomes 10, the box is 11 wide and 7 high, so 77 is computed only once Dirty clears
  // the cache.
  EXPECT_EQ(p.Area(), 77);
}

TEST(ObjectBase, FillColourOnlyChangesASolidFill) {
  TGRectangulo r(0, 0, 1, 1);
  // While the fill style is none, SetFillColor does nothing, so the colour stays 0.
  r.SetFillColor(255);
  EXPECT_EQ(r.GetFillColor(), 0);
  EXPECT_FALSE(r.IsFilled());
  r.SetFilled(true);
  r.SetFillColor(255);
  EXPECT_EQ(r.GetFillColor(), 255);
  EXPECT_TRUE(r.IsFilled());
  r.SetFilled(false);
  EXPECT_EQ(r.Brush.Style, kFillNone);

  FakeText t;
  t.SetFilled(true);
  // For the text family, SetFilled has no effect, and the pen width always reports 1 whatever
  // Pen.Width holds.
  EXPECT_FALSE(t.IsFilled());
  t.Pen.Width = 9;
  EXPECT_EQ(t.GetPenWidth(), 1);
}

TEST(ObjectBase, SettersMarkDirtyOnlyOnChange) {
  TGPunto p(1, 1);
  p.SetDirty(false);
  // These values equal the defaults, so the calls change nothing and Dirty stays clear.
  p.SetColor(0);
  p.SetPenWidth(1);
  EXPECT_FALSE(p.Dirty);
  p.SetColor(5);
  EXPECT_TRUE(p.Dirty);
  p.SetDirty(false);
  p.SetPenWidth(4);
  EXPECT_TRUE(p.Dirty);
}

TEST(ObjectBase, FadeMovesColoursTowardsWhite) {
  TGRectangulo black(0, 0, 1, 1);
  black.SetFilled(true);
  black.Fade(true);
  // Fading black gives 217 in each pen channel but 128 in each fill channel, so pen and fill move
  // by different amounts.
  EXPECT_EQ(black.GetColor(), 217 + 217 * 256 + 217 * 65536);
  EXPECT_EQ(black.GetFillColor(), 128 + 128 * 256 + 128 * 65536);

  TGRectangulo white(0, 0, 1, 1);
  white.SetFilled(true);
  white.SetColor(0xFFFFFF);
  white.SetFillColor(0xFFFFFF);
  white.Fade(true);
  EXPECT_EQ(white.GetColor(), 0xFFFFFF);
  EXPECT_EQ(white.GetFillColor(), 0xFFFFFF);

  TGRectangulo red(0, 0, 1, 1);
  red.SetColor(255);
  // Fade(false) leaves the colours as they are.
  red.Fade(false);
  EXPECT_EQ(red.GetColor(), 255);
  red.Fade(true);
  // A channel already at 255 stays there, and the zero channels of red rise to 217.
  EXPECT_EQ(red.GetColor(), 255 + 217 * 256 + 217 * 65536);
  EXPECT_EQ(red.GetFillColor(), 0);  // fill style none: the fill colour stays
}

TEST(ObjectBase, MoveTransformAndSnap) {
  TGPolilinea p;
  p.Points = {{1, 1}, {3, 1}};
  p.SetDirty(false);
  // Every point shifts by (1, -1): (3, 1) becomes (4, 0), and the object is marked dirty.
  p.Move(1, -1);
  EXPECT_TRUE(p.Dirty);
  EXPECT_EQ(p.Points[1].X, 4);
  EXPECT_EQ(p.Points[1].Y, 0);

  // Scale by 2 about (2, 0), then a quarter turn: clockwise on the page (y down).
  p.Transform(2, 0, M_PI / 2, 2, 2);
  // Worked through: (4, 0) scales about (2, 0) to (6, 0), which is 4 to the right of the centre. A
  // quarter turn puts it 4 below the centre, at (2, 4). The point (2, 0) is the centre itself and
  // does not move.
  EXPECT_NEAR(p.Points[1].X, 2, 1e-12);
  EXPECT_NEAR(p.Points[1].Y, 4, 1e-12);
  EXPECT_NEAR(p.Points[0].X, 2, 1e-12);
  EXPECT_NEAR(p.Points[0].Y, 0, 1e-12);

  TGPolilinea q;
  q.Points = {{1.26, 0.74}, {2.24, 3.3}};
  q.SnapToGrid(5, 0);  // 0.5 cm on x, y untouched
  // Each value goes to the nearest multiple of 0.5: 1.26 / 0.5 = 2.52 rounds to 3, giving 1.5, and
  // 2.24 / 0.5 = 4.48 rounds to 4, giving 2.0.
  EXPECT_DOUBLE_EQ(q.Points[0].X, 1.5);
  EXPECT_DOUBLE_EQ(q.Points[1].X, 2.0);
  EXPECT_DOUBLE_EQ(q.Points[0].Y, 0.74);
}

TEST(ObjectBase, PointSortsAreStable) {
  TGPolilinea p;
  p.Points = {{2, 1}, {1, 2}, {2, 0}, {1, 3}};
  // The sort is stable: among equal X values the input order is kept, (1,2) before (1,3) and (2,1)
  // before (2,0).
  p.SortPointsByX();
  EXPECT_EQ(p.Points[0].Y, 2);
  EXPECT_EQ(p.Points[1].Y, 3);
  EXPECT_EQ(p.Points[2].Y, 1);
  EXPECT_EQ(p.Points[3].Y, 0);
  p.SortPointsByY();
  EXPECT_EQ(p.Points[0].Y, 0);
  EXPECT_EQ(p.Points[3].Y, 3);
}

TEST(ObjectBase, ParseNumberAddsUpSums) {
  struct Case {
    const char* text;
    double value;
  };
  // Only "+" joins terms, and each term may carry a sign or exponent. Spaces are ignored. "3-1+2"
  // and "1,5" give 0, as does any other text that is not a sum of numbers.
  const Case cases[] = {{"1.5+2", 3.5},  {"1+2", 3},       {"2.5", 2.5},   {"abc", 0},
                        {"", 0},         {"1+2+3.25", 6.25}, {"-1+2", 1},  {"+5", 5},
                        {"1 + 2", 3},    {"1,5", 0},       {" 7 ", 7},     {"1E+2", 100},
                        {"3-1+2", 0},    {"1+-2", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(ParseNumber(c.text), c.value);
  }
}

TEST(ObjectBase, ParseAndFormatPoints) {
  TGPointList pts = {{9, 9}};
  // The list is replaced rather than appended to, so (9,9) disappears. Parsing stops at the first
  // text that is not a point.
  ParsePoints("(1,2) (3.5,4) resto", pts);
  ASSERT_EQ(pts.size(), 2u);
  EXPECT_EQ(pts[1].X, 3.5);
  EXPECT_EQ(pts[1].Y, 4);

  // Coordinates are read as sums, so "1+1" gives 2. An unreadable coordinate becomes 0, but the
  // point is still kept.
  ParsePoints("(1+1, 2) (x,y)", pts);
  ASSERT_EQ(pts.size(), 2u);
  EXPECT_EQ(pts[0].X, 2);
  EXPECT_EQ(pts[1].X, 0);

  ParsePoints("sin puntos", pts);
  EXPECT_TRUE(pts.empty());

  const TGPointList three = {{1.2346, 2}, {0.5, -3.25}, {10, 20}};
  // Each point is followed by a space, and trailing zeros are dropped, so 10 prints as "10" and 2
  // as "2".
  EXPECT_EQ(FormatPoints(three, 2, false, false), "(1.23,2) (0.5,-3.25) (10,20) ");
  // With the third argument true, only the first two points are written.
  EXPECT_EQ(FormatPoints(three, 1, true, false), "(1.2,2) (0.5,-3.2) ");
  // With the fourth argument true, only the first point is written.
  EXPECT_EQ(FormatPoints(three, 3, false, true), "(1.235,2) ");
  EXPECT_EQ(FormatPoints({}, 2, true, false), "");
}

TEST(ObjectBase, PointsFromTextEnforceTheLimits) {
  struct Case {
    const char* name;
    int maxPoints, minPoints;
    bool movesAsWhole, repeatFirst;
    const char* text;
    const char* message;  // empty: accepted
    size_t pointsAfter;
  };
  const Case cases[] = {
      {"no limits", 0, 0, false, false, "(1,1) (2,2) (3,3)", "", 3},
      {"too many", 2, 2, false, false, "(1,1) (2,2) (3,3)",
       "Introdujo 3 puntos, pero este tipo de objetos admiten un máximo de 2.", 2},
      {"too few", 0, 3, false, false, "(1,1)",
       "Introdujo 1 puntos, pero este tipo de objetos necesitan un mínimo de 3.", 2},
      {"repeated first point counts", 3, 0, false, true, "(1,1) (2,2) (3,3)",
       "Introdujo 4 puntos, pero este tipo de objetos admiten un máximo de 3.", 2},
      {"repeated first point appended", 4, 0, false, true, "(1,1) (2,2) (3,3)", "", 4},
      {"moves as a whole needs one point", 0, 0, true, false, "(1,1) (2,2)",
       "Introdujo 2 puntos, pero este tipo de objetos admiten solo uno.", 2},
      {"moves as a whole", 0, 0, true, false, "(5,6)", "", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder().Clear();
    TGPolilinea p;
    p.Points = {{0, 0}, {1, 1}};
    p.MaxPoints = c.maxPoints;
    p.MinPoints = c.minPoints;
    p.MovesAsWhole = c.movesAsWhole;
    p.RepeatFirstPoint = c.repeatFirst;
    // An expression is set and Dirty cleared beforehand, so a rejected text can be shown to leave
    // the points, the expression and Dirty untouched.
    p.SetPointsExpr("(X)");
    p.SetDirty(false);
    // When RepeatFirstPoint is set, the repeated first point counts toward MaxPoints: three typed
    // points become four, over a limit of three.
    p.SetPointsFromText(c.text, "nueva");
    EXPECT_EQ(p.Points.size(), c.pointsAfter);
    if (*c.message) {
      EXPECT_EQ(Recorder().Texts(), std::vector<std::string>{c.message});
      EXPECT_EQ(p.PointsExpr(), "(X)");
      EXPECT_FALSE(p.Dirty);
    } else {
      EXPECT_TRUE(Recorder().Texts().empty());
      EXPECT_EQ(p.PointsExpr(), "nueva");
      EXPECT_TRUE(p.Dirty);
    }
  }

  TGPolilinea moved;
  moved.Points = {{1, 1}, {2, 3}};
  moved.MovesAsWhole = true;
  moved.SetPointsExpr("(P)");
  // For an object that moves as a whole, the one point moves the first point and shifts the rest
  // by the same offset, here (4, 5). So (2, 3) becomes (6, 8), and kKeepExpression leaves "(P)" in
  // place.
  moved.SetPointsFromText("(5,6)", kKeepExpression);
  EXPECT_EQ(moved.Points[0].X, 5);
  EXPECT_EQ(moved.Points[1].Y, 8);
  EXPECT_EQ(moved.PointsExpr(), "(P)");

  TGPolilinea repeated;
  repeated.RepeatFirstPoint = true;
  // The first point is appended after the two typed ones, giving three.
  repeated.SetPointsFromText("(1,2) (3,4)", kKeepExpression);
  ASSERT_EQ(repeated.Points.size(), 3u);
  EXPECT_EQ(repeated.Points[2].X, 1);
}

TEST(ObjectBase, RectangleConvertsToAPolygonOfItsBoundingBox) {
  // Stored points (5, 1) and (2, 4) become a polygon of the bounding-box corners, starting at
  // (minX, minY). In this record the PEN lines give width 3 and colour 255, and BRUSH gives colour
  // 65280 and style 5.
  TGObjectList list = ReadAll(Lines({"[RECTANGULO]", "POINTS", "2", "50000", "10000", "20000",
                                     "40000", "PEN", "3", "255", "BRUSH", "65280", "5", "VER-2",
                                     "S", "2", "N", "[/RECTANGULO]", "[/OBJECTS]"}));
  ASSERT_EQ(list.size(), 1u);
  std::unique_ptr<TGObjeto> c = list[0]->Converted();
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->Tag(), ObjectTag::Poligono);
  ASSERT_EQ(c->Points.size(), 4u);
  const double expected[4][2] = {{2, 1}, {2, 4}, {5, 4}, {5, 1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(c->Points[i].X, expected[i][0]);
    EXPECT_EQ(c->Points[i].Y, expected[i][1]);
  }
  EXPECT_EQ(c->Pen.Color, 255);
  EXPECT_EQ(c->Pen.Width, 3);
  // A hatched, unprinted rectangle on layer 2 stays so as a polygon.
  EXPECT_EQ(c->Brush.Style, 5);
  EXPECT_EQ(c->Brush.Color, 65280);
  EXPECT_TRUE(c->NoPrint);
  EXPECT_EQ(c->Layer, 2);

  TGPunto point(1, 1);
  // Objects with no other form return null from Converted.
  EXPECT_EQ(point.Converted(), nullptr);

  list.push_back(std::make_unique<TGPunto>(1, 1));
  // ReplaceConverted swaps only entries that have a converted form, so the point stays a point.
  ReplaceConverted(list);
  EXPECT_EQ(list[0]->Tag(), ObjectTag::Poligono);
  EXPECT_EQ(list[1]->Tag(), ObjectTag::Punto);
}

TEST(ObjectBase, CopyStyleGoesThroughTheTargetSetters) {
  TGRectangulo source(0, 0, 1, 1);
  source.SetColor(255);
  source.SetPenWidth(4);
  source.SetFilled(true);
  source.SetFillColor(65280);
  source.Selected = true;
  TGPoligono target;
  // Because SetFillColor ignores unfilled objects, the fill colour sticks on the target only if
  // its fill is set first. The asserted 65280 shows this.
  CopyStyle(source, target);
  EXPECT_EQ(target.GetColor(), 255);
  EXPECT_EQ(target.GetPenWidth(), 4);
  EXPECT_TRUE(target.IsFilled());
  EXPECT_EQ(target.GetFillColor(), 65280);
  EXPECT_TRUE(target.Selected);
}

TEST(ObjectBase, CloneIsAnEqualRecordWithoutOwner) {
  TGLinea line(1, 2, 3, 4);
  line.LineStyle = kLineGuide;
  line.SetPointsExpr("(1,1) (2,2)");
  line.SetColorExpr("[C.V]");
  line.NoPrint = true;
  line.Layer = -1;
  line.MarkCorners = true;
  std::unique_ptr<TGObjeto> copy = CloneObject(line);
  ASSERT_NE(copy, nullptr);
  // The clone has no owner, even though everything it writes matches the original.
  EXPECT_EQ(copy->Owner, nullptr);
  EXPECT_EQ(WriteOne(*copy), WriteOne(line));

  TGNewPag marker;
  // A page marker yields no clone.
  EXPECT_EQ(CloneObject(marker), nullptr);
}

// A stand-in for the template evaluation: replaces each name by its value.
bool ReplaceNames(std::string& text, const std::vector<std::string>& names,
                  const std::vector<std::string>& values, bool ignoreCase) {
  // The helper is case-sensitive, so it relies on callers passing ignoreCase true and on the
  // expression being upper-cased beforehand.
  EXPECT_TRUE(ignoreCase);
  bool changed = false;
  for (size_t i = 0; i < names.size() && i < values.size(); ++i) {
    // Searching resumes after the inserted value, so a value that contains its own name cannot
    // loop forever.
    for (size_t p = text.find(names[i]); p != std::string::npos; p = text.find(names[i], p)) {
      text.replace(p, names[i].size(), values[i]);
      p += values[i].size();
      changed = true;
    }
  }
  return changed;
}

TEST(ObjectBase, ApplyVariablesSubstitutesThePointsExpression) {
  ServedObjects served(ProgramContext{});
  // The context's template hook is the only place names are replaced, so ApplyVariables' results
  // here come from ReplaceNames.
  served.context.templates = [](std::string& text, const std::vector<std::string>& names,
                                const std::vector<std::string>& values, bool ignoreCase, BlockNumbers,
                                const ScriptSettings&) { return ReplaceNames(text, names, values, ignoreCase); };
  const std::vector<std::string> names = {"[C.X]"};
  const std::vector<std::string> values = {"7"};

  TGLinea line(0, 0, 1, 1);
  line.SetOwner(&served.owner);
  line.SetPointsExpr("([c.x],1) (2,2)");  // upper-cased before the substitution
  // The expression "[c.x]" is upper-cased to match "[C.X]", so X becomes 7. The stored expression
  // keeps its lower case.
  EXPECT_FALSE(line.ApplyVariables(names, values, true, false));
  EXPECT_EQ(line.Points[0].X, 7);
  EXPECT_EQ(line.PointsExpr(), "([c.x],1) (2,2)");

  TGLinea unknown(0, 0, 1, 1);
  unknown.SetOwner(&served.owner);
  unknown.SetPointsExpr("([C.Y],1) (2,2)");
  unknown.ApplyVariables(names, values, true, false);
  // An unknown name leaves "[" in the text, so the result is thrown away and the points keep their
  // old values.
  EXPECT_EQ(unknown.Points[0].X, 0);  // still holds "[": discarded

  TGLinea notAsked(0, 0, 1, 1);
  notAsked.SetOwner(&served.owner);
  notAsked.SetPointsExpr("([C.X],1) (2,2)");
  // With the third argument false, no substitution happens and the points stay as built.
  notAsked.ApplyVariables(names, values, false, false);
  EXPECT_EQ(notAsked.Points[0].X, 0);

  TGObjectList list;
  list.push_back(std::make_unique<TGLinea>(0, 0, 1, 1));
  list[0]->SetOwner(&served.owner);
  list[0]->SetPointsExpr("(3,3) ([C.X],[C.X])");
  // Applied across the list, both coordinates of the second point are substituted, giving (7, 7).
  EXPECT_FALSE(ApplyVariablesToList(list, names, values, true, true));
  EXPECT_EQ(list[0]->Points[1].Y, 7);
  EXPECT_FALSE(StripPlaceholdersInList(list));
}

TEST(ObjectBase, ColoursResolveSystemColours) {
  // Plain RGB values pass through unchanged. Values with the 0x80000000 bit set are looked up as
  // system colours.
  EXPECT_EQ(ResolveSystemColor(0x123456), 0x123456);
  EXPECT_EQ(ResolveSystemColor(static_cast<int32_t>(0x80000005u)), 0xFFFFFF);  // window
  EXPECT_EQ(ResolveSystemColor(static_cast<int32_t>(0x80000008u)), 0);         // window text
  // FadeColor resolves a system colour first, so the window colour stays white. Black at 50 fades
  // to 0x808080.
  EXPECT_EQ(FadeColor(static_cast<int32_t>(0x80000005u), 85), 0xFFFFFF);
  EXPECT_EQ(FadeColor(0, 50), 0x808080);
}

}  // namespace
}  // namespace pel::test
