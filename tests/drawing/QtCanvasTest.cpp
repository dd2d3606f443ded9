// Pixels the Qt canvas and the surface put on an image.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFontInfo>
#include <numbers>

#include "drawing/DrawingTestSupport.h"
#include "drawing/Glaser.h"
#include "drawing/Picture.h"
#include "drawing/QtTargets.h"
#include "drawing/RecordingCanvas.h"
#include "drawing/SymbolFont.h"
#include "support/Errors.h"

namespace pel {
namespace {

using test::PixelColor;

TEST(QtCanvas, RectangleCoversThePlatformsPixels) {
  QImage img(40, 40, QImage::Format_ARGB32_Premultiplied);
  img.fill(QColor(128, 128, 128));
  {
    QtCanvas c(&img, 96, 96, 96);
    c.SetPenColor(0);
    c.SetPenWidth(1);
    c.SetBrushColor(0x0000FF);
    c.Rectangle(20, 20, 10, 10);  // corners in any order
    c.SetPenStyle(psClear);
    c.Rectangle(25, 30, 35, 35);
  }
  EXPECT_EQ(PixelColor(img, 10, 10), 0);
  EXPECT_EQ(PixelColor(img, 19, 19), 0);
  EXPECT_EQ(PixelColor(img, 19, 15), 0);
  EXPECT_EQ(PixelColor(img, 15, 15), 0x0000FF);
  EXPECT_EQ(PixelColor(img, 20, 20), 0x808080);
  EXPECT_EQ(PixelColor(img, 9, 15), 0x808080);
  // Without a pen only the fill, over x1..x2-1.
  EXPECT_EQ(PixelColor(img, 25, 30), 0x0000FF);
  EXPECT_EQ(PixelColor(img, 34, 34), 0x0000FF);
  EXPECT_EQ(PixelColor(img, 35, 34), 0x808080);
}

TEST(QtCanvas, FillCodesAreSolidClearOrTransparentHatches) {
  // For each code: whether some interior rows are fully painted, some fully untouched,
  // and the same for columns.
  const struct {
    int code;
    bool solidRows, clearRows, solidCols, clearCols, anyPainted;
  } cases[] = {
      {bsSolid, true, false, true, false, true},
      {bsClear, false, true, false, true, false},
      {bsHorizontal, true, true, false, false, true},
      {bsVertical, false, false, true, true, true},
      {bsCross, true, false, true, false, true},
      {bsFDiagonal, false, false, false, false, true},
      {bsBDiagonal, false, false, false, false, true},
      {bsDiagCross, false, false, false, false, true},
  };
  for (const auto& k : cases) {
    QImage img = test::WhiteImage(60, 60);
    {
      QtCanvas c(&img, 96, 96, 96);
      c.SetPenStyle(psClear);
      c.SetBrushColor(0x0000FF);
      c.SetBrushStyle(k.code);
      c.Rectangle(0, 0, 60, 60);
    }
    bool solidRow = false, clearRow = false, solidCol = false, clearCol = false, any = false;
    for (int i = 10; i < 50; ++i) {
      bool rowAll = true, rowNone = true, colAll = true, colNone = true;
      for (int j = 10; j < 50; ++j) {
        const bool r = PixelColor(img, j, i) == 0x0000FF;
        const bool c = PixelColor(img, i, j) == 0x0000FF;
        rowAll &= r;
        rowNone &= !r && PixelColor(img, j, i) == 0xFFFFFF;
        colAll &= c;
        colNone &= !c && PixelColor(img, i, j) == 0xFFFFFF;
        any |= r;
      }
      solidRow |= rowAll;
      clearRow |= rowNone;
      solidCol |= colAll;
      clearCol |= colNone;
    }
    EXPECT_EQ(solidRow, k.solidRows) << k.code;
    EXPECT_EQ(clearRow, k.clearRows) << k.code;
    EXPECT_EQ(solidCol, k.solidCols) << k.code;
    EXPECT_EQ(clearCol, k.clearCols) << k.code;
    EXPECT_EQ(any, k.anyPainted) << k.code;
  }
}

TEST(QtCanvas, DocumentFontsResolveToMetricCompatibleFaces) {
  QImage img = test::WhiteImage(10, 10);
  QtCanvas c(&img, 96, 96, 96);
  const struct {
    const char* name;
    const char* family;
  } cases[] = {
      {"Arial", "Liberation Sans"},
      {"ARIAL", "Liberation Sans"},
      {"Times New Roman", "Liberation Serif"},
      {"Courier New", "Liberation Mono"},
      {"MS Sans Serif", "Liberation Sans"},
      {"Arial Black", "Liberation Sans"},
  };
  for (const auto& k : cases) {
    c.SetFontName(k.name);
    EXPECT_EQ(QFontInfo(c.CurrentQFont()).family().toStdString(), k.family) << k.name;
  }
  c.SetFontName("Arial Black");
  EXPECT_GE(QFontInfo(c.CurrentQFont()).weight(), QFont::Bold);
  // Metric compatibility: the same text is as wide in Arial as in its stand-in.
  c.SetFontSize(30);
  c.SetFontName("Arial");
  const int arial = c.TextWidth("Resultado del ensayo");
  c.SetFontName("Liberation Sans");
  EXPECT_EQ(arial, c.TextWidth("Resultado del ensayo"));
}

TEST(QtCanvas, SymbolBytesMapToTheirCharacters) {
  EXPECT_EQ(SymbolToUnicode('m'), U'\u00B5');
  EXPECT_EQ(SymbolToUnicode('p'), U'\u03C0');
  EXPECT_EQ(SymbolToUnicode('W'), U'\u03A9');
  EXPECT_EQ(SymbolToUnicode(0xB1), U'\u00B1');
  EXPECT_EQ(SymbolToUnicode(0xB3), U'\u2265');
  EXPECT_EQ(SymbolToUnicode('2'), U'2');
  EXPECT_EQ(SymbolToUnicode(0x80), U'\u20AC');  // empty in Symbol: Windows-1252 meaning

  // "<s>p" draws pi, not p.
  auto render = [](const std::string& text) {
    QImage img = test::WhiteImage(200, 100);
    TImageTarget target(&img, TTargetKind::Printer);
    TGLaser l;
    l.Create(&target, 2, 1);
    TFont f;
    f.Size = 30;
    l.TextOutPx(10, 10, 0, text, f);
    target.Flush();
    return img;
  };
  const QImage symbol = render("<s>p");
  EXPECT_NE(symbol, render("p"));
  EXPECT_FALSE(test::InkBox(symbol, symbol.rect(), test::Dark).isNull());
}

TEST(QtCanvas, PicturesDecodeByTheirNameAndStretch) {
  QImage source(2, 2, QImage::Format_RGB32);
  source.fill(QColor(255, 0, 0));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  source.save(&buffer, "PNG");
  const std::string bytes(png.constData(), png.size());

  TPicture picture;
  picture.LoadFromBytes(bytes, "png");
  EXPECT_EQ(picture.Width(), 2);
  EXPECT_EQ(picture.Height(), 2);
  EXPECT_EQ(picture.Bytes(), bytes);

  TPicture wrong;
  EXPECT_THROW(wrong.LoadFromBytes(bytes, "BMP"), EVXException);  // a PNG named .bmp
  EXPECT_TRUE(wrong.Empty());
  wrong.LoadFromBytes("", "PNG");
  EXPECT_TRUE(wrong.Empty());

  QImage img = test::WhiteImage(100, 100);
  TImageTarget target(&img, TTargetKind::Printer);
  TGLaser l;
  l.Create(&target, 10, 10);  // 10 pixels per cm
  l.DrawPicture(picture, 2, 2, 5, 4);
  l.DrawPicture(TPicture(), 6, 6, 9, 9);  // nothing to draw
  target.Flush();
  EXPECT_EQ(PixelColor(img, 21, 21), 0x0000FF);
  EXPECT_EQ(PixelColor(img, 48, 38), 0x0000FF);
  EXPECT_EQ(PixelColor(img, 51, 30), 0xFFFFFF);
  EXPECT_EQ(PixelColor(img, 70, 70), 0xFFFFFF);
}

// A screen image with a recorder in front, so the test knows where each run went.
struct ScreenText {
  ScreenText() : img(test::WhiteImage(600, 300)), target(&img), rec(&target.QtCanvasRef()),
                 recTarget(TTargetKind::Screen, 600, 300, &rec) {
    l.Create(&recTarget, 6, 3);  // 100 pixels per cm before zoom
    l.Zoom = 1;
    rec.Calls.clear();
    img.fill(Qt::white);
    font.Size = 90;  // 45 points: an em of 0.6 cm, 60 pixels
  }
  void Flush() { target.Flush(); }
  QImage img;
  TImageTarget target;
  RecordingCanvas rec;
  test::FakeTarget recTarget;
  TGLaser l;
  TFont font;
};

TEST(GlaserPixels, SubscriptTwoSitsLowerThanItsNeighbours) {
  ScreenText t;
  t.l.TextOut(0, "H<v>2O", 0.5, 2, 0, &t.font, 0);
  t.Flush();
  ASSERT_EQ(t.rec.Calls.size(), 3u);
  const int xH = t.rec.Calls[0].Args[0], x2 = t.rec.Calls[1].Args[0], xO = t.rec.Calls[2].Args[0];
  const QRect h = test::InkBox(t.img, QRect(xH, 0, x2 - xH, 300), test::Dark);
  const QRect two = test::InkBox(t.img, QRect(x2, 0, xO - x2, 300), test::Dark);
  const QRect o = test::InkBox(t.img, QRect(xO, 0, 600 - xO, 300), test::Dark);
  ASSERT_FALSE(h.isNull());
  ASSERT_FALSE(two.isNull());
  ASSERT_FALSE(o.isNull());
  EXPECT_GT(two.bottom(), h.bottom() + 10);  // lowered by 40 % of the line height
  EXPECT_LT(two.height(), h.height());       // drawn at 70 %
  EXPECT_NEAR(o.bottom(), h.bottom(), 2);
  // The whole text sits on the given point: its box's bottom at y = 2 cm.
  EXPECT_LE(h.bottom(), t.l.PixelY(2));
}

TEST(GlaserPixels, ColourTagPaintsGreenOnlyInside) {
  ScreenText t;
  t.l.TextOut(0, "HH<color:090>HH</color>HH", 0.2, 2, 0, &t.font, 0);
  t.Flush();
  ASSERT_EQ(t.rec.Calls.size(), 3u);
  const int x1 = t.rec.Calls[1].Args[0], x2 = t.rec.Calls[2].Args[0];
  EXPECT_TRUE(test::InkBox(t.img, QRect(0, 0, x1, 300), test::Greenish).isNull());
  EXPECT_FALSE(test::InkBox(t.img, QRect(x1, 0, x2 - x1, 300), test::Greenish).isNull());
  EXPECT_TRUE(test::InkBox(t.img, QRect(x2, 0, 600 - x2, 300), test::Greenish).isNull());
  EXPECT_FALSE(test::InkBox(t.img, QRect(x2, 0, 600 - x2, 300), test::Dark).isNull());
}

TEST(GlaserPixels, RotatedTextRunsDownTheImage) {
  QImage img = test::WhiteImage(300, 600);
  TImageTarget target(&img);
  TGLaser l;
  l.Create(&target, 3, 6);
  l.Zoom = 1;
  img.fill(Qt::white);
  TFont f;
  f.Size = 60;
  l.TextOut(0, "HHHHHH", 1, 1, std::numbers::pi / 2, &f, 0);
  target.Flush();
  const QRect ink = test::InkBox(img, img.rect(), test::Dark);
  ASSERT_FALSE(ink.isNull());
  EXPECT_GT(ink.height(), 3 * ink.width());
  // The bottom edge of the box runs down from the point; the letters stand to its right.
  EXPECT_GE(ink.left(), l.PixelX(1) - 2);
  EXPECT_GE(ink.top(), l.PixelY(1) - 2);
  EXPECT_LE(ink.right(), l.PixelX(1) + l.TextHeightPx(f, "H") + 2);
}

TEST(GlaserPixels, MeasuredWidthMatchesTheInk) {
  // Layout trusts the measurement: word-by-word screen drawing ends where the text was
  // measured to end, also at zooms where the device font rounds up to a whole point
  // (10.5 points here, drawn at 10.5 and not 11 so words do not run into each other).
  ScreenText t;
  t.l.Zoom = 0.421;
  t.font.Size = 50;
  const std::string text = "<b>Resultado del ensayo</b> <i>de</i> tracci\xf3n <b>negrita</b> fin";
  const int w = t.l.TextWidthPx(t.font, text, false);
  t.l.TextOutPx(10, 50, 0, text, t.font);
  t.Flush();
  const QRect ink = test::InkBox(t.img, t.img.rect(), test::Dark);
  EXPECT_NEAR(ink.right(), 10 + w, 3);

  // The space after a bold word stays blank.
  t.img.fill(Qt::white);
  t.rec.Calls.clear();
  t.l.TextOutPx(10, 50, 0, "<b>negrita</b> fin", t.font);
  t.Flush();
  ASSERT_EQ(t.rec.Calls.size(), 3u);
  const int spaceX = t.rec.Calls[1].Args[0], finX = t.rec.Calls[2].Args[0];
  ASSERT_GT(finX - spaceX, 2);
  EXPECT_TRUE(test::InkBox(t.img, QRect(spaceX + 1, 0, finX - spaceX - 2, 300), test::Dark).isNull());
}

// An A4 page shown 1000 pixels wide: the size of `vxg render` and of a zoomed-out viewer.
struct A4Screen {
  explicit A4Screen(int width = 1000)
      : img(test::WhiteImage(width, width * 297 / 210)), target(&img), rec(&target.QtCanvasRef()),
        recTarget(TTargetKind::Screen, img.width(), img.height(), &rec) {
    l.Create(&recTarget, 21, 29.7);
    rec.Calls.clear();
    img.fill(Qt::white);
  }
  QImage img;
  TImageTarget target;
  RecordingCanvas rec;
  test::FakeTarget recTarget;
  TGLaser l;
};

// Left and right edges of the ink in the rows from `top` to `bottom`, to a fraction of a
// pixel: the edge columns count by how much of them the darkest pixel covers.
struct InkEdges {
  double left = 0, right = 0;
  bool found = false;
};
InkEdges EdgesOfInk(const QImage& img, int top, int bottom) {
  InkEdges e;
  auto coverage = [&](int x) {
    int darkest = 255;
    for (int y = std::max(0, top); y <= std::min(img.height() - 1, bottom); ++y)
      darkest = std::min(darkest, qGray(img.pixel(x, y)));
    return (255 - darkest) / 255.0;
  };
  int first = -1, last = -1;
  for (int x = 0; x < img.width(); ++x)
    if (coverage(x) > 0.02) {
      if (first < 0) first = x;
      last = x;
    }
  if (first < 0) return e;
  e.found = true;
  e.left = first + 1 - coverage(first);
  e.right = last + coverage(last);
  return e;
}

// Small text keeps the gaps between its words: each word is drawn exactly as wide as it
// was measured and placed, not at a device font rounded up to whole pixels per em.
TEST(GlaserPixels, SmallTextKeepsItsWordGaps) {
  for (const int size : {17, 20, 23, 25, 27}) {  // about 5 to 8 pixels per em
    A4Screen t;
    TFont font;
    font.Size = size;
    const std::string text = "Laboratorio Pelmora de Ensayos";
    t.l.TextOut(0, text, 2, 20, 0, &font, 0);
    t.target.Flush();
    ASSERT_EQ(t.rec.Calls.size(), 4u) << size;
    const int bottom = t.l.PixelY(20), top = bottom - t.l.TextHeightPx(font, text);
    // Between the end of each word's ink and the start of the next word there is a column
    // of paper without any ink.
    for (size_t w = 1; w < t.rec.Calls.size(); ++w) {
      const int next = t.rec.Calls[w].Args[0];
      const int spaceStart = next - t.l.TextWidthPx(font, " ", false);
      bool blank = false;
      for (int x = spaceStart; x < next + 1 && !blank; ++x) {
        bool ink = false;
        for (int y = top; y <= bottom && !ink; ++y) ink = qGray(t.img.pixel(x, y)) < 235;
        blank = !ink;
      }
      EXPECT_TRUE(blank) << "size " << size << ", before \"" << t.rec.Calls[w].Text << "\"";
    }
  }
}

// A long word is drawn within a pixel of the width it was measured with, at every size:
// glyphs are as large as the measurement says, not a whole number of pixels per em.
TEST(GlaserPixels, DrawnWidthFollowsTheMeasuredWidth) {
  const std::string word = "Hipopotomonstrosesquipedalismo";  // 30 letters
  // The ink of a word is its measured advance less the bearings at both ends, and those
  // scale with the em: a large size gives their share of the advance.
  auto inkAndAdvance = [&](A4Screen& t, int size) {
    TFont font;
    font.Size = size;
    t.img.fill(Qt::white);
    t.l.TextOut(0, word, 0.5, 25, 0, &font, 0);
    t.target.Flush();
    const int bottom = t.l.PixelY(25);
    const InkEdges e = EdgesOfInk(t.img, bottom - t.l.TextHeightPx(font, word), bottom);
    EXPECT_TRUE(e.found) << size;
    return std::pair{e.right - e.left, t.l.TextWidthPx(font, word, false)};
  };
  A4Screen large(2000);
  const auto [refInk, refAdvance] = inkAndAdvance(large, 120);
  const double inkShare = refInk / refAdvance;
  for (const int width : {1000, 2000}) {
    A4Screen t(width);
    for (int size = 12; size <= 60; size += 2) {
      const auto [ink, advance] = inkAndAdvance(t, size);
      EXPECT_NEAR(ink, advance * inkShare, 1.0) << "size " << size << " on " << width << " pixels";
    }
  }
}

}  // namespace
}  // namespace pel
