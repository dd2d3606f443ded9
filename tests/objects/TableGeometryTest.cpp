// Tables and cells on the grid: cell corners, memo boxes and points from rows, columns,
// spans and margins; turned tables and vertical cells; what a cell takes from its table;
// cells leaving their table.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "common/TestSupport.h"
#include "document/GPagina.h"
#include "objects/GTabla.h"

namespace pel::test {
namespace {

// Tolerance for every coordinate and margin check; the expected values come from sums and products
// of tenths, which are not exact in binary floating point.
constexpr double kEps = 1e-9;
// Radians per degree, so the turned-table test can give its angles in degrees.
constexpr double kDegree = std::numbers::pi / 180;

// Compares both coordinates within kEps, so a failure shows which of X or Y differs.
void ExpectPoint(const TGPoint& p, double x, double y) {
  EXPECT_NEAR(p.X, x, kEps);
  EXPECT_NEAR(p.Y, y, kEps);
}

// The 3 x 2 table from (0, 0) to (6, 3): columns 3 cm wide, rows 1 cm high.
std::unique_ptr<TGTabla> ThreeByTwo() {
  // Ten by three: with two columns and three rows, each column is 6 / 2 = 3 wide and each row 3 /
  // 3 = 1 high.
  auto table = std::make_unique<TGTabla>(0, 0, 6, 3);
  // SetColumns and SetRows replace the default 10 by 10 grid that construction sets up.
  table->SetColumns(2);
  table->SetRows(3);
  return table;
}

// Corners (1, 2) and (11, 7) make a table 10 wide and 5 high, so the default 10 by 10 grid gives
// columns 1 wide and rows 0.5 high.
TEST(TableGeometry, CreateSetsTheTableDefaults) {
  TGTabla table(1, 2, 11, 7);
  EXPECT_EQ(table.Rows, 10);
  EXPECT_EQ(table.Columns, 10);
  EXPECT_DOUBLE_EQ(table.CellMargin, 0.1);
  EXPECT_EQ(table.GetPenWidth(), 4);
  EXPECT_TRUE(table.DoubleFrame);
  EXPECT_TRUE(table.Dirty);
  // ColumnWidth and RowHeight are checked only after Recalculate.
  table.Recalculate();
  EXPECT_DOUBLE_EQ(table.ColumnWidth(), 1);
  EXPECT_DOUBLE_EQ(table.RowHeight(), 0.5);
  // The frame: the rectangle and the outer frame.
  EXPECT_EQ(table.GeneratedGroup->ChildCount(), 2);
  // The member group that holds the cells starts out dirty.
  EXPECT_TRUE(table.MemberGroup->Dirty);
}

// Cell at row 2, column 2: x runs from 3 to 6 and y from 1 to 2.
TEST(TableGeometry, CellOfTheThreeByTwoTable) {
  auto table = ThreeByTwo();
  TGCelda* cell = table->AddCell(2, 2, 1, 1);
  cell->Recalculate();
  ExpectPoint(cell->Outline[0], 3, 1);
  ExpectPoint(cell->Outline[1], 6, 1);
  ExpectPoint(cell->Outline[2], 6, 2);
  ExpectPoint(cell->Outline[3], 3, 2);
  // Worked numbers for the memo: the margin 0.1 gives MarginY 0.1 / 5 = 0.02. The box starts at (3
  // + 0.1, 1 + 0.02) and is 3 - 2 * 0.1 = 2.8 wide and 1 - 2 * 0.02 = 0.96 high.
  cell->Memo->Recalculate();
  ExpectPoint(cell->Memo->Points[0], 3.1, 1.02);
  EXPECT_NEAR(cell->Memo->BoxWidth, 2.8, kEps);
  EXPECT_NEAR(cell->Memo->BoxHeight, 0.96, kEps);
  // The cell's own points are the centre of its outline, (4.5, 1.5), and a second point 0.01 to
  // its right.
  ASSERT_EQ(cell->Points.size(), 2u);
  ExpectPoint(cell->Points[0], 4.5, 1.5);
  ExpectPoint(cell->Points[1], 4.51, 1.5);
}

// Each case gives the top-left corner (ax, ay) and the opposite corner (cx, cy). The other two
// corners are built from these, so each case also shows the order of the four outline points.
TEST(TableGeometry, SpansAndEmptyDivisions) {
  struct Case {
    const char* what;
    int32_t rows, columns;
    int32_t row, col, rowSpan, colSpan;
    double ax, ay, cx, cy;
  };
  // Table from (0, 0) to (6, 3).
  const Case cases[] = {
      {"whole header row", 3, 2, 1, 1, 1, 2, 0, 0, 6, 1},
      {"two rows down", 3, 2, 2, 1, 2, 1, 0, 1, 3, 3},
      {"no columns: one column wide", 3, 0, 1, 1, 1, 1, 0, 0, 6, 1},
      {"no rows: one row high", 0, 2, 1, 2, 1, 1, 3, 0, 6, 3},
      {"outside the grid is not checked", 3, 2, 4, 3, 1, 1, 6, 3, 9, 4},
  };
  // A fresh table for each case, so a grid set by one case cannot leak into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TGTabla table(0, 0, 6, 3);
    table.SetRows(c.rows);
    table.SetColumns(c.columns);
    TGCelda* cell = table.AddCell(c.row, c.col, c.rowSpan, c.colSpan);
    cell->Recalculate();
    ExpectPoint(cell->Outline[0], c.ax, c.ay);
    ExpectPoint(cell->Outline[2], c.cx, c.cy);
    ExpectPoint(cell->Outline[1], c.cx, c.ay);
    ExpectPoint(cell->Outline[3], c.ax, c.cy);
  }
}

// The cell's outline only changes when the cell itself is recalculated. Row 3 of 3 starts at y =
// 2. With six rows of 0.5 it starts at y = 1, and after moving the table by (1, 1) it starts at
// (1, 2).
TEST(TableGeometry, CellsFollowTheTableAtTheirNextRecalculation) {
  auto table = ThreeByTwo();
  TGCelda* cell = table->AddCell(3, 1, 1, 1);
  cell->Recalculate();
  ExpectPoint(cell->Outline[0], 0, 2);
  table->SetRows(6);  // rows now half as high
  cell->Recalculate();
  ExpectPoint(cell->Outline[0], 0, 1);
  table->Move(1, 1);
  cell->Recalculate();
  ExpectPoint(cell->Outline[0], 1, 2);
}

// MarginY is a fifth of MarginX, for example 0.5 gives 0.1. A negative margin is stored as 0, for
// a cell and for the table alike.
TEST(TableGeometry, MarginsNeverGoNegative) {
  struct Case {
    double margin, x, y;
  };
  // The last case, -0.3, checks the clamp; the zero case checks that 0 is kept as it is.
  for (const Case c : {Case{0.1, 0.1, 0.02}, Case{0.5, 0.5, 0.1}, Case{0, 0, 0}, Case{-0.3, 0, 0}}) {
    SCOPED_TRACE(c.margin);
    TGCelda cell(1, 1, 1, 1);
    cell.SetMargin(c.margin);
    EXPECT_NEAR(cell.MarginX, c.x, kEps);
    EXPECT_NEAR(cell.MarginY, c.y, kEps);
    TGTabla table(0, 0, 1, 1);
    table.SetCellMargin(c.margin);
    EXPECT_NEAR(table.CellMargin, c.x, kEps);
  }
}

// The table is turned by 30 degrees about the origin at scale 1, so each expected point is the
// unturned point rotated by the same angle.
TEST(TableGeometry, TurnedTableTurnsItsCellsAndTheirTexts) {
  auto table = ThreeByTwo();
  TGCelda* flat = table->AddCell(2, 2, 1, 1);
  TGCelda* upright = table->AddCell(1, 1, 3, 1);
  // The upright cell covers column 1 across all three rows: x from 0 to 3 and y from 0 to 3.
  upright->Vertical = true;
  // The table is recalculated before Transform; each cell is recalculated after it, because cells
  // pick up the table's new position only on their own Recalculate.
  table->Recalculate();
  table->Transform(0, 0, 30 * kDegree, 1, 1);
  flat->Recalculate();
  upright->Recalculate();

  const double c = std::cos(30 * kDegree), s = std::sin(30 * kDegree);
  auto turned = [&](double x, double y) { return TGPoint{x * c - y * s, x * s + y * c}; };
  const TGPoint a = turned(3, 1), cc = turned(6, 2);
  ExpectPoint(flat->Outline[0], a.X, a.Y);
  ExpectPoint(flat->Outline[2], cc.X, cc.Y);
  EXPECT_NEAR(flat->Angle, 30 * kDegree, kEps);
  // The flat cell's memo box is the one from the unturned test, rotated: the same width of 2.8 and
  // the turned inner corner.
  flat->Memo->Recalculate();
  EXPECT_NEAR(flat->Memo->RoundedAngle(), 30 * kDegree, kEps);
  const TGPoint box = turned(3.1, 1.02);
  ExpectPoint(flat->Memo->Points[0], box.X, box.Y);
  EXPECT_NEAR(flat->Memo->BoxWidth, 2.8, kEps);

  // The vertical cell reads upward: -60 degrees, starting at the bottom-left corner of its
  // inner box, the box's sides exchanged.
  EXPECT_NEAR(upright->Memo->RoundedAngle(), -60 * kDegree, kEps);
  // Inner box of the upright cell: x from 0.1 to 2.9 and y from 0.02 to 2.98. Turned upward, the
  // text starts at its bottom-left corner. Its width is the box's height, 3 - 0.04, and its height
  // is the box's width, 3 - 0.2.
  const TGPoint bottomLeft = turned(0.1, 3 - 0.02);
  ExpectPoint(upright->Memo->Points[0], bottomLeft.X, bottomLeft.Y);
  EXPECT_NEAR(upright->Memo->BoxWidth, 3 - 0.04, kEps);
  EXPECT_NEAR(upright->Memo->BoxHeight, 3 - 0.2, kEps);
  // The memo's second point is the inner box's top-left corner, the far end of the upward-reading
  // line.
  const TGPoint topLeft = turned(0.1, 0.02);
  ExpectPoint(upright->Memo->Points[1], topLeft.X, topLeft.Y);
}

// AddCell copies the table's colour, font, bold flag, pen width, fill and margin into the new
// cell. The margin 0.3 gives MarginY 0.06.
TEST(TableGeometry, NewCellsTakeTheTableStyleLoadedCellsKeepTheirOwn) {
  TGTabla table(0, 0, 6, 3);
  table.SetColor(0x112233);
  table.SetFontName("Courier");
  table.SetFontSize(40);
  table.SetBold(true);
  table.SetCellMargin(0.3);
  table.SetFilled(true);
  table.SetFillColor(0x00FF00);

  TGCelda* cell = table.AddCell(1, 1, 1, 1);
  EXPECT_EQ(cell->Table, &table);
  EXPECT_EQ(table.MemberGroup->Child(0), cell);
  EXPECT_EQ(cell->GetColor(), 0x112233);
  EXPECT_EQ(cell->GetFontName(), "Courier");
  EXPECT_EQ(cell->GetFontSize(), 40);
  EXPECT_TRUE(cell->Bold);
  EXPECT_EQ(cell->GetPenWidth(), 4);
  EXPECT_TRUE(cell->IsFilled());
  EXPECT_EQ(cell->GetFillColor(), 0x00FF00);
  EXPECT_NEAR(cell->MarginX, 0.3, kEps);
  EXPECT_NEAR(cell->MarginY, 0.06, kEps);
  // The memo shows the text in the cell's style, over the cell's own fill.
  EXPECT_EQ(cell->Memo->GetColor(), 0x112233);
  EXPECT_EQ(cell->Memo->GetFontName(), "Courier");
  EXPECT_TRUE(cell->Memo->Bold);
  // The memo does not take the fill, so the cell's background is not painted twice.
  EXPECT_FALSE(cell->Memo->IsFilled());
  EXPECT_EQ(cell->Memo->VAlign, 1);
  EXPECT_EQ(cell->Memo->AutoSize, kAutoSizeShrink);

  // A loaded cell keeps its own colour and margin when it joins a table. It takes only the table's
  // angle, which also reaches its memo.
  TGCelda loaded(1, 1, 1, 1);
  loaded.Loaded = true;
  loaded.SetColor(0x0000FF);
  loaded.SetMargin(0.5);
  table.Angle = 15 * kDegree;
  loaded.SetTable(&table);
  EXPECT_EQ(loaded.Table, &table);
  EXPECT_EQ(loaded.GetColor(), 0x0000FF);
  EXPECT_NEAR(loaded.MarginX, 0.5, kEps);
  EXPECT_NEAR(loaded.Angle, 15 * kDegree, kEps);
  EXPECT_NEAR(loaded.Memo->Angle, 15 * kDegree, kEps);
  // SetTable with null leaves the current table in place.
  loaded.SetTable(nullptr);  // nothing
  EXPECT_EQ(loaded.Table, &table);
  // The link is cleared by hand before both objects go out of scope.
  loaded.Table = nullptr;
}

// Both settings run on a fresh table and cell. The table's own colour always changes, but colour
// and font size reach the cell and its memo only when PropagateStyle is set.
TEST(TableGeometry, ColourChangesReachTheCellsOnlyWhenPropagated) {
  for (bool propagate : {true, false}) {
    SCOPED_TRACE(propagate);
    TGTabla table(0, 0, 6, 3);
    TGCelda* cell = table.AddCell(1, 1, 1, 1);
    table.PropagateStyle = propagate;
    table.SetColor(0x0000FF);
    table.SetFontSize(99);
    EXPECT_EQ(table.GetColor(), 0x0000FF);
    EXPECT_EQ(cell->GetColor() == 0x0000FF, propagate);
    EXPECT_EQ(cell->GetFontSize() == 99, propagate);
    EXPECT_EQ(cell->Memo->GetFontSize() == 99, propagate);
  }
}

// SetText splits on both "\r\n" and a lone "\n". GetText joins the paragraphs with "\r\n" and adds
// a trailing one.
TEST(TableGeometry, TextAndFontReachTheMemo) {
  TGCelda cell(1, 1, 1, 1);
  cell.SetText("Resistencia\r\na compresión\n(MPa)");
  EXPECT_EQ(cell.Memo->Paragraphs, (std::vector<std::string>{"Resistencia", "a compresión", "(MPa)"}));
  EXPECT_EQ(cell.GetText(), "Resistencia\r\na compresión\r\n(MPa)\r\n");
  // Feeding GetText back into SetText still gives three paragraphs: the trailing line ending does
  // not add an empty paragraph.
  cell.SetText(cell.GetText());
  EXPECT_EQ(cell.Memo->Paragraphs.size(), 3u);
  cell.SetFontName("Times");
  cell.SetFontSize(33);
  cell.SetAlignment(2);
  EXPECT_EQ(cell.Memo->GetFontName(), "Times");
  EXPECT_EQ(cell.Memo->GetFontSize(), 33);
  EXPECT_EQ(cell.Memo->Alignment, 2);
  // A cell's fill is its background: unlike a single-line text it can be switched on.
  cell.SetFilled(true);
  EXPECT_TRUE(cell.IsFilled());
}

// DestroyCell takes the cell out of the member group and marks the table dirty for its next
// Recalculate.
TEST(TableGeometry, CellsLeaveTheirTable) {
  TGTabla table(0, 0, 6, 3);
  TGCelda* first = table.AddCell(1, 1, 1, 1);
  TGCelda* second = table.AddCell(1, 2, 1, 1);
  table.Recalculate();
  table.DestroyCell(first);
  EXPECT_EQ(table.MemberGroup->ChildCount(), 1);
  EXPECT_EQ(table.MemberGroup->Child(0), second);
  EXPECT_TRUE(table.Dirty);

  // A cell that is not a member changes nothing.
  TGCelda stranger(1, 1, 1, 1);
  // Neither a cell that is not a member nor a null pointer changes the member count.
  table.DestroyCell(&stranger);
  table.DestroyCell(nullptr);
  EXPECT_EQ(table.MemberGroup->ChildCount(), 1);

  // A cell taken out of the member group by the group itself marks the table too.
  table.Recalculate();
  // The table is recalculated first so its dirty flag is clear; the check then shows that
  // ClearChildren itself set it again.
  table.MemberGroup->ClearChildren();
  EXPECT_TRUE(table.Dirty);

  // A table destroyed with its cells: the cells forget it first.
  auto doomed = std::make_unique<TGTabla>(0, 0, 1, 1);
  // Rows up to 20 lie outside the default ten-row grid; the grid is not checked, so all twenty
  // cells are added.
  for (int i = 1; i <= 20; ++i) doomed->AddCell(i, 1, 1, 1);
  // The test passes if destroying the table together with its twenty cells completes.
  doomed.reset();
}

TEST(TableGeometry, RecalculatingACellLeavesTheDocumentAlone) {
  // Cells and tables recalculate on every layout; that must not ask the document for a
  // calculation pass each time.
  TGPagina document;
  TGTabla table(0, 0, 6, 3);
  TGCelda* cell = table.AddCell(1, 1, 1, 1);
  // NeedsRecalc is cleared only after the owner is set, so any request made by the recalculations
  // below would show up.
  table.SetOwner(&document);
  document.NeedsRecalc = false;
  table.Recalculate();
  cell->Recalculate();
  EXPECT_FALSE(cell->Dirty);
  EXPECT_FALSE(table.Dirty);
  // The cell's memo stays dirty; only the cell and the table are clean after their Recalculate.
  EXPECT_TRUE(cell->Memo->Dirty);
  EXPECT_FALSE(document.NeedsRecalc);
}

}  // namespace
}  // namespace pel::test
