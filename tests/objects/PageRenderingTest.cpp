// Drawing a sheet: what is drawn on screen and on paper, the per-object guard, re-binding,
// and the expression pass that runs before drawing.
#include <gtest/gtest.h>

#include <stdexcept>

#include "common/TestSupport.h"
#include "document/GPagina.h"
#include "objects/DrawTestSupport.h"
#include "objects/GPrimitives.h"

namespace pel::test {
namespace {

// An object whose drawing always fails.
class Exploding : public TGObjeto {
 public:
  void Draw(TGLaser&) override { throw std::runtime_error("roto"); }
};

// The owner is set before the sheet takes the object, and the returned reference stays valid
// because the heap object itself does not move when ownership passes.
template <typename T>
T& Add(TGPagina& doc, std::unique_ptr<T> object) {
  T& ref = *object;
  object->SetOwner(&doc);
  doc.CurrentSheet().AddObject(std::move(object));
  return ref;
}

std::unique_ptr<TGRectangulo> Box(double x0, double y0, double x1, double y1, int fill) {
  auto r = std::make_unique<TGRectangulo>(x0, y0, x1, y1);
  r->Pen.Color = fill;
  r->Brush = {fill, kFillSolid};
  return r;
}

// Hidden objects are drawn nowhere, unprinted ones only on screen with a red cross, counted as
// more than 20 red pixels inside the box.
TEST(PageRendering, HiddenNeverAndNoPrintOnScreenOnly) {
  TGPagina doc;
  Add(doc, Box(2, 2, 6, 6, kBlue)).Hidden = true;
  Add(doc, Box(8, 2, 12, 6, kGreen)).NoPrint = true;
  Add(doc, Box(14, 2, 18, 6, kBlue));

  PageImage screen;
  doc.DrawSheet(screen.surface);
  EXPECT_EQ(screen.At(4, 4), kWhite);
  EXPECT_EQ(screen.At(9, 5), kGreen);
  EXPECT_EQ(screen.At(16, 4), kBlue);
  // The unprinted box carries its red cross on screen.
  int red = 0;
  for (int x = screen.X(8.5); x < screen.X(11.5); ++x)
    for (int y = screen.Y(2.5); y < screen.Y(5.5); ++y) red += screen.Pixel(x, y) == kRed;
  EXPECT_GT(red, 20);

  PageImage paper(TTargetKind::Printer);
  doc.DrawSheet(paper.surface);
  EXPECT_EQ(paper.At(4, 4), kWhite);
  EXPECT_EQ(paper.At(10, 4), kWhite);
  EXPECT_EQ(paper.At(16, 4), kBlue);
}

// The exception thrown by Exploding is caught per object, so the boxes before and after it are
// still drawn.
TEST(PageRendering, AFailingObjectDoesNotStopTheSheet) {
  TGPagina doc;
  Add(doc, Box(2, 2, 6, 6, kBlue));
  Add(doc, std::make_unique<Exploding>());
  Add(doc, Box(8, 2, 12, 6, kGreen));
  PageImage screen;
  EXPECT_NO_THROW(doc.DrawSheet(screen.surface));
  EXPECT_EQ(screen.At(4, 4), kBlue);
  EXPECT_EQ(screen.At(10, 4), kGreen);
}

// The stale red box is drawn first, and DrawSheet clears the page to white; where the two boxes
// overlap at (6,6) the later green one shows.
TEST(PageRendering, ClearsThePageAndDrawsInListOrder) {
  TGPagina doc;
  Add(doc, Box(2, 2, 8, 8, kBlue));
  Add(doc, Box(4, 4, 10, 10, kGreen));
  PageImage screen;
  // Something left over from an earlier drawing is painted over by the empty page.
  TGRectangulo stale(12, 12, 16, 16);
  stale.Brush = {kRed, kFillSolid};
  stale.Draw(screen.surface);
  doc.DrawSheet(screen.surface);
  EXPECT_EQ(screen.At(14, 14), kWhite);
  EXPECT_EQ(screen.At(3, 3), kBlue);
  EXPECT_EQ(screen.At(6, 6), kGreen);  // drawn later, on top
  EXPECT_EQ(screen.Pixel(2, 2), 0xCCBBBB);  // the desk around the page
}

// The document's page is 29.7 wide while the surface is bound to 21, so drawing binds the surface
// again to 29.7 by 21 and keeps the device width of 1000.
TEST(PageRendering, RebindsWhenThePageWidthDiffers) {
  TGPagina doc;
  doc.SetPageSize(29.7, 21);
  PageImage screen;
  ASSERT_EQ(screen.surface.PageWidth, 21);
  doc.DrawSheet(screen.surface);
  EXPECT_EQ(screen.surface.PageWidth, 29.7);
  EXPECT_EQ(screen.surface.PageHeight, 21);
  EXPECT_EQ(screen.surface.DeviceWidth, 1000);
}

// Results round half to even: "2.5" gives 2 and "3.5" gives 4, "1+2" gives 3, and unreadable "abc"
// gives 0; setting the expression raises NeedsRecalc and the pass clears it.
TEST(PageRendering, ExpressionsAreResolvedBeforeDrawing) {
  struct Case {
    const char* widthExpr;
    int width;
  };
  for (const Case c : {Case{"1+2", 3}, Case{"2.5", 2}, Case{"abc", 0}, Case{"3.5", 4}}) {
    SCOPED_TRACE(c.widthExpr);
    TGPagina doc;
    TGLinea& line = Add(doc, std::make_unique<TGLinea>(1, 1, 2, 2));
    line.Pen.Width = 9;
    line.SetWidthExpr(c.widthExpr);
    ASSERT_TRUE(doc.NeedsRecalc);
    doc.RunCalculations();
    EXPECT_FALSE(doc.NeedsRecalc);
    EXPECT_FALSE(doc.Calculating);
    EXPECT_EQ(line.Pen.Width, c.width);
  }

  // The points expression moves the rectangle to (3,4)-(5,6), the unknown variable leaves pen
  // colour 7, and the fill expression turns on a fill of colour 255, seen on screen as red at
  // (4,5).
  TGPagina doc;
  TGRectangulo& r = Add(doc, std::make_unique<TGRectangulo>(1, 1, 2, 2));
  r.SetPointsExpr("(3,4) (5,6)");
  r.SetColorExpr("[CALC1.ROJO]");  // no such variable: the colour stays
  r.SetFillExpr("255");
  r.Pen.Color = 7;
  PageImage screen;
  doc.UpdateCalculations();
  doc.DrawSheet(screen.surface);
  EXPECT_EQ(r.Points[0].X, 3);
  EXPECT_EQ(r.Points[1].Y, 6);
  EXPECT_EQ(r.Pen.Color, 7);
  EXPECT_TRUE(r.IsFilled());
  EXPECT_EQ(r.Brush.Color, 255);
  EXPECT_EQ(screen.At(4, 5), kRed);
  // The expressions themselves are kept.
  EXPECT_EQ(r.PointsExpr(), "(3,4) (5,6)");
}

// A line takes at most two points, so three from the expression are reported once and the two
// points it had are kept.
TEST(PageRendering, ApointCountTheObjectCannotTakeIsReportedAndIgnored) {
  Recorder().Clear();
  TGPagina doc;
  TGLinea& line = Add(doc, std::make_unique<TGLinea>(1, 1, 2, 2));
  line.SetPointsExpr("(1,1) (2,2) (3,3)");
  doc.RunCalculations();
  EXPECT_EQ(line.Points.size(), 2u);
  EXPECT_EQ(Recorder().Texts(),
            std::vector<std::string>{
                "Introdujo 3 puntos, pero este tipo de objetos admiten un máximo de 2."});
}

TEST(PageRendering, DrawingARecalculatedObjectFlagsTheDocumentAgain) {
  TGPagina doc;
  Add(doc, Box(2, 2, 6, 6, kBlue));
  PageImage screen;
  doc.UpdateCalculations();
  doc.DrawSheet(screen.surface);
  // The new object was dirty: drawing recalculated it, which asks for another pass.
  EXPECT_TRUE(doc.NeedsRecalc);
  doc.UpdateCalculations();
  doc.DrawSheet(screen.surface);
  EXPECT_FALSE(doc.NeedsRecalc);
}

}  // namespace
}  // namespace pel::test
