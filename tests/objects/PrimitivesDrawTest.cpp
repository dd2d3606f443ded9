// The primitive shapes drawn on a page image, on screen and on a printer-like device:
// pixels checked at the places the surface maps the shapes to.
#include <gtest/gtest.h>

#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <cmath>

#include "objects/DrawTestSupport.h"
#include "objects/GPrimitives.h"

namespace pel::test {
namespace {

TEST(PrimitivesDraw, PointKeepsItsPixelSizeOnScreenAndPrinter) {
  struct Case {
    TTargetKind kind;
    int reach;
  };
  for (const Case c : {Case{TTargetKind::Screen, 2}, Case{TTargetKind::Printer, 5}}) {
    for (double zoom : {0.95, 3.0}) {
      SCOPED_TRACE(testing::Message() << "reach " << c.reach << " zoom " << zoom);
      PageImage page(c.kind);
      page.surface.Zoom = zoom;
      page.surface.ClearPage();
      TGPunto point(10, 10);
      point.Pen.Color = kBlue;
      point.Draw(page.surface);
      const int px = page.X(10), py = page.Y(10);
      // An outlined square from reach before to reach after the point; hollow.
      EXPECT_EQ(page.Pixel(px - c.reach, py), kBlue);
      EXPECT_EQ(page.Pixel(px + c.reach - 1, py), kBlue);
      EXPECT_EQ(page.Pixel(px, py - c.reach), kBlue);
      EXPECT_EQ(page.Pixel(px - c.reach - 2, py), kWhite);
      EXPECT_EQ(page.Pixel(px + c.reach + 1, py), kWhite);
      EXPECT_EQ(page.Pixel(px, py), kWhite);
    }
  }
}

TEST(PrimitivesDraw, LineUsesThePenWidthExceptInFastDraw) {
  PageImage page;
  TGLinea line(2, 10, 19, 10);
  line.Pen.Color = kRed;
  line.Pen.Width = 30;  // 0.3 cm: about 13 pixels on this page
  line.Draw(page.surface);
  const int x = page.X(10), y = page.Y(10);
  EXPECT_EQ(page.Pixel(x, y), kRed);
  EXPECT_EQ(page.Pixel(x, y - 5), kRed);
  EXPECT_EQ(page.Pixel(x, y + 5), kRed);
  EXPECT_EQ(page.Pixel(x, y - 12), kWhite);

  PageImage fast;
  fast.surface.FastDraw = 1;
  line.Draw(fast.surface);
  EXPECT_EQ(fast.Pixel(x, y), kRed);
  EXPECT_EQ(fast.Pixel(x, y - 3), kWhite);
  EXPECT_EQ(fast.Pixel(x, y + 3), kWhite);
}

TEST(PrimitivesDraw, GuideLineIsLighterOnScreenAndDottedOnPaper) {
  PageImage screen;
  TGLinea guide(2, 10, 19, 10);
  guide.LineStyle = kLineGuide;
  guide.Pen.Color = kRed;
  guide.Pen.Width = 30;  // ignored: a guide line is thin
  guide.Draw(screen.surface);
  const int x = screen.X(10), y = screen.Y(10);
  EXPECT_EQ(screen.Pixel(x, y), 0x3333FF);
  EXPECT_EQ(screen.Pixel(x, y - 3), kWhite);

  // Light colours are capped per channel and do not spill into the next one.
  TGLinea light(2, 12, 19, 12);
  light.LineStyle = kLineGuide;
  light.Pen.Color = 0xE6F0FA;
  light.Draw(screen.surface);
  EXPECT_EQ(screen.At(10, 12), kWhite);

  PageImage paper(TTargetKind::Printer);
  guide.Draw(paper.surface);
  const int py = paper.Y(10);
  int red = 0, white = 0;
  for (int px = paper.X(5); px < paper.X(15); ++px) {
    const int c = paper.Pixel(px, py);
    if (c == kRed) ++red;
    else if (c == kWhite) ++white;
  }
  EXPECT_GT(red, 50);
  EXPECT_GT(white, 50);  // dotted
  EXPECT_EQ(paper.Pixel(paper.X(10), py - 2), kWhite);

  // In fast draw a guide line is an ordinary hairline of its own colour.
  PageImage fast;
  fast.surface.FastDraw = 1;
  guide.Draw(fast.surface);
  EXPECT_EQ(fast.At(10, 10), kRed);
}

TEST(PrimitivesDraw, PolylineJoinsItsPointsAndNeedsTwo) {
  PageImage page;
  TGPolilinea single;
  single.Points = {{10, 10}};
  single.Pen.Width = 50;
  single.Draw(page.surface);
  EXPECT_EQ(page.At(10, 10), kWhite);

  TGPolilinea vee;
  vee.Points = {{4, 4}, {8, 8}, {12, 4}};
  vee.Pen.Color = kGreen;
  vee.Pen.Width = 20;
  vee.Draw(page.surface);
  EXPECT_EQ(page.At(6, 6), kGreen);
  EXPECT_EQ(page.At(10, 6), kGreen);
  // Not closed.
  EXPECT_EQ(page.At(8, 4), kWhite);
}

TEST(PrimitivesDraw, PolygonFillsAndTwoPointsMakeALine) {
  PageImage page;
  TGPoligono triangle;
  triangle.Points = {{4, 4}, {12, 4}, {8, 10}};
  triangle.Pen.Color = kBlack;
  triangle.Brush = {kYellow, kFillSolid};
  triangle.Draw(page.surface);
  EXPECT_EQ(page.At(8, 6), kYellow);
  EXPECT_EQ(page.At(4.5, 9), kWhite);
  EXPECT_EQ(page.Pixel(page.X(8), page.Y(4)), kBlack);

  TGPoligono two;
  two.Points = {{4, 15}, {12, 15}};
  two.Pen.Color = kBlue;
  two.Draw(page.surface);
  EXPECT_EQ(page.At(8, 15), kBlue);

  // Fast draw: outline only.
  PageImage fast;
  fast.surface.FastDraw = 1;
  triangle.Draw(fast.surface);
  EXPECT_EQ(fast.At(8, 6), kWhite);
  EXPECT_EQ(fast.Pixel(fast.X(8), fast.Y(4)), kBlack);
}

TEST(PrimitivesDraw, LongPolygonsDrawEveryPoint) {
  // 550 points along the top edge of a box, then the three other corners: cut after 500
  // points the polygon would have no area at all.
  TGPoligono box;
  for (int i = 0; i < 550; ++i) box.Points.push_back({4 + 8.0 * i / 549, 4});
  box.Points.push_back({12, 12});
  box.Points.push_back({4, 12});
  box.Brush = {kGreen, kFillSolid};
  box.Pen.Color = kGreen;
  PageImage page;
  box.Draw(page.surface);
  EXPECT_EQ(page.At(8, 8), kGreen);
  EXPECT_EQ(page.At(11, 11), kGreen);
}

TEST(PrimitivesDraw, RectangleFillHasNoOutlineAndTheOutlineIsFourLines) {
  PageImage page;
  // Fill style none: only the outline.
  TGRectangulo outline(2, 2, 6, 5);
  outline.Pen.Color = kBlue;
  outline.Brush.Color = kYellow;
  outline.Draw(page.surface);
  EXPECT_EQ(page.At(4, 3.5), kWhite);
  EXPECT_EQ(page.Pixel(page.X(4), page.Y(2)), kBlue);
  EXPECT_EQ(page.Pixel(page.X(6), page.Y(3.5)), kBlue);
  EXPECT_EQ(page.Pixel(page.X(2), page.Y(3.5)), kBlue);

  // Solid fill and pen width 0: the fill and a hairline outline of the pen colour.
  TGRectangulo filled(8, 2, 12, 5);
  filled.Pen = {kBlue, 0};
  filled.Brush = {kYellow, kFillSolid};
  filled.Draw(page.surface);
  EXPECT_EQ(page.At(10, 3.5), kYellow);
  EXPECT_EQ(page.Pixel(page.X(10), page.Y(2)), kBlue);
  EXPECT_EQ(page.Pixel(page.X(10), page.Y(2) + 2), kYellow);
  EXPECT_EQ(page.Pixel(page.X(10), page.Y(2) - 2), kWhite);

  // A hatched fill is transparent between its lines.
  TGRectangulo hatched(14, 2, 18, 5);
  hatched.Pen = {kBlue, 0};
  hatched.Brush = {kRed, 6};
  hatched.Draw(page.surface);
  int red = 0, white = 0;
  for (int x = page.X(15); x < page.X(17); ++x) {
    const int c = page.Pixel(x, page.Y(3.5));
    red += c == kRed;
    white += c == kWhite;
  }
  EXPECT_GT(red, 0);
  EXPECT_GT(white, 0);

  // Fast draw: the outline without the fill.
  PageImage fast;
  fast.surface.FastDraw = 1;
  filled.Draw(fast.surface);
  EXPECT_EQ(fast.At(10, 3.5), kWhite);
  EXPECT_EQ(fast.Pixel(fast.X(10), fast.Y(2)), kBlue);

  // Fewer than two points: nothing.
  TGRectangulo empty;
  empty.Points = {{10, 20}};
  empty.Pen.Width = 100;
  empty.Draw(page.surface);
  EXPECT_EQ(page.At(10, 20), kWhite);
}

TEST(PrimitivesDraw, ReversedRectangleDrawsTheSameBox) {
  TGRectangulo a;
  a.Points = {{3, 4}, {9, 8}};
  TGRectangulo b;
  b.Points = {{9, 8}, {3, 4}};
  for (TGRectangulo* r : {&a, &b}) {
    r->Pen = {kBlue, 10};
    r->Brush = {kYellow, kFillSolid};
  }
  PageImage pa, pb;
  a.Draw(pa.surface);
  b.Draw(pb.surface);
  pa.target.Flush();
  pb.target.Flush();
  EXPECT_TRUE(pa.image == pb.image);
  EXPECT_EQ(pa.At(6, 6), kYellow);
}

TEST(PrimitivesDraw, HiddenObjectsDrawNothing) {
  PageImage page;
  TGRectangulo r(2, 2, 6, 6);
  r.Pen.Width = 50;
  r.Brush = {kBlack, kFillSolid};
  r.Hidden = true;
  r.Draw(page.surface);
  TGLinea l(2, 2, 6, 6);
  l.Pen.Width = 50;
  l.Hidden = true;
  l.Draw(page.surface);
  EXPECT_EQ(page.At(4, 4), kWhite);
  EXPECT_EQ(page.At(2, 2), kWhite);
}

TEST(PrimitivesDraw, MarksCrossNoPrintObjectsAndFlagCorners) {
  PageImage page;
  TGRectangulo r(4, 4, 10, 10);
  r.Pen.Color = kBlue;
  r.NoPrint = true;
  r.MarkCorners = true;
  r.Draw(page.surface);
  r.DrawMarks(page.surface);
  // A red dotted cross along both diagonals: red in the upper-left arm and the upper-right
  // arm, with gaps (the arms are about 110 pixels long).
  const int x0 = page.X(4.5), x1 = page.X(9.5), y0 = page.Y(4.5), cx = page.X(7), cy = page.Y(7);
  int leftArm = 0, rightArm = 0;
  for (int y = y0; y < cy - 2; ++y) {
    for (int x = x0; x < x1; ++x) {
      if (page.Pixel(x, y) != kRed) continue;
      (x < cx ? leftArm : rightArm) += 1;
    }
  }
  EXPECT_GT(leftArm, 30);
  EXPECT_LT(leftArm, 100);
  EXPECT_GT(rightArm, 30);
  EXPECT_LT(rightArm, 100);
  // Yellow handles with a red outline at the corners.
  for (double cx : {4.0, 10.0}) {
    for (double cy : {4.0, 10.0}) {
      const int px = page.X(cx), py = page.Y(cy);
      EXPECT_EQ(page.Pixel(px, py), kYellow);
      EXPECT_EQ(page.Pixel(px - 2, py), kRed);
      EXPECT_EQ(page.Pixel(px, py + 1), kRed);
    }
  }
}

TEST(PrimitivesDraw, PrintsToAPdfPage) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("primitivas.pdf");
  {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
    TPrinterTarget target(&printer);
    TGLaser surface;
    surface.Create(&target, 21, 29.7);
    EXPECT_FALSE(surface.IsScreen);
    target.BeginDoc("primitivas");
    TGRectangulo r(2, 2, 8, 6);
    r.Brush = {kYellow, kFillSolid};
    r.Draw(surface);
    TGLinea guide(2, 10, 19, 10);
    guide.LineStyle = kLineGuide;
    guide.Draw(surface);
    TGPunto p(5, 5);
    p.Draw(surface);
    target.EndDoc();
  }
  QFile pdf(path);
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  const QByteArray bytes = pdf.readAll();
  EXPECT_TRUE(bytes.startsWith("%PDF"));
  EXPECT_TRUE(bytes.contains("/Type /Page"));
}

}  // namespace
}  // namespace pel::test
