// The composite object base: its rotated rectangle, the frame it builds, what it passes on
// to its two groups (style, owner, variables, fading, transformations) and how it draws
// them, in full and in a fast redraw.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "common/TestSupport.h"
#include "document/GPagina.h"
#include "drawing/DrawingTestSupport.h"
#include "drawing/RecordingCanvas.h"
#include "objects/GPrimitives.h"
#include "objects/GSuper.h"
#include "objects/GTexto.h"
#include "objects/ObjectTestSupport.h"

namespace pel::test {
namespace {

// Tolerance for point checks, since points come out of sine and cosine of a quarter turn and are
// never exactly zero.
constexpr double kEps = 1e-9;

// Compares each coordinate within kEps rather than exactly, so round-off from turning does not
// fail the check.
void ExpectPoint(const TGPoint& p, double x, double y) {
  EXPECT_NEAR(p.X, x, kEps);
  EXPECT_NEAR(p.Y, y, kEps);
}

TEST(SuperObject, CreateGivesAnUprightRectangleOnceRecalculated) {
  TGSuper s(2, 3, 10, 8);
  EXPECT_EQ(s.GetFontName(), "Arial");
  EXPECT_TRUE(s.PropagateStyle);
  EXPECT_TRUE(s.ClearGenerated);
  EXPECT_FALSE(s.DoubleFrame);
  EXPECT_EQ(s.GeneratedGroup->ChildCount(), 0);
  EXPECT_EQ(s.MemberGroup->ChildCount(), 0);
  // Lengths come from the corners: 10 - 2 = 8 along x and 8 - 3 = 5 along y. After recalculating,
  // P0 is the origin, P1 ends the x side and P2 ends the y side.
  s.Recalculate();
  EXPECT_DOUBLE_EQ(s.XLength, 8);
  EXPECT_DOUBLE_EQ(s.YLength, 5);
  ASSERT_EQ(s.Points.size(), 3u);
  ExpectPoint(s.Points[0], 2, 3);
  ExpectPoint(s.Points[1], 10, 3);
  ExpectPoint(s.Points[2], 2, 8);
  EXPECT_DOUBLE_EQ(s.OriginX(), 2);
  EXPECT_DOUBLE_EQ(s.OriginY(), 3);
  EXPECT_FALSE(s.Dirty);
}

TEST(SuperObject, RecalculateKeepsATrueRectangleAtTheAngle) {
  // A quarter turn about P0: the x side now runs down the page, the y side to the left.
  TGSuper turned(2, 3, 10, 8);
  turned.Recalculate();
  // Worked case: the x side of length 8 now points along (0, 1), so P1 = (2, 11). The y side of
  // length 5 points along (-1, 0), so P2 = (-3, 3).
  turned.Transform(2, 3, std::numbers::pi / 2, 1, 1);
  turned.Recalculate();
  ExpectPoint(turned.Points[0], 2, 3);
  ExpectPoint(turned.Points[1], 2, 3 + 8);
  ExpectPoint(turned.Points[2], 2 - 5, 3);

  // Points moved off the rectangle are put back at the current angle, lengths kept.
  TGSuper skewed(0, 0, 4, 3);
  skewed.Points[1] = {0, 4};  // P1 moved to where the y side runs
  // P1 at (0, 4) is still 4 from P0, so XLength stays 4. The angle is not taken from the moved
  // point, so P1 goes back to (4, 0) at angle 0.
  skewed.Recalculate();
  EXPECT_DOUBLE_EQ(skewed.XLength, 4);
  ExpectPoint(skewed.Points[1], 4, 0);

  // Missing points are made up at the origin.
  TGSuper bare(0, 0, 1, 1);
  bare.Points = {{1, 1}};
  bare.Recalculate();
  ASSERT_EQ(bare.Points.size(), 3u);
  // With only P0 = (1, 1) given, the missing P1 is made at the origin, so XLength is the distance
  // from (1, 1) to (0, 0).
  EXPECT_NEAR(bare.XLength, std::sqrt(2.0), kEps);
}

TEST(SuperObject, RecalculateEmptiesOrKeepsTheGeneratedObjects) {
  TGSuper s(0, 0, 4, 3);
  s.GeneratedGroup->AddChild(std::make_unique<TGLinea>(0, 0, 1, 1));
  s.GeneratedGroup->SetDirty(false);
  s.MemberGroup->SetDirty(false);
  // With ClearGenerated off, recalculation keeps the hand-added line but still marks both groups
  // dirty.
  s.ClearGenerated = false;
  s.Recalculate();
  EXPECT_EQ(s.GeneratedGroup->ChildCount(), 1);
  EXPECT_TRUE(s.GeneratedGroup->Dirty);
  EXPECT_TRUE(s.MemberGroup->Dirty);
  s.ClearGenerated = true;
  // The first recalculation left the composite clean (see the first test), so it is marked dirty
  // again before the second pass.
  s.SetDirty(true);
  s.Recalculate();
  EXPECT_EQ(s.GeneratedGroup->ChildCount(), 0);
}

TEST(SuperObject, BuildFrameDrawsTheRectangleAndTheOuterFrame) {
  struct Case {
    int32_t penWidth;
    bool doubleFrame;
    int frames;
  };
  // A pen width of zero or less builds no frame even when a double frame is asked for. A positive
  // width builds the inner polygon, plus the unfilled outer one only with DoubleFrame set.
  for (const Case c : {Case{0, true, 0}, Case{-2, false, 0}, Case{1, false, 1}, Case{4, true, 2}}) {
    SCOPED_TRACE(testing::Message() << "pen " << c.penWidth << " double " << c.doubleFrame);
    TGSuper s(2, 3, 10, 8);
    s.SetPenWidth(c.penWidth);
    s.DoubleFrame = c.doubleFrame;
    s.SetColor(0x123456);
    s.SetFilled(true);
    s.SetFillColor(0x00FF00);
    s.Recalculate();
    s.BuildFrame();
    ASSERT_EQ(s.GeneratedGroup->ChildCount(), c.frames);
    if (c.frames == 0) continue;
    auto* inner = dynamic_cast<TGPoligono*>(s.GeneratedGroup->Child(0));
    ASSERT_NE(inner, nullptr);
    ASSERT_EQ(inner->Points.size(), 4u);
    ExpectPoint(inner->Points[0], 2, 3);
    ExpectPoint(inner->Points[1], 10, 3);
    ExpectPoint(inner->Points[2], 10, 8);
    ExpectPoint(inner->Points[3], 2, 8);
    EXPECT_EQ(inner->Pen.Color, 0x123456);
    EXPECT_EQ(inner->Pen.Width, c.penWidth);
    EXPECT_TRUE(inner->IsFilled());
    EXPECT_EQ(inner->Brush.Color, 0x00FF00);
    if (c.frames < 2) continue;
    auto* outer = dynamic_cast<TGPoligono*>(s.GeneratedGroup->Child(1));
    ASSERT_NE(outer, nullptr);
    // The outer frame stands 0.08 outside every side: 2 - 0.08 = 1.92 and 10 + 0.08 = 10.08.
    ExpectPoint(outer->Points[0], 1.92, 2.92);
    ExpectPoint(outer->Points[1], 10.08, 2.92);
    ExpectPoint(outer->Points[2], 10.08, 8.08);
    ExpectPoint(outer->Points[3], 1.92, 8.08);
    EXPECT_EQ(outer->Pen.Color, 0x123456);
    EXPECT_FALSE(outer->IsFilled());
  }
}

TEST(SuperObject, OuterFrameTurnsWithTheRectangle) {
  TGSuper s(0, 0, 4, 2);
  s.SetPenWidth(1);
  s.DoubleFrame = true;
  s.Angle = std::numbers::pi / 2;
  s.Points = {{5, 5}, {9, 5}, {5, 7}};
  // Recalculate keeps the quarter-turn angle, with XLength 4 (from (5, 5) to (9, 5)) and YLength
  // 2.
  s.Recalculate();
  s.BuildFrame();
  ASSERT_EQ(s.GeneratedGroup->ChildCount(), 2);
  // e1 = (0, 1), e2 = (-1, 0): the outer origin is 0.08 back along both.
  auto* outer = s.GeneratedGroup->Child(1);
  ExpectPoint(outer->Points[0], 5.08, 4.92);
  // Each side grows by twice 0.08: P1 is 4.16 along e1 and P3 is 2.16 along e2.
  ExpectPoint(outer->Points[1], 5.08, 4.92 + 4.16);
  ExpectPoint(outer->Points[3], 5.08 - 2.16, 4.92);
}

// Style changes: which of the composite, its generated objects and its members change.
TEST(SuperObject, StyleReachesTheGroupsOnlyWhenPropagated) {
  // Each setter is applied through the TGObjeto interface on the composite, and its check is run
  // on a text child of each group.
  struct Setter {
    const char* name;
    void (*apply)(TGObjeto&);
    bool (*changed)(TGTexto&);
  };
  const Setter setters[] = {
      {"colour", [](TGObjeto& o) { o.SetColor(0x0000FF); }, [](TGTexto& t) { return t.GetColor() == 0x0000FF; }},
      {"font name", [](TGObjeto& o) { o.SetFontName("Courier"); }, [](TGTexto& t) { return t.GetFontName() == "Courier"; }},
      {"font size", [](TGObjeto& o) { o.SetFontSize(77); }, [](TGTexto& t) { return t.GetFontSize() == 77; }},
      {"pen width", [](TGObjeto& o) { o.SetPenWidth(9); }, [](TGTexto& t) { return t.Pen.Width == 9; }},
  };
  for (const Setter& setter : setters) {
    for (bool propagate : {true, false}) {
      SCOPED_TRACE(testing::Message() << setter.name << " propagate " << propagate);
      TGSuper s(0, 0, 4, 3);
      // The groups own the children they are handed. The cast holds because a TGTexto was just
      // made.
      auto* generated = static_cast<TGTexto*>(s.GeneratedGroup->AddChild(std::make_unique<TGTexto>(0, 1, 1, "g")));
      auto* member = static_cast<TGTexto*>(s.MemberGroup->AddChild(std::make_unique<TGTexto>(0, 1, 2, "m")));
      s.PropagateStyle = propagate;
      setter.apply(s);
      EXPECT_EQ(setter.changed(*generated), propagate);
      EXPECT_EQ(setter.changed(*member), propagate);
    }
  }
  // Fill goes the same way (lines take it; texts refuse a background).
  TGSuper s(0, 0, 4, 3);
  auto* member = s.MemberGroup->AddChild(std::make_unique<TGLinea>(0, 0, 1, 1));
  s.PropagateStyle = false;
  s.SetFilled(true);
  EXPECT_TRUE(s.IsFilled());
  EXPECT_FALSE(member->IsFilled());
  s.PropagateStyle = true;
  s.SetFilled(true);
  s.SetFillColor(0x00FF00);
  EXPECT_TRUE(member->IsFilled());
  EXPECT_EQ(member->GetFillColor(), 0x00FF00);
}

TEST(SuperObject, OwnerVariablesAndTransformsReachTheMembers) {
  TGSuper s(0, 0, 4, 3);
  auto* generated = s.GeneratedGroup->AddChild(std::make_unique<TGLinea>(0, 0, 1, 0));
  auto* member = static_cast<TGTexto*>(s.MemberGroup->AddChild(std::make_unique<TGTexto>(0, 1, 1, "A")));
  member->Template = "[VALOR]";

  TGPagina document;
  s.SetOwner(&document);
  EXPECT_EQ(generated->Owner, &document);
  EXPECT_EQ(member->Owner, &document);
  s.SetOwner(nullptr);

  ServedObjects core;
  s.SetOwner(&core.owner);
  // True because a member's template holds the name. An unknown name changes nothing and returns
  // false.
  EXPECT_TRUE(s.ApplyVariables({"[VALOR]"}, {"12.5"}, true, false));
  EXPECT_EQ(member->GetText(), "12.5");
  EXPECT_FALSE(s.ApplyVariables({"[OTRA]"}, {"1"}, true, false));
  s.SetOwner(nullptr);

  // The members turn with the composite; the generated objects wait to be rebuilt.
  s.Recalculate();
  // The member is turned about the same point and takes the composite's angle, while the generated
  // group is not rebuilt here.
  s.Transform(0, 0, std::numbers::pi / 2, 1, 1);
  ExpectPoint(member->Points[0], -1, 1);
  EXPECT_NEAR(member->Angle, std::numbers::pi / 2, kEps);
  EXPECT_NEAR(s.Angle, std::numbers::pi / 2, kEps);
  EXPECT_EQ(s.GeneratedGroup->ChildCount(), 0);  // emptied by the recalculation above
}

TEST(SuperObject, FadeFadesEveryObjectOnceAndLeavesPropagationOn) {
  TGSuper s(0, 0, 4, 3);
  s.PropagateStyle = false;
  s.SetColor(0);
  auto* member = s.MemberGroup->AddChild(std::make_unique<TGLinea>(0, 0, 1, 1));
  auto* generated = s.GeneratedGroup->AddChild(std::make_unique<TGLinea>(0, 0, 1, 1));
  // Fade reaches both groups although propagation is off. Each colour equals one FadeColor step,
  // so nothing is faded twice, and propagation is left on afterwards.
  s.Fade(true);
  const int faded = FadeColor(0, 85);
  EXPECT_EQ(s.GetColor(), faded);
  EXPECT_EQ(member->GetColor(), faded);
  EXPECT_EQ(generated->GetColor(), faded);
  EXPECT_TRUE(s.PropagateStyle);
  EXPECT_TRUE(s.Dirty);
}

TEST(SuperObject, HitDistanceIsInsideTheTurnedRectangle) {
  RecordingCanvas canvas;
  FakeTarget target{TTargetKind::Printer, 2100, 2970, &canvas};
  TGLaser surface;
  surface.Create(&target, 21, 29.7);
  TGSuper s(5, 5, 9, 7);
  // After the turn, P0 (5, 5) has its x side running to (5, 9) and its y side to (3, 5). The
  // rectangle then covers x from 3 to 5 and y from 5 to 9.
  s.Angle = std::numbers::pi / 2;  // x side down the page, y side to the left
  s.Recalculate();
  struct Case {
    double x, y;
    int distance;
  };
  // Points inside report 4 and points outside report 100. Outside means right of the box at (6,
  // 7), above it at (4, 4), or below it at (4, 9.5).
  for (const Case c : {Case{4, 7, 4}, Case{3.5, 8.5, 4}, Case{6, 7, 100}, Case{4, 4, 100}, Case{4, 9.5, 100}}) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    EXPECT_EQ(s.HitDistance(surface, surface.PixelX(c.x), surface.PixelY(c.y)), c.distance);
  }
  // A composite resolves to itself, both by index and by a pixel inside it.
  EXPECT_EQ(s.Resolve(0), &s);
  EXPECT_EQ(s.ResolveAt(surface, surface.PixelX(4), surface.PixelY(7)), &s);
}

// Draws go to a recording canvas behind a printer-like target, so tests inspect the recorded
// calls. SetUp binds the surface before each test.
class SuperDrawing : public ::testing::Test {
 protected:
  void SetUp() override { surface.Create(&target, 21, 29.7); }
  RecordingCanvas canvas;
  FakeTarget target{TTargetKind::Printer, 2100, 2970, &canvas};
  TGLaser surface;
};

TEST_F(SuperDrawing, GeneratedObjectsFirstThenMembers) {
  TGSuper s(1, 1, 5, 4);
  // Off so that any recalculation during drawing keeps the hand-added generated line.
  s.ClearGenerated = false;
  s.GeneratedGroup->AddChild(std::make_unique<TGLinea>(1, 1, 5, 1));
  s.MemberGroup->AddChild(std::make_unique<TGLinea>(1, 2, 5, 2));
  s.Draw(surface);
  ASSERT_EQ(canvas.Calls.size(), 2u);
  // The second argument is the first point's y. The generated line at y = 1 is recorded before the
  // member at y = 2.
  EXPECT_EQ(canvas.Calls[0].Args[1], surface.PixelY(1));
  EXPECT_EQ(canvas.Calls[0].PenStyle, kPenSolid);
  EXPECT_EQ(canvas.Calls[1].Args[1], surface.PixelY(2));

  canvas.Calls.clear();
  s.Hidden = true;
  s.Draw(surface);
  EXPECT_TRUE(canvas.Calls.empty());
}

TEST_F(SuperDrawing, FastRedrawShowsOnlyTheGeneratedObjectsDotted) {
  TGSuper s(1, 1, 5, 4);
  // A positive pen without a double frame makes BuildFrame add exactly one polygon.
  s.SetPenWidth(3);
  s.Recalculate();
  s.BuildFrame();
  s.MemberGroup->AddChild(std::make_unique<TGLinea>(1, 2, 5, 2));
  surface.FastDraw = 1;
  s.Draw(surface);
  // Fast draw skips the member line, leaving only the frame polygon.
  ASSERT_EQ(canvas.Calls.size(), 1u);
  EXPECT_EQ(canvas.Calls[0].Op, "Polygon");
  EXPECT_EQ(canvas.Calls[0].PenStyle, kPenDotted);
  // The pen is solid again for whatever draws next.
  surface.FastDraw = 0;
  TGLinea after(1, 6, 5, 6);
  after.Draw(surface);
  // The dotted style does not leak: the next object drawn in a full draw gets a solid pen.
  EXPECT_EQ(canvas.Calls.back().PenStyle, kPenSolid);
}

}  // namespace
}  // namespace pel::test
