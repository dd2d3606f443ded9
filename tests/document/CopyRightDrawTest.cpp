// Pixels of the copyright block on a page image: the white band over whatever the sheet
// drew, its text, the vertical band and the red test-document watermark.
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>

#include "common/TestSupport.h"
#include "document/CopyRight.h"
#include "drawing/Glaser.h"
#include "drawing/QtTargets.h"
#include "objects/GGrupo.h"

namespace pel::test {
namespace {

// An A4 page, screen-like, about 69 pixels to the centimetre.
class CopyRightPixels : public ::testing::Test {
 protected:
  CopyRightPixels() : image(2000, 2100, QImage::Format_ARGB32_Premultiplied), target(&image) {
    image.fill(Qt::white);
    surface.Create(&target, 21, 29.7);
    surface.ClearPage();
  }

  // Paints the page black, as a sheet covered by a filled object would be.
  void BlackPage() {
    surface.SetPen(0, 0);
    surface.SetBrush(0, 0);
    surface.Rectangle(0, 0, 21, 29.7);
  }
  QColor At(double x, double y) {
    target.Flush();
    return image.pixelColor(surface.PixelX(x), surface.PixelY(y));
  }
  // Pixels inside the paper box (cm) that satisfy `ink`.
  int Count(double x1, double y1, double x2, double y2, bool (*ink)(QColor)) {
    target.Flush();
    int n = 0;
    for (int y = surface.PixelY(y1); y <= surface.PixelY(y2); ++y)
      for (int x = surface.PixelX(x1); x <= surface.PixelX(x2); ++x)
        if (ink(image.pixelColor(x, y))) ++n;
    return n;
  }
  static bool White(QColor c) { return c.red() > 240 && c.green() > 240 && c.blue() > 240; }
  static bool Black(QColor c) { return c.red() < 30 && c.green() < 30 && c.blue() < 30; }
  // Small antialiased text is mostly grey.
  static bool Dark(QColor c) { return c.red() < 128 && c.green() < 128 && c.blue() < 128; }
  static bool Red(QColor c) { return c.red() > 180 && c.green() < 90 && c.blue() < 90; }

  // The white band of the shape (a rectangle, or a polygon once turned).
  static TGObjeto* Band(TCopyRight& block) {
    for (int i = 0; block.Shape && i < block.Shape->ChildCount(); ++i) {
      const std::string name = block.Shape->Child(i)->ClassName();
      if (name == "TGRectangulo" || name == "TGPoligono") return block.Shape->Child(i);
    }
    return nullptr;
  }

  QImage image;
  TImageTarget target;
  TGLaser surface;
};

TEST_F(CopyRightPixels, BottomBandIsWhiteWithTextOverTheSheet) {
  ASSERT_GT(surface.PxPerCmY, 60);
  BlackPage();
  TCopyRight block;
  block.ParseCopyrightLine("COPYRIGHT:Laboratorio Central de Ensayos [12]");
  block.DrawCopyright(surface);
  // The band is a little wider than its text and centred on the page less 0.8 cm.
  TGObjeto* band = Band(block);
  ASSERT_NE(band, nullptr);
  const double left = band->Points[0].X, right = band->Points[1].X;
  EXPECT_NEAR(left + right, 21 - 0.8, 1e-9);
  EXPECT_GT(right - left, 3);

  // It spans y 27.75 to 27.95: white at its ends, black around it.
  EXPECT_TRUE(White(At(left + 0.1, 27.85)));
  EXPECT_TRUE(White(At(right - 0.1, 27.85)));
  EXPECT_TRUE(Black(At(left - 0.2, 27.85)));
  EXPECT_TRUE(Black(At(right + 0.2, 27.85)));
  EXPECT_TRUE(Black(At(10.1, 27.6)));
  EXPECT_TRUE(Black(At(10.1, 28.1)));
  // The text is drawn inside the band, clear of its ends.
  EXPECT_GT(Count(left + 0.3, 27.76, right - 0.3, 27.94, Dark), 50);
  EXPECT_EQ(Count(left + 0.02, 27.76, left + 0.2, 27.94, Dark), 0);
}

TEST_F(CopyRightPixels, VerticalBandAlongTheRightEdge) {
  BlackPage();
  TCopyRight block;
  block.ParseCopyrightLine("COPYRIGHT:Laboratorio Central de Ensayos {0}");
  block.DrawCopyright(surface);
  TGObjeto* band = Band(block);
  ASSERT_NE(band, nullptr);
  const double top = band->MinY(), bottom = band->MaxY();
  EXPECT_NEAR(top + bottom, 29.7, 1e-6);
  EXPECT_GT(bottom - top, 3);

  // From x 20.425 to 20.8, centred on the page height.
  EXPECT_TRUE(White(At(20.6, top + 0.1)));
  EXPECT_TRUE(White(At(20.6, bottom - 0.1)));
  EXPECT_TRUE(Black(At(20.6, top - 0.2)));
  EXPECT_TRUE(Black(At(20.3, 14.85)));
  EXPECT_TRUE(Black(At(20.9, 14.85)));
  EXPECT_GT(Count(20.45, top + 0.3, 20.78, bottom - 0.3, Dark), 50);
  EXPECT_EQ(Count(20.45, top + 0.02, 20.78, top + 0.2, Dark), 0);
}

TEST_F(CopyRightPixels, TestDocumentShowsTheRedWatermark) {
  TCopyRight block;
  block.ParseCopyrightLine("COPYRIGHT:PRUEBAS");
  block.DrawCopyright(surface);
  // Red across the middle of the page, none near the corners.
  EXPECT_GT(Count(8.5, 12.85, 12.5, 16.85, Red), 1000);
  EXPECT_EQ(Count(0.5, 0.5, 4, 4, Red), 0);
  // "PRUEBAS" in the bottom band, 0.5 cm above the page edge.
  EXPECT_GT(Count(9, 28.96, 12, 29.19, Dark), 20);
}

}  // namespace
}  // namespace pel::test
