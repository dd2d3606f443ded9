// Pens and texts of metafiles drawn as their records say: dashes, end caps, joins and
// the mitre limit; characters at their stored advances, aligned, with the character
// extra and a height that follows the picture's scale; background of styled lines and
// hatches. Pictures are 200 x 100 logical units played one unit to one pixel.
#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "drawing/DrawingTestSupport.h"
#include "drawing/MetafileBuilders.h"

namespace pel::test {
namespace {

constexpr int64_t kGeometric = 0x10000, kFlat = 0x200, kSquare = 0x100, kBevel = 0x1000, kMiter = 0x2000;

// Antialiased one-pixel lines at whole coordinates share two rows: a probe looks at the
// pixel and the one above it.
bool InkAt(const QImage& img, int x, int y) {
  for (int yy : {y - 1, y})
    if (yy >= 0 && img.pixelColor(x, yy).red() < 200) return true;
  return false;
}
bool PaperAt(const QImage& img, int x, int y) {
  for (int yy : {y - 1, y})
    if (yy >= 0 && img.pixelColor(x, yy).lightness() < 235) return false;
  return true;
}

struct Probe {
  int x, y;
  bool ink;
};
struct PenCase {
  const char* what;
  std::string bytes;
  std::vector<Probe> probes;
};

std::string WmfPicture(const Wmf& w) { return w.Bytes(true, 0, 0, 200, 100, 96); }

// A line from (10, y) to (190, y) with the pen given.
std::string WmfLine(int style, int width, int y) {
  Wmf w;
  w.Pen(style, width, 0);
  w.Select(0);
  w.Line(10, y, 190, y);
  return WmfPicture(w);
}

std::string EmfLine(int64_t style, int width, std::vector<int> dashes, int y) {
  Emf e;
  e.ExtPen(1, style, width, 0, std::move(dashes));
  e.Select(1);
  e.Line(10, y, 190, y);
  return e.Bytes(200, 100);
}

// A 10 wide line from (50, 50) to (150, 50) with the end cap given.
std::string EmfCap(int64_t cap) {
  Emf e;
  e.ExtPen(1, kGeometric | cap, 10, 0);
  e.Select(1);
  e.Line(50, 50, 150, 50);
  return e.Bytes(200, 100);
}

// A 10 wide polyline (40, 90) (60, 30) (80, 90): the join's tip points up at (60, 30).
// A mitre reaches y 14, a round join y 25, a bevel y 28.4.
std::string EmfJoin(int64_t join, int64_t limitRecord = -1) {
  Emf e;
  e.ExtPen(1, kGeometric | kFlat | join, 10, 0);
  e.Select(1);
  if (limitRecord >= 0) e.Rec(58, {limitRecord});
  e.Rec(4, {0, 0, -1, -1, 3, 40, 90, 60, 30, 80, 90});
  return e.Bytes(200, 100);
}

std::string WmfJoin(int style, int miterLimit) {
  Wmf w;
  if (miterLimit > 0) w.Rec(0x0626, {0x0017, 4, miterLimit, 0});
  w.Pen(style, 10, 0);
  w.Select(0);
  w.Rec(0x0325, {3, 40, 90, 60, 30, 80, 90});
  return WmfPicture(w);
}

std::vector<Probe> AllInk(int from, int to, int y) {
  std::vector<Probe> probes;
  for (int x = from; x <= to; x += 2) probes.push_back({x, y, true});
  return probes;
}

TEST(MetafilePens, DashesCapsJoinsAndMitreLimit) {
  uint32_t twoAsFloat;
  const float two = 2.0f;
  std::memcpy(&twoAsFloat, &two, 4);
  const std::vector<PenCase> cases = {
      // CreatePen styles hold only up to one pixel; a wider pen draws solid.
      {"WMF dashed pen 4 wide", WmfLine(1, 4, 20), AllInk(12, 188, 20)},
      {"EMF CreatePen dashed 4 wide",
       [] {
         Emf e;
         e.Rec(38, {1, 1, 4, 0, 0});
         e.Select(1);
         e.Line(10, 20, 190, 20);
         return e.Bytes(200, 100);
       }(),
       AllInk(12, 188, 20)},
      // One pixel wide: the stock dashes of 18 on and 6 off.
      {"WMF thin dashed pen",
       WmfLine(1, 0, 20),
       {{15, 20, true}, {25, 20, true}, {31, 20, false}, {40, 20, true}, {55, 20, false}}},
      {"WMF dotted pen", WmfLine(2, 1, 20), {{11, 20, true}, {14, 20, false}, {17, 20, true}, {20, 20, false}}},
      // Extended geometric pens: stock dashes in line widths (3 on, 1 off), user dashes
      // in logical units; flat caps keep them exact.
      {"EMF geometric dash",
       EmfLine(kGeometric | kFlat | 1, 6, {}, 50),
       {{19, 50, true}, {31, 50, false}, {40, 50, true}}},
      {"EMF geometric user dashes",
       EmfLine(kGeometric | kFlat | 7, 6, {30, 10, 5, 10}, 50),
       {{12, 50, true}, {38, 50, true}, {44, 50, false}, {52, 50, true}, {60, 50, false}, {72, 50, true}}},
      {"EMF cosmetic user dashes", EmfLine(7, 1, {10, 10}, 20), {{15, 20, true}, {25, 20, false}, {35, 20, true}}},
      {"EMF odd dash count repeats swapped",
       EmfLine(kGeometric | kFlat | 7, 4, {10, 20, 30}, 50),
       {{15, 50, true}, {35, 50, false}, {55, 50, true}, {75, 50, false}, {95, 50, true}, {115, 50, false}}},
      // End caps, 5 beyond the ends or not at all.
      {"flat cap", EmfCap(kFlat), {{46, 50, false}, {52, 50, true}, {153, 50, false}}},
      {"square cap", EmfCap(kSquare), {{46, 50, true}, {46, 45, true}, {153, 50, true}}},
      {"round cap", EmfCap(0), {{46, 50, true}, {46, 45, false}}},
      // Joins and the mitre limit (10 unless set).
      {"mitre join", EmfJoin(kMiter), {{60, 20, true}, {60, 26, true}}},
      {"mitre beyond its limit bevels", EmfJoin(kMiter, 2), {{60, 20, false}, {60, 26, false}, {60, 30, true}}},
      {"mitre limit written as a float", EmfJoin(kMiter, twoAsFloat), {{60, 20, false}, {60, 30, true}}},
      {"bevel join", EmfJoin(kBevel), {{60, 20, false}, {60, 26, false}, {60, 30, true}}},
      {"round join", EmfJoin(0), {{60, 20, false}, {60, 26, true}}},
      {"WMF mitre join", WmfJoin(0x2000, 0), {{60, 20, true}}},
      {"WMF mitre limit escape", WmfJoin(0x2000, 2), {{60, 20, false}, {60, 30, true}}},
      {"WMF flat cap",
       [] {
         Wmf w;
         w.Pen(0x0200, 10, 0);
         w.Select(0);
         w.Line(50, 50, 150, 50);
         return WmfPicture(w);
       }(),
       {{46, 50, false}, {52, 50, true}}},
      {"WMF default joins are round", WmfJoin(0, 0), {{60, 20, false}, {60, 26, true}}},
  };
  for (const PenCase& c : cases) {
    const QImage img = Render(c.bytes, 200, 100);
    for (const Probe& p : c.probes) {
      EXPECT_EQ(p.ink ? InkAt(img, p.x, p.y) : PaperAt(img, p.x, p.y), true)
          << c.what << ": (" << p.x << ", " << p.y << ") should be " << (p.ink ? "ink" : "paper");
    }
  }
}

TEST(MetafilePens, OpaqueBackgroundFillsGapsOfStyledLinesAndHatches) {
  for (int mode : {1, 2}) {  // transparent, opaque
    for (bool enhanced : {true, false}) {
      Emf e;
      e.Rec(18, {mode});
      e.Rec(25, {kRedRef});
      e.Rec(38, {1, 1, 0, 0, 0});  // thin dashed black pen
      e.Select(1);
      e.Line(10, 20, 190, 20);
      e.Rec(39, {2, 2, 0, 4});  // black cross hatch
      e.Select(2);
      e.Select(0x80000008);  // no outline
      e.Rec(43, {20, 40, 180, 95});
      Wmf w;
      w.Rec(0x0102, {mode});
      w.Rec(0x0201, {kRedRef & 0xFFFF, kRedRef >> 16});
      w.Pen(1, 0, 0);
      w.Select(0);
      w.Line(10, 20, 190, 20);
      w.Rec(0x02FC, {2, 0, 0, 4});
      w.Select(1);
      w.Pen(5, 0, 0);
      w.Select(2);
      w.Rectangle(20, 40, 180, 95);
      const QImage img = Render(enhanced ? e.Bytes(200, 100) : WmfPicture(w), 200, 100);
      auto reddish = [&](int x, int y) {
        const QColor c = img.pixelColor(x, y);
        return c.red() > 220 && c.green() < 180 && c.blue() < 180;
      };
      const bool gapRed = reddish(31, 20) || reddish(31, 19);
      int red = 0, white = 0;
      for (int y = 45; y < 90; ++y)
        for (int x = 25; x < 175; ++x) {
          const int c = PixelColor(img, x, y);
          red += c == kRedRef;
          white += c == kWhite;
        }
      if (mode == 2) {
        EXPECT_TRUE(gapRed) << enhanced;
        EXPECT_GT(red, 3000) << enhanced;
        EXPECT_EQ(white, 0) << enhanced;
      } else {
        EXPECT_TRUE(PaperAt(img, 31, 20)) << enhanced;
        EXPECT_EQ(red, 0) << enhanced;
        EXPECT_GT(white, 3000) << enhanced;
      }
    }
  }
}

// The columns holding dark ink in a band of rows, as [first, last] runs.
std::vector<std::pair<int, int>> InkRuns(const QImage& img, int top, int bottom) {
  std::vector<std::pair<int, int>> runs;
  for (int x = 0; x < img.width(); ++x) {
    bool ink = false;
    for (int y = top; y <= bottom && !ink; ++y) ink = img.pixelColor(x, y).lightness() < 128;
    if (!ink) continue;
    if (!runs.empty() && runs.back().second == x - 1)
      runs.back().second = x;
    else
      runs.push_back({x, x});
  }
  return runs;
}

TEST(MetafileText, CharactersSitAtTheirStoredAdvances) {
  // "III" with advances 100 and 40 from x 20 on the baseline 50: in both formats the
  // strokes stand at 20, 120 and 160, not where the font would put them.
  Emf e;
  e.Font(1, -24, "Liberation Sans");
  e.Select(1);
  e.Rec(22, {24});  // baseline
  e.Rec(18, {1});
  e.Text(20, 50, "III", {100, 40, 10});
  Wmf w;
  w.Font(-24, "Liberation Sans");
  w.Select(0);
  w.Rec(0x012E, {24});
  w.Rec(0x0102, {1});
  w.Text(20, 50, "III", {100, 40, 10});
  for (const std::string& bytes : {e.Bytes(200, 100), WmfPicture(w)}) {
    const QImage img = Render(bytes, 200, 100);
    const auto runs = InkRuns(img, 30, 49);
    ASSERT_EQ(runs.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      const int at = std::vector<int>{20, 120, 160}[i];
      EXPECT_GE(runs[i].first, at);
      EXPECT_LE(runs[i].second, at + 6);
    }
    EXPECT_TRUE(InkRuns(img, 51, 99).empty());  // the baseline holds: nothing below it
  }
}

TEST(MetafileText, AlignmentUsesTheSumOfTheAdvances) {
  // Advances of 30 each: the text is 90 wide whatever the font says.
  struct Case {
    int align, x;
    int left, right;  // where the ink must lie
  };
  for (const Case& c : {Case{24, 20, 20, 110}, Case{24 | 2, 180, 90, 180}, Case{24 | 6, 100, 55, 145}}) {
    Emf e;
    e.Font(1, -24, "Liberation Sans");
    e.Select(1);
    e.Rec(22, {c.align});
    e.Rec(18, {1});
    e.Text(c.x, 50, "HHH", {30, 30, 30});
    Wmf w;
    w.Font(-24, "Liberation Sans");
    w.Select(0);
    w.Rec(0x012E, {c.align});
    w.Rec(0x0102, {1});
    w.Text(c.x, 50, "HHH", {30, 30, 30});
    for (const std::string& bytes : {e.Bytes(200, 100), WmfPicture(w)}) {
      const QImage img = Render(bytes, 200, 100);
      const auto runs = InkRuns(img, 30, 49);
      ASSERT_EQ(runs.size(), 3u) << c.align;
      EXPECT_GE(runs.front().first, c.left) << c.align;
      EXPECT_LE(runs.back().second, c.right) << c.align;
      EXPECT_NEAR(runs[1].first - runs[0].first, 30, 1) << c.align;
      // The first stroke starts where its cell does: centred text starts 45 left of x.
      EXPECT_NEAR(runs.front().first, c.align == 24 ? c.x : c.align == 26 ? c.x - 90 : c.x - 45, 4) << c.align;
    }
  }
}

TEST(MetafileText, CharacterExtraWidensTextWithoutAdvances) {
  for (int extra : {0, 40}) {
    Wmf w;
    w.Font(-24, "Liberation Sans");
    w.Select(0);
    w.Rec(0x012E, {24});
    w.Rec(0x0102, {1});
    w.Rec(0x0108, {extra});
    std::string tail = "II";
    Put16(tail, 50);  // y
    Put16(tail, 20);  // x
    w.Rec(0x0521, {2}, tail);
    const QImage img = Render(WmfPicture(w), 200, 100);
    const auto runs = InkRuns(img, 30, 49);
    ASSERT_EQ(runs.size(), 2u) << extra;
    const int gap = runs[1].first - runs[0].first;
    EXPECT_GT(gap, 3) << extra;
    EXPECT_LT(gap, 10 + extra) << extra;
    EXPECT_GE(gap, 3 + extra) << extra;
  }
}

TEST(MetafileText, GlyphsFollowThePicturesScaleBothWays) {
  // One "H" played at its size, then twice as wide: its stroke pair doubles in width
  // and keeps its height.
  Emf e;
  e.Font(1, -40, "Liberation Sans");
  e.Select(1);
  e.Rec(18, {1});
  e.Text(20, 20, "H", {30});
  const std::string bytes = e.Bytes(200, 100);
  const QImage one = Render(bytes, 200, 100), wide = Render(bytes, 400, 100);
  const QRect a = InkBox(one, one.rect(), Dark), b = InkBox(wide, wide.rect(), Dark);
  ASSERT_FALSE(a.isNull());
  ASSERT_FALSE(b.isNull());
  EXPECT_NEAR(b.width(), 2.0 * a.width(), 3);
  EXPECT_NEAR(b.height(), a.height(), 1);
  EXPECT_NEAR(b.left(), 2.0 * a.left(), 3);
}

TEST(MetafileText, AdvancesFollowTheEscapement) {
  // Written upwards (escapement 90 degrees): the second character stands 50 above the first.
  Emf e;
  e.Font(1, -24, "Liberation Sans", 400, 900);
  e.Select(1);
  e.Rec(22, {24});
  e.Rec(18, {1});
  e.Text(100, 80, "II", {50, 10});
  const QImage img = Render(e.Bytes(200, 100), 200, 100);
  std::vector<std::pair<int, int>> rows;  // runs of rows holding ink
  for (int y = 0; y < img.height(); ++y) {
    bool ink = false;
    for (int x = 0; x < img.width() && !ink; ++x) ink = img.pixelColor(x, y).lightness() < 128;
    if (!ink) continue;
    if (!rows.empty() && rows.back().second == y - 1)
      rows.back().second = y;
    else
      rows.push_back({y, y});
  }
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_NEAR(rows[1].second, 80, 3);
  EXPECT_NEAR(rows[0].second, 30, 3);
  const QRect ink = InkBox(img, img.rect(), Dark);
  EXPECT_LE(ink.right(), 100);  // the glyphs stand left of the baseline, tops to the left
  EXPECT_GE(ink.left(), 100 - 24);
}

}  // namespace
}  // namespace pel::test
