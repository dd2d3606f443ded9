// Groups acting on their children as one: frame, moving, resizing through the points,
// transforming (blocks never turn, nothing shrinks to a millimetre), fitting into a box,
// overlap tests, style forwarding, block names and drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "common/TestSupport.h"
#include "drawing/DrawingTestSupport.h"
#include "drawing/RecordingCanvas.h"
#include "objects/GGrupo.h"
#include "objects/GPrimitives.h"
#include "support/Errors.h"

namespace pel::test {
namespace {

// A polygon that can be told to fail while recalculating or drawing.
class TGFalla : public TGPoligono {
 public:
  bool failRecalc = false;
  bool failDraw = false;
  // The polygon recalculates before the throw, so its points and box exist; the group test still
  // frames this child to (6,7) because of that.
  void Recalculate() override {
    TGPoligono::Recalculate();
    if (failRecalc) throw EVXException("sin memoria");
  }
  void Draw(TGLaser& surface) override {
    // Throws before any drawing call, so a failing child leaves nothing on the canvas.
    if (failDraw) throw EVXException("roto");
    TGPoligono::Draw(surface);
  }
  const char* ClassName() const override { return "TGFalla"; }
};

std::unique_ptr<TGRectangulo> Rect(double x1, double y1, double x2, double y2) {
  return std::make_unique<TGRectangulo>(x1, y1, x2, y2);
}
std::unique_ptr<TGLinea> Line(double x1, double y1, double x2, double y2) {
  return std::make_unique<TGLinea>(x1, y1, x2, y2);
}

// Rectangle (1,1)-(3,2) and line (2,3)-(4,4): frame (1,1)-(4,4).
std::unique_ptr<TGGrupo> TwoShapes(const std::string& name = "") {
  auto g = std::make_unique<TGGrupo>();
  g->Name = name;
  g->AddChild(Rect(1, 1, 3, 2));
  g->AddChild(Line(2, 3, 4, 4));
  // The frame and the four corner points are set from the children before any test edits Points.
  g->UpdateFrame();
  return g;
}

void ExpectFrame(const TGGrupo& g, double minX, double minY, double maxX, double maxY) {
  EXPECT_NEAR(g.FrameMinX, minX, 1e-9);
  EXPECT_NEAR(g.FrameMinY, minY, 1e-9);
  EXPECT_NEAR(g.FrameMaxX, maxX, 1e-9);
  EXPECT_NEAR(g.FrameMaxY, maxY, 1e-9);
  // Points[0] must be the minimum corner and Points[3] the maximum corner.
  ASSERT_EQ(g.Points.size(), 4u);
  EXPECT_NEAR(g.Points[0].X, minX, 1e-9);
  EXPECT_NEAR(g.Points[0].Y, minY, 1e-9);
  EXPECT_NEAR(g.Points[3].X, maxX, 1e-9);
  EXPECT_NEAR(g.Points[3].Y, maxY, 1e-9);
}

TEST(GroupGeometry, MovedGroupFollowsWithoutRescaling) {
  auto g = TwoShapes();
  // The group is only marked dirty here; the new frame (1,1)-(4,4) shifted by (1,2), that is
  // (2,3)-(5,6), is checked after Recalculate.
  g->Move(1, 2);
  EXPECT_TRUE(g->Dirty);
  g->Recalculate();
  ExpectFrame(*g, 2, 3, 5, 6);
  // Every child moved and kept its size.
  EXPECT_DOUBLE_EQ(g->Child(0)->MinX(), 2);
  EXPECT_DOUBLE_EQ(g->Child(0)->Width(), 2);
  EXPECT_DOUBLE_EQ(g->Child(1)->MinY(), 5);
  EXPECT_DOUBLE_EQ(g->Child(1)->Height(), 1);
}

TEST(GroupGeometry, MovingACornerResizesAboutTheOppositeOne) {
  {
    // Point 3 one cm to the right: x is scaled by 4/3 about the minimum x.
    auto g = TwoShapes();
    // The rectangle's right edge at 3 is 2 cm from x = 1, so it lands at 1 + 2·4/3 ≈ 3.67, while y
    // is untouched.
    g->Points[3].X = g->FrameMaxX + 1;
    g->Recalculate();
    ExpectFrame(*g, 1, 1, 5, 4);
    EXPECT_NEAR(g->Child(0)->MaxX(), 1 + 2 * 4.0 / 3, 1e-9);
    EXPECT_NEAR(g->Child(0)->MaxY(), 2, 1e-9);
  }
  {
    // Point 0 moved up and left: the maximum corner stays.
    auto g = TwoShapes();
    // The width goes from 3 to 6, a scale of 2 about x = 4; the rectangle's left edge at 1, 3 cm
    // from 4, lands at 4 − 6 = −2.
    g->Points[0] = {-2, -2};
    g->Recalculate();
    ExpectFrame(*g, -2, -2, 4, 4);
    EXPECT_NEAR(g->Child(1)->MaxX(), 4, 1e-9);
    EXPECT_NEAR(g->Child(0)->MinX(), -2, 1e-9);
  }
}

TEST(GroupGeometry, PointsExpressionMovesTheGroupAsAWhole) {
  auto g = TwoShapes();
  Recorder().Clear();
  // A single point moves the frame's minimum corner there, giving (3,4)-(6,7), and records no
  // message.
  g->SetPointsExpr("(3,4)");
  g->ApplyVariables({}, {}, true, false);
  g->Recalculate();
  ExpectFrame(*g, 3, 4, 6, 7);
  EXPECT_TRUE(Recorder().Texts().empty());

  // With two points a message is recorded and the frame stays at (3,4)-(6,7).
  g->SetPointsExpr("(3,4) (5,6)");
  g->ApplyVariables({}, {}, true, false);
  g->Recalculate();
  ExpectFrame(*g, 3, 4, 6, 7);
  EXPECT_EQ(Recorder().Texts(),
            std::vector<std::string>{"Introdujo 2 puntos, pero este tipo de objetos admiten solo uno."});
}

TEST(GroupGeometry, RotationConvertsRectanglesButBlocksNeverTurn) {
  const double quarter = std::numbers::pi / 2;
  {
    auto g = TwoShapes();
    // A quarter turn about the origin with a scale of 2 sends the frame (1,1)-(4,4) to x from −8
    // to −2 and y from 2 to 8.
    g->Transform(0, 0, quarter, 2, 2);
    // The rectangle became a polygon so that it could turn: (x, y) -> (-2y, 2x).
    ASSERT_STREQ(g->Child(0)->ClassName(), "TGPoligono");
    ExpectFrame(*g, -8, 2, -2, 8);
    EXPECT_TRUE(g->Dirty);
  }
  {
    // The "BLO-" prefix makes the group a block, so it is not turned.
    auto g = TwoShapes("BLO-Firma");
    g->Transform(0, 0, quarter, 2, 2);
    // Still scaled, never turned or converted.
    EXPECT_STREQ(g->Child(0)->ClassName(), "TGRectangulo");
    // Only the scale applies: (1,1)-(4,4) becomes (2,2)-(8,8), and the line's start (2,3) becomes
    // (4,6).
    ExpectFrame(*g, 2, 2, 8, 8);
    auto* line = g->Child(1);
    EXPECT_DOUBLE_EQ(line->Points[0].X, 4);
    EXPECT_DOUBLE_EQ(line->Points[0].Y, 6);
  }
}

TEST(GroupGeometry, NeverShrunkToAMillimetreOrLess) {
  struct Case {
    double sx, sy;
    bool scaled;
  } cases[] = {
      {0.5, 1, false},   // 0.1 cm wide by 0.5: 0.05 cm
      {0.9, 1, true},    // 0.09 cm, but not a shrink worth refusing
      {1, 0.04, false},  // 2 cm high by 0.04: 0.08 cm
      {1, 0.06, true},   // 0.12 cm
      {0.8, 1, false},
  };
  for (const Case& c : cases) {
    TGGrupo g;
    g.AddChild(Rect(0, 0, 0.1, 2));
    g.UpdateFrame();
    g.Transform(0, 0, 0, c.sx, c.sy);
    // Compares with the original 0.1 x 2 cm box; a change of more than 1e-12 in either size counts
    // as applied.
    const bool changed = std::fabs(g.FrameWidth() - 0.1) > 1e-12 || std::fabs(g.FrameHeight() - 2) > 1e-12;
    EXPECT_EQ(changed, c.scaled) << c.sx << " x " << c.sy;
  }
}

TEST(GroupGeometry, FitToBoxScalesAndMovesAndKeepsTheName) {
  for (const char* name : {"BLO-Firma_Digital_1", "Etiqueta", ""}) {
    auto g = TwoShapes(name);
    // The frame (1,1)-(4,4) is scaled by 2 in both directions to (4,2)-(10,8); the rectangle's
    // right edge, 2 cm from the minimum, lands at 4 + 4 = 8.
    g->FitToBox(10, 8, 4, 2);  // corners in any order
    ExpectFrame(*g, 4, 2, 10, 8);
    EXPECT_EQ(g->Name, name);
    EXPECT_NEAR(g->Child(0)->MaxX(), 4 + 2 * 2, 1e-9);
  }
  {
    // A flat group (a horizontal line) is moved into place and stretched only in x.
    TGGrupo g;
    g.AddChild(Line(1, 1, 3, 1));
    g.UpdateFrame();
    // The frame has zero height, so no y scale follows from it. Results must stay finite, span x
    // from 0 to 4, and put the line at y = 5.
    g.FitToBox(0, 5, 4, 6);
    EXPECT_TRUE(std::isfinite(g.FrameMaxY));
    EXPECT_NEAR(g.FrameMinX, 0, 1e-9);
    EXPECT_NEAR(g.FrameMaxX, 4, 1e-9);
    EXPECT_NEAR(g.FrameMinY, 5, 1e-9);
  }
}

TEST(GroupGeometry, OverlapsBoxWithMargin) {
  auto g = TwoShapes();  // frame (1,1)-(4,4)
  struct Case {
    double x1, y1, x2, y2, margin;
    bool overlaps;
    double shift;
  } cases[] = {
      {2, 2, 3, 3, 0, true, 2},      // inside
      {4, 1, 6, 2, 0, false, 0},     // touching the right edge
      {4.2, 1, 6, 2, 5, true, 0.3},  // 0.5 cm of clearance reaches the frame
      {5, 5, 6, 6, 5, false, 0},
      {0, 4.4, 1, 5, 5, true, 4.5},
  };
  for (const Case& c : cases) {
    // Preset to −1 so each case proves OverlapsBox writes shift, with 0 where nothing overlaps.
    double shift = -1;
    EXPECT_EQ(g->OverlapsBox(c.x1, c.y1, c.x2, c.y2, c.margin, shift), c.overlaps) << c.x1 << "," << c.y1;
    EXPECT_NEAR(shift, c.shift, 1e-9) << c.x1 << "," << c.y1;
  }
}

TEST(GroupGeometry, BlockNames) {
  TGGrupo g;
  g.Name = "BLO-Firma_Digital_1";
  EXPECT_TRUE(g.IsBlock());
  EXPECT_EQ(g.BlockName(), "Firma_Digital_1");
  // A doubled prefix is stripped as well.
  g.Name = "BLO-BLO-X";
  EXPECT_EQ(g.BlockName(), "X");
  g.Name = "Firma_Digital_1";
  EXPECT_FALSE(g.IsBlock());
  EXPECT_EQ(g.BlockName(), "");

  g.SetBlockName("BLO-X");
  EXPECT_EQ(g.Name, "BLO-X");
  // SetBlockName keeps a single prefix: it collapses a doubled one, adds a missing one, and clears
  // the name when given an empty string.
  g.SetBlockName("BLO-BLO-CALC1.OLVIDADOS");
  EXPECT_EQ(g.Name, "BLO-CALC1.OLVIDADOS");
  g.SetBlockName("Y");
  EXPECT_EQ(g.Name, "BLO-Y");
  g.SetBlockName("");
  EXPECT_EQ(g.Name, "");
}

TEST(GroupGeometry, ChildAccessAndStyleForwarding) {
  TGGrupo g;
  EXPECT_EQ(g.Child(0), nullptr);
  EXPECT_EQ(g.LastChild(), nullptr);
  g.Pen.Color = 77;
  g.Brush.Color = 88;
  // With no children the group answers from its own pen and brush, with pen width 1, font size 0
  // and no fill.
  EXPECT_EQ(g.GetColor(), 77);
  EXPECT_EQ(g.GetFillColor(), 88);
  EXPECT_EQ(g.GetPenWidth(), 1);
  EXPECT_EQ(g.GetFontSize(), 0);
  EXPECT_FALSE(g.IsFilled());

  auto a = Rect(0, 0, 1, 1);
  a->Pen = {255, 3};
  a->Brush = {111, kFillSolid};
  auto b = Line(0, 0, 1, 1);
  b->Pen = {65280, 0};
  auto c = Rect(0, 0, 2, 2);
  c->Brush = {222, kFillSolid};
  g.AddChild(std::move(a));
  g.AddChild(std::move(b));
  g.AddChild(std::move(c));
  EXPECT_EQ(g.Child(-1), nullptr);
  EXPECT_EQ(g.Child(3), nullptr);
  EXPECT_EQ(g.LastChild(), g.Child(2));

  EXPECT_EQ(g.GetColor(), 255);       // the first child's
  EXPECT_EQ(g.GetFillColor(), 222);   // the last filled child's
  EXPECT_EQ(g.GetPenWidth(), 3);      // the largest
  EXPECT_TRUE(g.IsFilled());

  g.SetColor(16711680);
  g.SetPenWidth(5);
  g.SetFilled(false);
  for (int i = 0; i < g.ChildCount(); ++i) {
    EXPECT_EQ(g.Child(i)->GetColor(), 16711680);
    EXPECT_EQ(g.Child(i)->GetPenWidth(), 5);
    EXPECT_FALSE(g.Child(i)->IsFilled());
  }
  // Once no child is filled, the fill colour falls back to the group's own brush, 88.
  EXPECT_EQ(g.GetFillColor(), 88);
}

TEST(GroupGeometry, ChildThatFailsToRecalculateIsReportedAndStillFramed) {
  TGGrupo g;
  g.AddChild(Rect(0, 0, 1, 1));
  auto faulty = std::make_unique<TGFalla>();
  faulty->Points = {{5, 5}, {6, 5}, {6, 7}};
  faulty->failRecalc = true;
  g.AddChild(std::move(faulty));
  g.AddChild(Rect(1, 1, 2, 2));
  Recorder().Clear();
  // The failing child is reported by its position, 2 of 3, and its class name; the third child is
  // still recalculated and the frame still includes the failing child's points up to (6,7).
  g.Recalculate();
  EXPECT_EQ(Recorder().Texts(),
            std::vector<std::string>{"Problemas en el objeto 2/3 del grupo que es un TGFalla\n\nsin memoria"});
  ExpectFrame(g, 0, 0, 6, 7);
}

class GroupDrawing : public ::testing::Test {
 protected:
  void SetUp() override { surface.Create(&target, 21, 29.7); }
  RecordingCanvas canvas;
  // A fake printer of 2100 x 2970 dots for a 21 x 29.7 cm page, that is 100 dots per cm, recording
  // every call on canvas.
  FakeTarget target{TTargetKind::Printer, 2100, 2970, &canvas};
  TGLaser surface;
};

TEST_F(GroupDrawing, ChildrenDrawInOrderAndAFailingOneIsSkipped) {
  TGGrupo g;
  g.AddChild(Line(1, 1, 2, 1));
  auto faulty = std::make_unique<TGFalla>();
  faulty->Points = {{5, 5}, {6, 5}, {6, 7}};
  faulty->failDraw = true;
  g.AddChild(std::move(faulty));
  auto hidden = Line(3, 3, 4, 4);
  hidden->Hidden = true;
  g.AddChild(std::move(hidden));
  auto noPrint = Line(1, 2, 2, 2);
  noPrint->NoPrint = true;  // not looked at inside groups
  g.AddChild(std::move(noPrint));

  g.Draw(surface);
  const auto lines = canvas.Lines("Line");
  ASSERT_EQ(lines.size(), 2u);
  // Only the first line and the NoPrint line are drawn: the failing child adds no call and the
  // hidden one is skipped.
  EXPECT_EQ(canvas.Calls.size(), 2u);
  const int y1 = surface.PixelY(1), y2 = surface.PixelY(2);
  EXPECT_EQ(canvas.Calls[0].Args[1], y1);
  EXPECT_EQ(canvas.Calls[1].Args[1], y2);

  canvas.Calls.clear();
  // A hidden group draws none of its children.
  g.Hidden = true;
  g.Draw(surface);
  EXPECT_TRUE(canvas.Calls.empty());
}

}  // namespace
}  // namespace pel::test
