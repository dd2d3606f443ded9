// Drawing pictures: the stretched picture on paper and screen, and the on-screen
// placeholder (dotted box with diagonals; the file name only when there is no picture).
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "DrawTestSupport.h"
#include "common/TestSupport.h"
#include "drawing/DrawingTestSupport.h"
#include "drawing/RecordingCanvas.h"
#include "drawing/QtTargets.h"
#include "objects/GBitMap.h"

namespace pel::test {
namespace {

// The shared A4 page image of the object tests (white paper, colours as 0x00BBGGRR).
using Page = PageImage;

// A PNG whose left half is red and right half blue.
std::string HalvesPng(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixelColor(x, y, x < w / 2 ? QColor(255, 0, 0) : QColor(0, 0, 255));
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return std::string(data.constData(), static_cast<size_t>(data.size()));
}

TEST(BitmapDraw, EmbeddedPngIsStretchedIntoItsRectangle) {
  for (TTargetKind kind : {TTargetKind::Printer, TTargetKind::Screen}) {
    SCOPED_TRACE(kind == TTargetKind::Screen ? "screen" : "paper");
    Page page(kind);
    TGBitMap b("logo.png", 2, 3, 10, 5);
    b.LoadPicture(HalvesPng(4, 2), "");
    b.Draw(page.surface);
    EXPECT_EQ(page.At(3, 4), kRed);
    EXPECT_EQ(page.At(4.5, 3.2), kRed);
    EXPECT_EQ(page.At(7.5, 4.8), kBlue);
    EXPECT_EQ(page.At(9.8, 4), kBlue);
    EXPECT_EQ(page.At(10.3, 4), kWhite);
    EXPECT_EQ(page.At(6, 5.3), kWhite);
    EXPECT_EQ(page.At(1.7, 4), kWhite);
  }
}

class BitmapPlaceholder : public ::testing::Test {
 protected:
  void SetUp() override {
    surface.Create(&target, 21, 29.7);
    surface.ClearPage();
    canvas.Calls.clear();  // the desk and the page
  }
  // Lines, rectangles and texts drawn, with their pen style.
  std::vector<std::string> Drawn() {
    std::vector<std::string> out;
    for (const TCanvasCall& c : canvas.Calls)
      if (c.Op == "Line" || c.Op == "Rectangle" || c.Op == "TextOut" || c.Op == "StretchDraw")
        out.push_back(c.Op + (c.Op == "TextOut" ? " " + c.Text : "") + (c.PenStyle == kPenDotted ? " dotted" : ""));
    return out;
  }
  RecordingCanvas canvas;
  FakeTarget target{TTargetKind::Screen, 1000, 1414, &canvas};
  TGLaser surface;
};

TEST_F(BitmapPlaceholder, WithoutPictureTheScreenShowsTheBoxAndTheName) {
  TGBitMap b("C:\\x\\perdido.png", 2, 3, 10, 5);
  b.Draw(surface);
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"Rectangle dotted", "Line dotted", "Line dotted",
                                               "TextOut C:\\x\\perdido.png"}));
  const TCanvasCall& box = canvas.Calls[0];
  EXPECT_EQ(box.BrushStyle, kFillNone);
  EXPECT_EQ(box.PenColor, 0);
}

TEST_F(BitmapPlaceholder, FastDrawShowsTheBoxButNotTheName) {
  TGBitMap b("logo.png", 2, 3, 10, 5);
  b.LoadPicture(HalvesPng(4, 2), "");
  surface.FastDraw = 1;
  b.Draw(surface);
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"Rectangle dotted", "Line dotted", "Line dotted"}));
  canvas.Calls.clear();
  surface.FastDraw = 0;
  b.Draw(surface);
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"StretchDraw"}));
}

TEST(BitmapDraw, PaperShowsNothingWithoutAPicture) {
  RecordingCanvas canvas;
  FakeTarget target{TTargetKind::Printer, 2100, 2970, &canvas};
  TGLaser surface;
  surface.Create(&target, 21, 29.7);
  TGBitMap b("perdido.png", 2, 3, 10, 5);
  b.Draw(surface);
  surface.FastDraw = 1;
  b.Draw(surface);
  EXPECT_TRUE(canvas.Calls.empty());
}

}  // namespace
}  // namespace pel::test
