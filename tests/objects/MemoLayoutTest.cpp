// Laying out and drawing memos: paragraphs, wrapping, justification, shrinking and
// growing to fit, the red "..." of text that does not fit, vertical alignment, geometry.
//
// Metrics: on the fixed printer surface a font of size 60 gives 0.2 cm per character and
// 0.4 cm per line (see TextTestSupport.h).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "common/TestSupport.h"
#include "drawing/QtTargets.h"
#include "objects/ObjectTestSupport.h"
#include "objects/DrawTestSupport.h"
#include "objects/GMemo.h"
#include "objects/TextTestSupport.h"

namespace pel::test {
namespace {

using Strings = std::vector<std::string>;

// The smallest box holding every pixel inside `area` for which `ink` holds (null when none).
QRect InkBox(const QImage& img, const QRect& area, const std::function<bool(QColor)>& ink) {
  QRect box;
  for (int y = std::max(0, area.top()); y <= std::min(img.height() - 1, area.bottom()); ++y)
    for (int x = std::max(0, area.left()); x <= std::min(img.width() - 1, area.right()); ++x)
      if (ink(img.pixelColor(x, y))) box = box.united(QRect(x, y, 1, 1));
  return box;
}

// A memo at (1, 1) cm in the font size of the fixed metrics.
struct FixedMemo : TGMemo {
  FixedMemo(int alignment, double width, double height, const Strings& paragraphs, int autoSize)
      : TGMemo(alignment, 1, 1, width, height, &paragraphs) {
    SetFontSize(kFixedFontSize);
    AutoSize = autoSize;
  }
};

TEST(MemoFirstWord, WordsAndRunsOfSpaces) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"uno dos", "uno"}, {"  uno dos", "  "}, {"uno", "uno"}, {"", ""}, {" ", " "}, {"a  b", "a"}};
  for (const Case& c : cases) EXPECT_EQ(FirstWord(c.in), c.out) << c.in;
}

TEST(MemoText, ParagraphsFromMarkersOrLineBreaks) {
  struct Case {
    const char* text;
    Strings paragraphs;
    const char* back;
  } cases[] = {
      {"a<INTRO>b<INTRO>", {"a", "b"}, "a\r\nb"},
      {"<INTRO>a", {"", "a"}, "\r\na"},
      {"a\r\nb\r\n", {"a", "b"}, "a\r\nb"},
      {"a\n\nb", {"a", "", "b"}, "a\r\n\r\nb"},
      {"a\r\n\r\n", {"a", ""}, "a"},
      {"", {}, ""},
  };
  for (const Case& c : cases) {
    TGMemo m;
    m.SetText(c.text);
    EXPECT_EQ(m.Paragraphs, c.paragraphs) << c.text;
    EXPECT_EQ(m.GetText(), c.back) << c.text;
  }
}

TEST(MemoText, SettingTheTextMakesTheLayoutStale) {
  FixedPrinterSurface p;
  FixedMemo m(0, 5, 5, {"uno"}, kAutoSizeNone);
  m.LayoutText(p.surface, false);
  ASSERT_FALSE(m.Dirty);
  m.SetText("dos");
  EXPECT_TRUE(m.Dirty);
}

TEST(MemoLayout, WrapsAtTheBoxWidth) {
  FixedPrinterSurface p;
  // 2.1 cm hold ten characters and a half.
  FixedMemo m(0, 2.1, 10, {"uno dos tres cuatro cinco", "", "seis"}, kAutoSizeNone);
  m.LayoutText(p.surface, false);
  EXPECT_EQ(m.Lines, (Strings{"uno dos", "tres", "cuatro", "cinco", "", "seis"}));
  EXPECT_EQ(m.LayoutFont.Size, kFixedFontSize);
}

TEST(MemoLayout, AWordWiderThanTheBoxStandsAlone) {
  FixedPrinterSurface p;
  FixedMemo m(0, 1.0, 10, {"a supercalifragilistico b"}, kAutoSizeNone);
  m.LayoutText(p.surface, false);
  EXPECT_EQ(m.Lines, (Strings{"a", "supercalifragilistico", "b"}));
}

TEST(MemoLayout, LeadingSpacesOfAParagraphAreDropped) {
  FixedPrinterSurface p;
  FixedMemo m(0, 10, 10, {"  Hola mundo"}, kAutoSizeNone);
  m.LayoutText(p.surface, false);
  EXPECT_EQ(m.Lines, (Strings{"Hola mundo"}));
  // In a narrow box too.
  FixedMemo n(0, 1.1, 10, {"   Hola mundo"}, kAutoSizeNone);
  n.LayoutText(p.surface, false);
  EXPECT_EQ(n.Lines, (Strings{"Hola", "mundo"}));
}

TEST(MemoLayout, JustifiesEveryLineButTheLastOfEachParagraph) {
  FixedPrinterSurface p;
  FixedMemo m(3, 2.1, 10, {"uno dos tres cuatro cinco", "a b c defgh"}, kAutoSizeNone);
  m.LayoutText(p.surface, false);
  // "uno dos" leaves 0.7 cm: three spaces more. A single word spreads its letters, the
  // rightmost gaps taking the odd spaces. "a b c" leaves 1.1 cm: five spaces more over
  // two gaps, the first one taking the odd one.
  EXPECT_EQ(m.Lines, (Strings{"uno    dos", "t  r  e  s", "cu a t r o", "cinco", "a    b   c", "defgh"}));
}

TEST(MemoLayout, InlineMarkersSplitParagraphs) {
  FixedPrinterSurface p;
  FixedMemo m(0, 10, 10, {"uno<INTRO>dos", "tres"}, kAutoSizeNone);
  m.LayoutText(p.surface, false);
  EXPECT_EQ(m.Paragraphs, (Strings{"uno", "dos", "tres"}));
  EXPECT_EQ(m.Lines, (Strings{"uno", "dos", "tres"}));
}

TEST(MemoLayout, FastDrawLeavesTheLayoutAlone) {
  FixedPrinterSurface p;
  FixedMemo m(0, 10, 10, {"uno"}, kAutoSizeNone);
  p.surface.FastDraw = 1;
  m.LayoutText(p.surface, false);
  EXPECT_TRUE(m.Lines.empty());
  EXPECT_TRUE(m.Dirty);
}

TEST(MemoLayout, ShrinksUntilTheLinesFit) {
  FixedPrinterSurface p;
  // Four lines in 1.02 cm: a line may be 0.255 cm high, which size 38 gives (25 points).
  FixedMemo m(0, 10, 1.02, {"a", "b", "c", "d"}, kAutoSizeShrink);
  m.LayoutText(p.surface, false);
  EXPECT_EQ(m.LayoutFont.Size, 38);
  EXPECT_EQ(m.Font.Size, kFixedFontSize);  // the object's own font is untouched
  EXPECT_EQ(m.Lines.size(), 4u);
}

TEST(MemoLayout, ShrinkingStopsBelowSizeTen) {
  FixedPrinterSurface p;
  FixedMemo m(0, 1.0, 10, {"Supercalifragilisticoespialidoso"}, kAutoSizeShrink);
  m.LayoutText(p.surface, false);
  EXPECT_EQ(m.LayoutFont.Size, 9);
  // A box lower than one line shrinks in bigger steps first; it is a millimetre high at
  // least, which size 15 fills.
  FixedMemo low(0, 5, 0.05, {"uno dos"}, kAutoSizeShrink);
  low.LayoutText(p.surface, false);
  EXPECT_DOUBLE_EQ(low.BoxHeight, 0.1);
  EXPECT_EQ(low.LayoutFont.Size, 15);
}

TEST(MemoLayout, HugeFontSizesStayBounded) {
  FixedPrinterSurface p;
  FixedMemo m(0, 5, 2, {"uno dos tres"}, kAutoSizeShrink);
  m.SetFontSize(2000000000);
  m.LayoutText(p.surface, false);
  EXPECT_LT(m.LayoutFont.Size, 200);
  EXPECT_FALSE(m.Lines.empty());
}

// What a shrinking box spends on the sizes it rejects, in measuring calls against the same
// memo given the size it keeps from the start.
TEST(MemoLayout, RejectedSizesCostLittleBesideTheLayoutKept) {
  const Strings shortLines(20000, "ab");
  Strings lastWordTooWide(5000, "ab");
  lastWordTooWide.push_back(std::string(60, 'x'));
  const struct Case {
    const char* what;
    const Strings* paragraphs;
    double width, height;
    int fontSize;
    int keptSize;
    int maxRatio;
  } cases[] = {
      // Too many lines at every size down to 10, each size once wrapped to the end (ratio 50).
      {"many short lines", &shortLines, 10, 10, kFixedFontSize, 9, 2},
      // From 1500 down to 51 every size holds all the lines but the last, whose 60
      // characters fill 9.9 cm at size 50. Stepping down wrapped the whole text at each of
      // those sizes (ratio 1450); the sizes are halved instead once the rejected ones have
      // cost a few layouts.
      {"a tall box whose last line overflows", &lastWordTooWide, 10, 200000, 3000, 50, 25},
  };
  for (const Case& c : cases) {
    FixedPrinterSurface shrinking;
    TGMemo m(0, 1, 1, c.width, c.height, c.paragraphs);
    m.SetFontSize(c.fontSize);
    m.LayoutText(shrinking.surface, false);
    EXPECT_EQ(m.LayoutFont.Size, c.keptSize) << c.what;

    FixedPrinterSurface once;
    TGMemo kept(0, 1, 1, c.width, c.height, c.paragraphs);
    kept.SetFontSize(c.keptSize);
    kept.LayoutText(once.surface, false);
    EXPECT_EQ(kept.LayoutFont.Size, c.keptSize) << c.what;
    EXPECT_EQ(m.Lines, kept.Lines) << c.what;
    EXPECT_LT(shrinking.canvas.Measures, c.maxRatio * once.canvas.Measures) << c.what;
  }
}

TEST(MemoLayout, GrowingBoxFollowsTheText) {
  FixedPrinterSurface p;
  FixedMemo m(0, 10, 5, {"a", "b", "c", "d"}, kAutoSizeGrow);
  m.LayoutText(p.surface, false);  // only AutoSizeNow lets the box grow
  EXPECT_NEAR(m.BoxHeight, 5, 1e-12);
  m.LayoutText(p.surface, true);
  EXPECT_NEAR(m.BoxHeight, 4 * kFixedLineHeight + 0.1, 1e-9);
  EXPECT_NEAR(m.Points[2].Y, 1 + 4 * kFixedLineHeight + 0.1, 1e-9);
  EXPECT_TRUE(m.Dirty);  // the next draw lays out the grown box
  m.Recalculate();
  EXPECT_NEAR(m.BoxHeight, 4 * kFixedLineHeight + 0.1, 1e-9);
}

TEST(MemoLayout, AutoSizeNowMeasuresOnThePrinter) {
  ServedObjects desktop(DesktopContext());
  Strings paragraphs = {"uno", "dos", "tres", "cuatro"};
  TGMemo m(0, 1, 1, 10, 20, &paragraphs);
  m.SetOwner(&desktop.owner);
  m.AutoSize = kAutoSizeGrow;
  m.AutoSizeNow();
  // Four lines of a size-50 font: an em is 1/3 cm, a line a little more.
  EXPECT_GT(m.BoxHeight, 4 * 0.33 + 0.1);
  EXPECT_LT(m.BoxHeight, 4 * 0.5 + 0.1);

  TGMemo fixed(0, 1, 1, 10, 20, &paragraphs);
  fixed.SetOwner(&desktop.owner);
  fixed.AutoSize = kAutoSizeShrink;
  fixed.AutoSizeNow();
  EXPECT_NEAR(fixed.BoxHeight, 20, 1e-12);
  EXPECT_NEAR(fixed.Points[2].Y, 21, 1e-12);
}

TEST(MemoLayout, ChangedTextOfAGrowingMemoResizesItAtOnce) {
  ServedObjects desktop(DesktopContext());
  TGMemo m(0, 1, 1, 10, 20);
  m.SetOwner(&desktop.owner);
  m.AutoSize = kAutoSizeGrow;
  m.SetText("[A]");
  EXPECT_TRUE(m.ApplyVariables({"[A]"}, {"uno<INTRO>dos"}, true, false));
  EXPECT_EQ(m.Paragraphs, (Strings{"uno", "dos"}));
  EXPECT_LT(m.BoxHeight, 2 * 0.5 + 0.1);
}

TEST(MemoGeometry, CornersFollowTheAngle) {
  TGMemo m(0, 2, 3, 4, 1);
  m.Angle = std::numbers::pi / 2;
  m.Recalculate();
  EXPECT_NEAR(m.Points[1].X, 2, 1e-9);
  EXPECT_NEAR(m.Points[1].Y, 7, 1e-9);
  EXPECT_NEAR(m.Points[2].X, 1, 1e-9);
  EXPECT_NEAR(m.Points[2].Y, 3, 1e-9);
  // Degenerate boxes keep a millimetre.
  TGMemo flat(0, 0, 0, 0, 0);
  flat.Recalculate();
  EXPECT_DOUBLE_EQ(flat.BoxWidth, 0.1);
  EXPECT_DOUBLE_EQ(flat.BoxHeight, 0.1);
}

TEST(MemoGeometry, RotateQuarterKeepsTheBoxInPlace) {
  TGMemo m(0, 1, 1, 4, 2);
  m.RotateQuarter();
  EXPECT_NEAR(m.Angle, -std::numbers::pi / 2, 1e-12);
  EXPECT_NEAR(m.BoxWidth, 2, 1e-12);
  EXPECT_NEAR(m.BoxHeight, 4, 1e-12);
  EXPECT_NEAR(m.Points[0].X, 1, 1e-9);
  EXPECT_NEAR(m.Points[0].Y, 3, 1e-9);
  EXPECT_NEAR(m.Points[1].X, 1, 1e-9);  // the top edge now runs up the old left edge
  EXPECT_NEAR(m.Points[1].Y, 1, 1e-9);
  EXPECT_NEAR(m.Points[2].X, 5, 1e-9);
  EXPECT_NEAR(m.Points[2].Y, 3, 1e-9);
}

// ---------------------------------------------------------------------------------------
// Drawing (recorded calls)

TEST(MemoDraw, LinesStandOnTheirBaselinesByAlignment) {
  struct Case {
    int alignment;
    int vAlign;
    std::vector<std::string> calls;
  } cases[] = {
      // Box at (1, 1) cm = (100, 100) dots, 3 cm wide, 2 cm high; lines 40 dots high.
      {0, 0, {"TextOut 100 100 \"uno\"", "TextOut 100 140 \"dos\""}},
      {1, 0, {"TextOut 220 100 \"uno\"", "TextOut 220 140 \"dos\""}},
      {2, 0, {"TextOut 340 100 \"uno\"", "TextOut 340 140 \"dos\""}},
      {0, 1, {"TextOut 100 160 \"uno\"", "TextOut 100 200 \"dos\""}},
      {0, 2, {"TextOut 100 220 \"uno\"", "TextOut 100 260 \"dos\""}},
  };
  for (const Case& c : cases) {
    FixedPrinterSurface p;
    FixedMemo m(c.alignment, 3, 2, {"uno", "dos"}, kAutoSizeNone);
    m.VAlign = c.vAlign;
    m.Draw(p.surface);
    std::vector<std::string> got;
    for (const std::string& line : p.canvas.Lines("TextOut")) got.push_back(line.substr(0, line.find(" font=")));
    EXPECT_EQ(got, c.calls) << c.alignment << " " << c.vAlign;
  }
}

TEST(MemoDraw, TextThatDoesNotFitEndsInARedEllipsis) {
  FixedPrinterSurface p;
  // Room for two lines and a half: the second line is replaced.
  FixedMemo m(0, 10, 1.0, {"uno", "dos", "tres", "cuatro"}, kAutoSizeNone);
  m.Draw(p.surface);
  EXPECT_EQ(p.canvas.Lines("TextOut"),
            (std::vector<std::string>{"TextOut 100 100 \"uno\" font=Arial/40//color=0/esc=0",
                                      "TextOut 100 140 \"...\" font=Arial/40//color=255/esc=0"}));
  // Shrinking memos never cut.
  FixedPrinterSurface q;
  FixedMemo s(0, 10, 1.0, {"uno", "dos", "tres", "cuatro"}, kAutoSizeShrink);
  s.Draw(q.surface);
  EXPECT_EQ(q.canvas.Lines("TextOut").size(), 4u);
}

TEST(MemoDraw, BlankOrHiddenMemosDrawNothing) {
  FixedPrinterSurface p;
  FixedMemo blank(0, 3, 2, {"  ", ""}, kAutoSizeNone);
  blank.SetFilled(true);
  blank.Draw(p.surface);
  FixedMemo hidden(0, 3, 2, {"uno"}, kAutoSizeNone);
  hidden.Hidden = true;
  hidden.Draw(p.surface);
  EXPECT_TRUE(p.canvas.Calls.empty());
}

TEST(MemoDraw, FilledBoxIsAPolygonOfItsCorners) {
  FixedPrinterSurface p;
  FixedMemo m(0, 3, 2, {"uno"}, kAutoSizeNone);
  m.SetFilled(true);
  m.SetFillColor(65535);
  m.Draw(p.surface);
  const auto polygons = p.canvas.Lines("Polygon");
  ASSERT_EQ(polygons.size(), 1u);
  EXPECT_EQ(polygons[0].substr(0, polygons[0].find(" pen")), "Polygon 100 100 400 100 400 300 100 300");
}

TEST(MemoDraw, ScreenRedrawsReuseTheLayout) {
  PageImage page;
  ServedObjects desktop(DesktopContext());
  TGMemo m(0, 1, 1, 5, 3);
  m.SetOwner(&desktop.owner);
  m.SetText("uno dos tres");
  m.Draw(page.surface);
  ASSERT_FALSE(m.Dirty);
  m.Lines = {"otra"};  // a screen redraw keeps the lines of the last layout
  m.Draw(page.surface);
  EXPECT_EQ(m.Lines, (Strings{"otra"}));
  m.SetText("cuatro");
  m.Draw(page.surface);
  EXPECT_EQ(m.Lines, (Strings{"cuatro"}));
}

// ---------------------------------------------------------------------------------------
// Pixels

TEST(MemoPixels, EllipsisIsRedAndNothingIsDrawnBelowIt) {
  PageImage page;
  Strings paragraphs = {"MMMM", "MMMM", "MMMM", "MMMM", "MMMM", "MMMM"};
  TGMemo m(0, 2, 2, 6, 2, &paragraphs);
  m.AutoSize = kAutoSizeNone;
  m.Draw(page.surface);
  page.target.Flush();
  auto red = [](QColor c) { return c.red() > 150 && c.green() < 100 && c.blue() < 100; };
  auto dark = [](QColor c) { return c.red() < 100 && c.green() < 100 && c.blue() < 100; };
  const QRect box(page.X(2), page.Y(2), page.X(8) - page.X(2), page.Y(4) - page.Y(2));
  const QRect redBox = InkBox(page.image, box, red);
  const QRect darkBox = InkBox(page.image, box, dark);
  ASSERT_FALSE(redBox.isNull());
  ASSERT_FALSE(darkBox.isNull());
  EXPECT_GT(redBox.top(), darkBox.bottom() - 2);  // the ellipsis comes after the last text line
  // Nothing below the ellipsis, down to the bottom of the page area around the box.
  EXPECT_TRUE(InkBox(page.image, QRect(box.left(), redBox.bottom() + 2, box.width(), page.Y(8) - redBox.bottom()),
                     [&](QColor c) { return dark(c) || red(c); })
                  .isNull());
}

}  // namespace
}  // namespace pel::test
