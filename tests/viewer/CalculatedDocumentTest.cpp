// A document whose drawing depends on what its calculator computes, opened in the real
// window: what shows is the computed drawing, not the one stored in the file.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>

#include "common/TestSupport.h"
#include "document/GPagina.h"
#include "drawing/Glaser.h"
#include "objects/GPrimitives.h"
#include "scripting/Calculator.h"
#include "viewer/PelmoraMain.h"
#include "viewer/ViewerTestSupport.h"

namespace pel {
namespace {

const QRgb kRed = qRgb(0xFF, 0, 0);

TEST(CalculatedDocument, OpensWithTheCalculatorsValuesInItsDrawing) {
  test::Recorder().Clear();
  QTemporaryDir dir;
  // Stored: a hairline at y = 8. The calculator moves it to y = 4 and makes it 60 wide.
  auto doc = test::MakeDocument(1);
  auto calc = std::make_unique<TGCalc>("CALC1");
  calc->Script = "ANCHO := 59;\r\nY := 2 * 2;\r\n";
  calc->AddVar("ANCHO")->SetValueText("0");
  calc->AddVar("Y")->SetValueText("8");
  calc->NeedsRun = false;  // the file keeps the stored values
  doc->Sheet(0)->AddObject(std::move(calc));
  auto line = std::make_unique<TGLinea>(2, 8, 19, 8);
  line->SetColor(0x000000FF);
  line->SetPointsExpr("(2,[CALC1.Y]) (19,[calc1.y])");
  line->SetWidthExpr("[CALC1.ANCHO]+1");
  doc->Sheet(0)->AddObject(std::move(line));
  const QString file = test::WriteDocument(*doc, dir.filePath("calculado.vxg"));

  test::FakeLauncher launcher;
  TFPelmora w({file}, &launcher);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  for (int i = 0; i < 50 && w.FirstActivationPending(); ++i) QTest::qWait(10);
  EXPECT_EQ(w.Document().SheetCount(), 1);

  TGLaser& s = w.Surface();
  const QImage& image = w.Imagen()->Image();
  const int x = s.PixelX(10);
  const int y = s.PixelY(4);
  ASSERT_LT(s.PixelY(8), image.height());
  EXPECT_EQ(image.pixel(x, y), kRed);
  EXPECT_NE(image.pixel(x, s.PixelY(8)), kRed);
  // As thick as a pen of 60 on this zoom.
  int top = y;
  int bottom = y;
  while (top > 0 && image.pixel(x, top - 1) == kRed) --top;
  while (bottom + 1 < image.height() && image.pixel(x, bottom + 1) == kRed) ++bottom;
  const double expected = 60 * s.Zoom * s.PxPerCmX / 100;
  EXPECT_GE(expected, 4);  // thick enough on this view to tell from a hairline
  EXPECT_NEAR(bottom - top + 1, expected, 2);
  EXPECT_TRUE(test::Recorder().entries.empty());
}

}  // namespace
}  // namespace pel
