// Tables drawn on a page image: the frame and the outer frame, spanned cells without inner
// lines, empty slots left blank, a pen-less cell whose outline vanishes into its fill, an
// unframed cell that shows only its text, vertical texts, turned tables and the fast
// redraw that shows only the dotted frame.
#include <gtest/gtest.h>

#include <QRect>
#include <cmath>
#include <numbers>

#include "common/TestSupport.h"
#include "document/GPagina.h"
#include "drawing/DrawingTestSupport.h"
#include "format/VXStreams.h"
#include "objects/DrawTestSupport.h"
#include "objects/GTabla.h"

namespace pel::test {
namespace {

// Whether the colour is found within one pixel of the paper point.
bool Near(PageImage& page, double x, double y, int color) {
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy)
      if (page.Pixel(page.X(x) + dx, page.Y(y) + dy) == color) return true;
  return false;
}

// The box of the non-white pixels strictly inside the paper rectangle, a few pixels in
// from its edges so that outlines do not count.
QRect InkInside(PageImage& page, double x1, double y1, double x2, double y2) {
  page.target.Flush();
  const QRect area(QPoint(page.X(x1) + 4, page.Y(y1) + 4), QPoint(page.X(x2) - 4, page.Y(y2) - 4));
  return InkBox(page.image, area, [](QColor c) { return c != QColor(Qt::white); });
}

// Table (2, 2)-(14, 8) of 3 x 3 slots 4 cm wide and 2 cm high, blue, thinnest pen, double
// frame. Cells: a centred header spanning the first two columns; a yellow cell without pen at row
// 2, column 1; an unframed red cell with text at row 2, column 3; a cell spanning the last
// two columns of row 3. Row 1 column 3, row 2 column 2 and row 3 column 1 stay empty.
struct SampleTable {
  SampleTable() : table(2, 2, 14, 8) {
    table.SetRows(3);
    table.SetColumns(3);
    table.SetColor(kBlue);
    table.SetPenWidth(1);
    header = table.AddCell(1, 1, 1, 2);
    header->SetText("TITULO");
    header->SetAlignment(1);
    yellow = table.AddCell(2, 1, 1, 1);
    yellow->SetPenWidth(0);
    yellow->SetFilled(true);
    yellow->SetFillColor(kYellow);
    unframed = table.AddCell(2, 3, 1, 1);
    unframed->SetFilled(true);
    unframed->SetFillColor(kRed);
    unframed->Framed = false;
    unframed->SetText("32,5");
    footer = table.AddCell(3, 2, 1, 2);
    footer->SetText("Media");
    for (TGCelda* cell : table.Cells()) cell->SetColor(kBlack);
  }
  TGTabla table;
  TGCelda* header;
  TGCelda* yellow;
  TGCelda* unframed;
  TGCelda* footer;
};

TEST(TableDraw, FramesSpansAndEmptySlots) {
  PageImage page;
  SampleTable t;
  t.table.Draw(page.surface);

  // The frame, and the outer frame 0.08 cm outside it with paper between them.
  EXPECT_TRUE(Near(page, 12, 2, kBlue));
  EXPECT_TRUE(Near(page, 12, 1.92, kBlue));
  EXPECT_EQ(page.At(12, 1.96), kWhite);
  EXPECT_TRUE(Near(page, 14.08, 5, kBlue));
  EXPECT_TRUE(Near(page, 1.92, 7, kBlue));

  // The header spans two columns: its outline ends at x = 10, no line at x = 6 within it.
  EXPECT_TRUE(Near(page, 10, 3, kBlue));
  EXPECT_TRUE(Near(page, 8, 4, kBlue));
  EXPECT_EQ(page.At(6, 3.5), kWhite);
  // The header's text is centred in its box, vertically too.
  const QRect title = InkInside(page, 2, 2, 10, 4);
  ASSERT_FALSE(title.isNull());
  EXPECT_NEAR(title.center().x(), page.X(6), 3);
  EXPECT_NEAR(title.center().y(), page.Y(3), 4);

  // Empty slots draw nothing: no lines inside row 1 column 3 or row 2 column 2.
  EXPECT_EQ(page.At(12, 3), kWhite);
  EXPECT_EQ(page.At(8, 5), kWhite);
  EXPECT_TRUE(InkInside(page, 6, 4, 10, 6).isNull());
  // Row 3 column 1 is empty: the only line is the table's frame.
  EXPECT_EQ(page.At(4, 7), kWhite);
  EXPECT_TRUE(Near(page, 6, 7, kBlue));  // the footer's left edge
}

TEST(TableDraw, PenlessCellShowsItsFillUnframedCellOnlyItsText) {
  PageImage page;
  SampleTable t;
  t.table.Draw(page.surface);

  // The yellow cell: filled, and its right edge (where no other cell stands) is yellow too.
  EXPECT_EQ(page.At(4, 5.5), kYellow);
  EXPECT_TRUE(Near(page, 6, 5, kYellow));
  EXPECT_FALSE(Near(page, 6, 5, kBlue));
  EXPECT_EQ(page.At(6.1, 5), kWhite);

  // The unframed cell: no red fill, no outline on its open left edge, but its text.
  EXPECT_EQ(page.At(10.5, 5.8), kWhite);
  EXPECT_FALSE(Near(page, 10, 5, kBlue));
  EXPECT_FALSE(Near(page, 10, 5, kRed));
  const QRect text = InkInside(page, 10, 4, 14, 6);
  ASSERT_FALSE(text.isNull());
  EXPECT_NEAR(text.center().y(), page.Y(5), 4);
}

TEST(TableDraw, VerticalTextRunsUpTheCell) {
  PageImage page;
  TGTabla table(2, 2, 8, 14);
  table.SetRows(1);
  table.SetColumns(3);
  table.SetPenWidth(1);
  TGCelda* upright = table.AddCell(1, 1, 1, 1);
  upright->SetText("VERTICAL");
  upright->Vertical = true;
  TGCelda* flat = table.AddCell(1, 3, 1, 1);
  flat->SetText("HORIZONTAL");
  table.Draw(page.surface);

  const QRect up = InkInside(page, 2, 2, 4, 14);
  const QRect across = InkInside(page, 6, 2, 8, 14);
  ASSERT_FALSE(up.isNull());
  ASSERT_FALSE(across.isNull());
  EXPECT_GT(up.height(), 2 * up.width());
  EXPECT_GT(across.width(), 2 * across.height());
  // Both stay centred: the vertical one across its column, the other down its row.
  EXPECT_NEAR(up.center().x(), page.X(3), 4);
  EXPECT_NEAR(across.center().y(), page.Y(8), 4);
}

TEST(TableDraw, TurnedTableCarriesItsCells) {
  PageImage page;
  TGTabla table(5, 10, 11, 13);
  table.SetRows(1);
  table.SetColumns(2);
  table.SetPenWidth(1);
  TGCelda* cell = table.AddCell(1, 1, 1, 1);
  cell->SetFilled(true);
  cell->SetFillColor(kGreen);
  table.Recalculate();
  table.Transform(5, 10, 30 * std::numbers::pi / 180, 1, 1);
  table.Draw(page.surface);

  const double c = std::cos(std::numbers::pi / 6), s = std::sin(std::numbers::pi / 6);
  // The centre of the cell, 1.5 along the x side and 1.5 down the y side.
  const double x = 5 + 1.5 * c - 1.5 * s, y = 10 + 1.5 * s + 1.5 * c;
  EXPECT_EQ(page.At(x, y), kGreen);
  // Where the cell's far corner would stand unturned, the paper is blank.
  EXPECT_EQ(page.At(7.8, 10.2), kWhite);
}

TEST(TableDraw, FastRedrawShowsOnlyTheDottedFrame) {
  PageImage page;
  SampleTable t;
  page.surface.FastDraw = 1;
  t.table.Draw(page.surface);
  EXPECT_EQ(page.At(4, 5.5), kWhite);  // no yellow cell
  EXPECT_TRUE(InkInside(page, 2, 2, 10, 4).isNull());
  // The frame is dotted: along its top edge there is ink and there are gaps.
  int ink = 0, gaps = 0;
  const int y = page.Y(2);
  for (int x = page.X(3); x < page.X(9); ++x) {
    bool any = false;
    for (int dy = -1; dy <= 1; ++dy) any = any || page.Pixel(x, y + dy) == kBlue;
    (any ? ink : gaps)++;
  }
  EXPECT_GT(ink, 10);
  EXPECT_GT(gaps, 10);

  // Redrawn in full, the cells are back.
  page.surface.FastDraw = 0;
  t.table.Draw(page.surface);
  EXPECT_EQ(page.At(4, 5.5), kYellow);
}

TEST(TableDraw, ResultsDocumentDrawsItsTable) {
  TGPagina doc;
  TStream in(ReadFileBytes(DataPath("table_results.vxg")));
  ASSERT_TRUE(doc.LoadFromStream(in));
  PageImage page;
  doc.DrawSheet(page.surface);
  // Header filled light grey, the pen-less cell green to its edge, the unframed cell
  // without its red fill, and the vertical cell's text taller than wide.
  EXPECT_EQ(page.At(2.5, 4.5), 0xF0F0F0);
  EXPECT_EQ(page.At(6.3, 6.8), 0xCCFFCC);
  EXPECT_EQ(page.At(10.3, 6.8), kWhite);
  const QRect up = InkInside(page, 2, 5, 6, 9);
  ASSERT_FALSE(up.isNull());
  EXPECT_GT(up.height(), up.width());
}

}  // namespace
}  // namespace pel::test
