// The image canvas draws runs of lines and rectangle outlines together: the pixels must be
// those of every line drawn alone, in the order asked. And the recording canvas's stand-in
// metrics stay within an int whatever it is asked to measure.
#include <gtest/gtest.h>

#include <QPainter>
#include <climits>
#include <string>
#include <vector>

#include "drawing/DrawingTestSupport.h"
#include "drawing/QtCanvas.h"
#include "drawing/QtTargets.h"
#include "drawing/RecordingCanvas.h"

namespace pel {
namespace {

struct Side {
  int x1, y1, x2, y2;
};

// The four sides of the box (x0, y0)-(x1, y1) as objects draw them: across the top first
// or, with `down`, down the left side first.
std::vector<Side> Outline(int x0, int y0, int x1, int y1, bool down = false) {
  if (down) return {{x0, y0, x0, y1}, {x0, y1, x1, y1}, {x1, y1, x1, y0}, {x1, y0, x0, y0}};
  return {{x0, y0, x1, y0}, {x1, y0, x1, y1}, {x1, y1, x0, y1}, {x0, y1, x0, y0}};
}

struct Stroke {
  int color, width, style;
  std::vector<Side> sides;
};

QColor Colour(int c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Every line on its own QPainter call, in the canvas's pens: what the canvas always drew.
QImage EachLineAlone(const std::vector<Stroke>& strokes, const QRect& clip) {
  QImage img = test::WhiteImage(120, 90);
  QPainter p(&img);
  if (!clip.isNull()) p.setClipRect(clip);
  for (const Stroke& s : strokes) {
    QPen pen(Colour(s.color));
    pen.setWidth(s.width);
    if (s.style == psDot) pen.setStyle(Qt::DotLine);
    if (s.width > 1) {
      pen.setCapStyle(Qt::RoundCap);
      pen.setJoinStyle(Qt::RoundJoin);
    }
    p.setPen(pen);
    for (const Side& l : s.sides) p.drawLine(l.x1, l.y1, l.x2, l.y2);
  }
  return img;
}

QImage ThroughTheCanvas(const std::vector<Stroke>& strokes, const QRect& clip) {
  QImage img = test::WhiteImage(120, 90);
  TImageTarget target(&img);
  TCanvas& c = *target.Canvas();
  if (!clip.isNull()) c.SetClipRect(clip.left(), clip.top(), clip.right() + 1, clip.bottom() + 1);
  for (const Stroke& s : strokes) {
    c.SetPenColor(s.color);
    c.SetPenWidth(s.width);
    c.SetPenStyle(s.style);
    for (const Side& l : s.sides) c.Line(l.x1, l.y1, l.x2, l.y2);
  }
  target.Flush();
  return img;
}

TEST(CanvasRuns, LinesDrawnTogetherCoverTheSamePixels) {
  const struct {
    const char* what;
    std::vector<Stroke> strokes;
    QRect clip;
  } cases[] = {
      {"outlines, thin to wide",
       {{0x0000FF, 0, psSolid, Outline(5, 5, 30, 25)},
        {0x00FF00, 1, psSolid, Outline(40, 5, 60, 30, true)},
        {0xFF0000, 2, psSolid, Outline(70, 5, 100, 20)},
        {0x008080, 3, psSolid, Outline(100, 60, 75, 40, true)},
        {0x800080, 5, psSolid, Outline(10, 40, 40, 80)},
        {0x808000, 8, psSolid, Outline(50, 50, 58, 56)}},
       {}},
      {"outlines off the image and under a clip",
       {{0x0000FF, 4, psSolid, Outline(-10, -8, 20, 15)},
        {0x00FF00, 1, psSolid, Outline(100, 70, 130, 100)},
        {0xFF0000, 6, psSolid, Outline(30, 30, 90, 70, true)}},
       QRect(10, 10, 70, 50)},
      {"dotted outlines keep their pattern per side",
       {{0x000000, 0, psDot, Outline(5, 5, 50, 40)}, {0x0000FF, 3, psDot, Outline(60, 10, 110, 80)}},
       {}},
      {"sides that close no box, runs broken by a new pen",
       {{0x0000FF, 3, psSolid, {{5, 5, 40, 5}, {40, 5, 40, 30}, {40, 30, 5, 30}, {5, 30, 6, 6}}},
        {0x00FF00, 4, psSolid, {{50, 10, 80, 10}, {80, 10, 80, 40}}},
        {0xFF0000, 4, psSolid, {{80, 40, 50, 40}, {50, 40, 50, 10}}},
        {0x000000, 2, psSolid, {{10, 50, 10, 50}, {10, 50, 40, 50}, {40, 50, 40, 50}}}},
       {}},
      {"thin polylines and crossing runs",
       {{0x0000FF, 0, psSolid, {{5, 5, 60, 80}, {60, 80, 110, 10}, {110, 10, 5, 85}}},
        {0xFF0000, 1, psSolid, {{0, 45, 119, 45}, {60, 0, 60, 89}, {5, 5, 5, 5}}},
        {0x0000FF, 0, psSolid, {{20, 70, 100, 70}}}},
       {}},
  };
  for (const auto& c : cases) {
    const QImage want = EachLineAlone(c.strokes, c.clip);
    const QImage got = ThroughTheCanvas(c.strokes, c.clip);
    int differing = 0;
    for (int y = 0; y < want.height(); ++y)
      for (int x = 0; x < want.width(); ++x) differing += want.pixel(x, y) != got.pixel(x, y);
    EXPECT_EQ(differing, 0) << c.what;
  }
}

// Lines held back are drawn before whatever comes next, and before the image is read.
TEST(CanvasRuns, HeldLinesKeepTheirPlaceInTheDrawingOrder) {
  QImage img = test::WhiteImage(60, 60);
  TImageTarget target(&img);
  TCanvas& c = *target.Canvas();
  c.SetPenColor(0x0000FF);
  c.SetPenWidth(0);
  c.Line(0, 10, 60, 10);
  c.SetPenWidth(3);
  for (const Side& s : Outline(5, 20, 25, 40)) c.Line(s.x1, s.y1, s.x2, s.y2);
  // A box in its own colour over both: it must cover them.
  c.SetPenColor(0x00FF00);
  c.SetPenWidth(0);
  c.SetBrushColor(0x00FF00);
  c.SetBrushStyle(bsSolid);
  c.Rectangle(0, 5, 15, 45);
  // The last sides of a box still open when the drawing ends.
  c.SetPenColor(0xFF0000);
  c.SetPenWidth(2);
  c.Line(30, 50, 55, 50);
  c.Line(55, 50, 55, 58);
  target.Flush();
  EXPECT_EQ(test::PixelColor(img, 10, 10), 0x00FF00);
  EXPECT_EQ(test::PixelColor(img, 5, 30), 0x00FF00);
  EXPECT_EQ(test::PixelColor(img, 40, 10), 0x0000FF);
  EXPECT_EQ(test::PixelColor(img, 25, 30), 0x0000FF);
  EXPECT_EQ(test::PixelColor(img, 40, 50), 0xFF0000);
  EXPECT_EQ(test::PixelColor(img, 55, 54), 0xFF0000);
}

// A plain box outlined in its own colour is filled in one go; boxes at the image's edge or
// under a clip, and boxes of one pixel, keep their pixels.
TEST(CanvasRuns, BoxesOutlinedInTheirOwnColourKeepTheirPixels) {
  const QRect boxes[] = {{5, 5, 20, 12}, {-5, 30, 20, 10}, {50, 50, 30, 30}, {30, 5, 1, 1},
                         {40, 5, 2, 2}, {30, 20, 1, 15}, {100, 70, 20, 20}};
  for (const bool clipped : {false, true}) {
    QImage want = test::WhiteImage(120, 90), got = want;
    {
      QPainter p(&want);
      if (clipped) p.setClipRect(QRect(10, 10, 60, 60));
      p.setPen(QPen(QColor(0, 0, 255), 0));
      p.setBrush(QColor(0, 0, 255));
      for (const QRect& b : boxes) p.drawRect(QRectF(b.x(), b.y(), b.width() - 1, b.height() - 1));
    }
    TImageTarget target(&got);
    TCanvas& c = *target.Canvas();
    if (clipped) c.SetClipRect(10, 10, 70, 70);
    c.SetPenColor(0xFF0000);
    c.SetPenWidth(0);
    c.SetBrushColor(0xFF0000);
    for (const QRect& b : boxes) c.Rectangle(b.x(), b.y(), b.x() + b.width(), b.y() + b.height());
    target.Flush();
    EXPECT_EQ(want, got) << (clipped ? "clipped" : "unclipped");
  }
}

// Without a device every character is half an em: a text of tens of megabytes in a large
// font, or a font of absurd size, measures up to the largest int instead of overflowing.
TEST(RecordingCanvas, StandInMetricsStayWithinAnInt) {
  const std::string longLine(33587200, 'x'), word = "word";
  const struct {
    const std::string* text;
    int points, ppi;
    int width, height;
  } cases[] = {
      {&longLine, 57, 96, 1276313600, 76},  // 33587200 * 76 passes INT_MAX before halving
      {&longLine, 300, 96, INT_MAX, 400},
      {&longLine, INT_MAX, 96, INT_MAX, INT_MAX},
      {&word, INT_MIN, 96, INT_MAX, INT_MAX},
      {&word, INT_MAX, INT_MAX, INT_MAX, INT_MAX},
      {&word, 8, 96, 22, 11},
      {&word, 0, 96, 2, 1},
  };
  for (const auto& c : cases) {
    RecordingCanvas canvas(nullptr, c.ppi);
    canvas.SetFontSize(c.points);
    EXPECT_EQ(canvas.TextWidth(*c.text), c.width) << c.text->size() << " characters, " << c.points << " pt at " << c.ppi;
    EXPECT_EQ(canvas.TextHeight(*c.text), c.height) << c.points << " pt at " << c.ppi;
  }
}

}  // namespace
}  // namespace pel
