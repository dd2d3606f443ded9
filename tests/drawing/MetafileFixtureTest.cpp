// Metafiles exported by a real vector editor, played and compared with the editor's own
// rendering of the same drawing (tests/data/metafiles/README.md tells how they were
// made): the ink of both pictures must overlap within one pixel, in the same colours.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "drawing/DrawingTestSupport.h"
#include "drawing/Metafile.h"

namespace pel::test {
namespace {

// Ink: a pixel clearly apart from the white paper.
bool Inked(QRgb c) { return std::max({255 - qRed(c), 255 - qGreen(c), 255 - qBlue(c)}) > 64; }

struct Comparison {
  double overlap = 0;      // the smaller share of either picture's ink found near the other's
  double colourMatch = 0;  // share of solid reference ink whose colour the player matches
};

// Both images the same size, opaque over white.
Comparison Compare(const QImage& ref, const QImage& out, int colourTolerance) {
  const int w = ref.width(), h = ref.height();
  auto inked = [&](const QImage& img, int x, int y) { return Inked(img.pixel(x, y)); };
  auto near = [&](const QImage& img, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = x + dx, ny = y + dy;
        if (nx >= 0 && ny >= 0 && nx < w && ny < h && inked(img, nx, ny)) return true;
      }
    return false;
  };
  long refInk = 0, refFound = 0, outInk = 0, outFound = 0, solid = 0, sameColour = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (inked(ref, x, y)) {
        ++refInk;
        refFound += near(out, x, y);
        bool core = true;  // inside a stroke or glyph, away from antialiased edges
        for (int dy = -1; dy <= 1 && core; ++dy)
          for (int dx = -1; dx <= 1 && core; ++dx)
            core = x + dx >= 0 && y + dy >= 0 && x + dx < w && y + dy < h && inked(ref, x + dx, y + dy);
        if (core) {
          ++solid;
          const QRgb a = ref.pixel(x, y), b = out.pixel(x, y);
          sameColour += std::abs(qRed(a) - qRed(b)) <= colourTolerance && std::abs(qGreen(a) - qGreen(b)) <= colourTolerance &&
                        std::abs(qBlue(a) - qBlue(b)) <= colourTolerance;
        }
      }
      if (inked(out, x, y)) {
        ++outInk;
        outFound += near(ref, x, y);
      }
    }
  }
  Comparison c;
  if (refInk == 0 || outInk == 0) return c;
  c.overlap = std::min(double(refFound) / refInk, double(outFound) / outInk);
  c.colourMatch = solid ? double(sameColour) / solid : 1;
  return c;
}

// The metafile played at its natural size (widened by `stretch`) over white, on an image
// the reference's size.
QImage Played(const std::string& name, QSize size, double stretch = 1) {
  TMetafile mf(ReadFileBytes(DataPath("metafiles/" + name)));
  QImage img = WhiteImage(size.width(), size.height());
  QPainter p(&img);
  mf.Play(p, QRectF(0, 0, mf.Width() * stretch, mf.Height()));
  p.end();
  return img;
}

QImage Reference(const std::string& name) {
  QImage ref(QString::fromStdString(DataPath("metafiles/" + name)));
  if (ref.isNull()) return ref;
  QImage white = WhiteImage(ref.width(), ref.height());
  QPainter p(&white);
  p.drawImage(0, 0, ref);
  p.end();
  return white;
}

struct Case {
  const char* metafile;
  const char* reference;
  double minOverlap;
  double stretch = 1;  // the picture drawn this many times wider than its natural size
};

class ExportedMetafile : public ::testing::TestWithParam<Case> {};

TEST_P(ExportedMetafile, MatchesTheProducersRendering) {
  const Case& c = GetParam();
  const QImage ref = Reference(c.reference);
  ASSERT_FALSE(ref.isNull()) << c.reference;
  const QImage out = Played(c.metafile, ref.size(), c.stretch);
  const Comparison r = Compare(ref, out, 60);
  RecordProperty("overlap", std::to_string(r.overlap));
  RecordProperty("colour_match", std::to_string(r.colourMatch));
  EXPECT_GE(r.overlap, c.minOverlap);
  EXPECT_GE(r.colourMatch, 0.97);
}

INSTANTIATE_TEST_SUITE_P(Families, ExportedMetafile,
                         ::testing::Values(Case{"dashes.emf", "dashes.png", 0.99},
                                           Case{"capsjoins.emf", "capsjoins.png", 0.99},
                                           Case{"capsjoins.wmf", "capsjoins.png", 0.99},
                                           Case{"text.emf", "text.png", 0.97},
                                           Case{"text.wmf", "text.png", 0.97},
                                           // Out of proportion, as a box of the sheet may
                                           // draw it: glyphs and advances widen together.
                                           Case{"text.emf", "text_wide.png", 0.97, 1.5},
                                           Case{"text.wmf", "text_wide.png", 0.97, 1.5}),
                         [](const auto& info) {
                           std::string n = info.param.metafile;
                           if (info.param.stretch != 1) n += "_wide";
                           std::replace(n.begin(), n.end(), '.', '_');
                           return n;
                         });

TEST(ExportedMetafile, WmfDashedPensAreDashedOnlyWhileOnePixelWide) {
  // The editor writes its dashes as the stock styles of CreatePenIndirect. Those hold for
  // pens up to one pixel wide; the 2, 6 and 4 pixel lines of the drawing draw solid, the
  // 0.9 pixel one in the stock dashes of 18 pixels on and 6 off.
  const QImage out = Played("dashes.wmf", QSize(240, 120));
  for (int y : {15, 40, 65}) {
    int gaps = 0;
    for (int x = 14; x <= 226; ++x) gaps += !Inked(out.pixel(x, y));
    EXPECT_EQ(gaps, 0) << "row " << y;
  }
  std::vector<int> dashes, gaps;
  bool ink = true;
  int run = 0;
  for (int x = 10; x <= 229; ++x) {
    const bool here = Inked(out.pixel(x, 75)) || Inked(out.pixel(x, 76));
    if (here != ink) {
      (ink ? dashes : gaps).push_back(run);
      ink = here;
      run = 0;
    }
    ++run;
  }
  ASSERT_GE(gaps.size(), 8u);
  for (size_t i = 1; i + 1 < dashes.size(); ++i) EXPECT_NEAR(dashes[i], 18, 2) << i;
  for (size_t i = 0; i + 1 < gaps.size(); ++i) EXPECT_NEAR(gaps[i], 6, 2) << i;
}

}  // namespace
}  // namespace pel::test
