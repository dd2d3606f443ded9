// Table and cell records: a document with a table of spanned, vertical, unframed and
// pen-less cells saves back byte for byte (also after drawing); older and damaged records
// read leniently; a cell outside a table is read but not written back; the example report
// carries a real results table.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/TestSupport.h"
#include "document/GPagina.h"
#include "format/VXStreams.h"
#include "objects/DrawTestSupport.h"
#include "objects/GPrimitives.h"
#include "objects/GTabla.h"
#include "objects/ObjectTestSupport.h"

namespace pel::test {
namespace {

std::string PointRecord() {
  return Lines({"[PUNTO]", "POINTS", "1", "10000", "20000", "PEN", "1", "0", "BRUSH", "0", "1", "VER-2", "N",
                "0", "N", "[/PUNTO]"});
}

std::string Fixture() { return ReadFileBytes(DataPath("table_results.vxg")); }

TGTabla* FirstTable(TGPagina& doc) {
  return doc.SheetCount() > 0 ? dynamic_cast<TGTabla*>(doc.Sheet(0)->Object(0)) : nullptr;
}

TEST(TableRecord, DocumentSavesBackByteForByteBeforeAndAfterDrawing) {
  const std::string bytes = Fixture();
  ASSERT_FALSE(bytes.empty());
  Recorder().Clear();
  TGPagina doc;
  TStream in(bytes);
  ASSERT_TRUE(doc.LoadFromStream(in));
  ASSERT_EQ(doc.Sheet(0)->ObjectCount(), 2);
  TStream out;
  doc.SaveToStream(out);
  EXPECT_EQ(out.Bytes(), bytes);

  // The stored frame, cell points and memo boxes are what the table derives itself.
  PageImage page;
  doc.DrawSheet(page.surface);
  TStream redrawn;
  doc.SaveToStream(redrawn);
  EXPECT_EQ(redrawn.Bytes(), bytes);
  EXPECT_TRUE(Recorder().Texts().empty());
}

TEST(TableRecord, FieldsOfTheTableAndItsCells) {
  TGPagina doc;
  TStream in(Fixture());
  doc.LoadFromStream(in);
  TGTabla* table = FirstTable(doc);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->Rows, 3);
  EXPECT_EQ(table->Columns, 3);
  EXPECT_DOUBLE_EQ(table->CellMargin, 0.1);
  EXPECT_EQ(table->GetColor(), 8405024);
  EXPECT_EQ(table->GetFontSize(), 40);
  EXPECT_TRUE(table->DoubleFrame);
  EXPECT_EQ(table->GeneratedGroup->ChildCount(), 2);
  EXPECT_EQ(doc.Sheet(0)->Object(1)->Tag(), ObjectTag::Linea);

  const std::vector<TGCelda*> cells = table->Cells();
  ASSERT_EQ(cells.size(), 5u);
  struct Expected {
    int32_t row, col, rowSpan, colSpan;
    bool framed, vertical, bold;
    int32_t penWidth;
    const char* text;
  };
  const Expected expected[] = {
      {1, 1, 1, 3, true, false, true, 4, "Resultados del ensayo\r\n"},
      {2, 1, 2, 1, true, true, false, 4, "Probeta\r\n"},
      {2, 2, 1, 1, true, false, false, 0, "Resistencia a compresi\xF3n\r\n(MPa)\r\n"},
      {2, 3, 1, 1, false, false, false, 4, "32,5\r\n"},
      {3, 2, 1, 2, true, false, false, 4, "Media: 31,8\r\n"},
  };
  for (size_t i = 0; i < cells.size(); ++i) {
    SCOPED_TRACE(i);
    const TGCelda& c = *cells[i];
    const Expected& e = expected[i];
    EXPECT_EQ(c.Table, table);
    EXPECT_TRUE(c.Loaded);
    EXPECT_EQ(c.Row, e.row);
    EXPECT_EQ(c.Col, e.col);
    EXPECT_EQ(c.RowSpan, e.rowSpan);
    EXPECT_EQ(c.ColSpan, e.colSpan);
    EXPECT_EQ(c.Framed, e.framed);
    EXPECT_EQ(c.Vertical, e.vertical);
    EXPECT_EQ(c.Bold, e.bold);
    EXPECT_EQ(c.Pen.Width, e.penWidth);
    EXPECT_DOUBLE_EQ(c.MarginX, 0.1);
    EXPECT_DOUBLE_EQ(c.MarginY, 0.02);
    EXPECT_EQ(c.Memo->VAlign, 1);
    EXPECT_EQ(cells[i]->GetText(), e.text);
  }
  // A loaded cell keeps its own colour: the table's does not reach it on loading.
  EXPECT_EQ(cells[4]->GetColor(), 255);
}

// A cell record as older files write it: nothing after the memo record.
std::string OldCell(const std::string& marginX, const std::string& valign) {
  return Lines({"[CELDA]", "POINTS", "2", "10000", "10000", "10100", "10000", "PEN", "1", "0", "BRUSH",
                "0", "1", "1", "1", "1", "1", marginX, "50", "0", "Arial", "[MEMO]", "POINTS", "3", "0",
                "0", "10000", "0", "0", "10000", "PEN", "1", "0", "BRUSH", "0", "1", "0", "50", "0",
                "Arial", "0", "VALIGN " + valign, "AUTOSIZE S", "[BOLD]", "N", "viejo", "[/MEMO]",
                "[BARRAS]", "N", "[VeR]1", "", "[/CELDA]"});
}

std::string TableAround(const std::string& cells, const std::string& margin = "0.1") {
  return Lines({"[TABLA]", "POINTS", "3", "0", "0", "60000", "0", "0", "30000", "PEN", "4", "0", "BRUSH",
                "0", "1", "3", "2", margin, "0", "50", "0", "Arial", "[GRUPO]", "", "VER-2", "N", "0",
                "N", "[/GRUPO]", "[GRUPO]", ""}) +
         cells + Lines({"VER-2", "N", "0", "N", "[/GRUPO]", "S", "[/TABLA]"});
}

TEST(TableRecord, OlderCellRecordEndsAfterTheMemo) {
  struct Case {
    const char* marginX;
    const char* valign;
    double x, y;
    int32_t vAlign;
  };
  for (const Case c : {Case{"0.5", "2", 0.5, 0.1, 2}, Case{"-0.5", "0", 0, 0, 0}}) {
    SCOPED_TRACE(c.marginX);
    Recorder().Clear();
    TGObjectList list = ReadAll(TableAround(OldCell(c.marginX, c.valign)) + PointRecord());
    ASSERT_EQ(list.size(), 2u);
    auto* table = dynamic_cast<TGTabla*>(list[0].get());
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->Cells().size(), 1u);
    const TGCelda& cell = *table->Cells()[0];
    EXPECT_DOUBLE_EQ(cell.MarginX, c.x);
    EXPECT_DOUBLE_EQ(cell.MarginY, c.y);
    EXPECT_EQ(cell.Memo->VAlign, c.vAlign);
    EXPECT_FALSE(cell.Vertical);
    EXPECT_TRUE(cell.Framed);
    EXPECT_EQ(cell.Memo->Paragraphs, std::vector<std::string>{"viejo"});
    EXPECT_EQ(list[1]->Tag(), ObjectTag::Punto);
    EXPECT_TRUE(Recorder().Texts().empty());
  }
}

TEST(TableRecord, NegativeTableMarginAndMissingDoubleFrameLine) {
  std::string text = TableAround("", "-0.3");
  // An older table has no double-frame line.
  text.replace(text.find("S\r\n[/TABLA]"), 3, "");
  TGObjectList list = ReadAll(text);
  ASSERT_EQ(list.size(), 1u);
  auto* table = dynamic_cast<TGTabla*>(list[0].get());
  ASSERT_NE(table, nullptr);
  EXPECT_DOUBLE_EQ(table->CellMargin, 0);
  EXPECT_FALSE(table->DoubleFrame);
  EXPECT_EQ(WriteOne(*table).find("-0.3"), std::string::npos);
}

TEST(TableRecord, CellOutsideATableIsReadButNotWrittenBack) {
  TGObjectList list = ReadAll(OldCell("0.2", "1") + PointRecord());
  ASSERT_EQ(list.size(), 2u);
  auto* cell = dynamic_cast<TGCelda*>(list[0].get());
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->Table, nullptr);
  EXPECT_TRUE(cell->Loaded);
  // Without a table it keeps the geometry of its construction.
  cell->Recalculate();
  EXPECT_DOUBLE_EQ(cell->Points[0].X, 1);
  EXPECT_EQ(WriteAll(list), WriteOne(*list[1]));
}

TEST(TableRecord, RecordsCutShortDoNotSwallowTheNextObject) {
  const std::string cuts[] = {
      Lines({"[TABLA]", "POINTS", "0", "PEN", "1", "0", "BRUSH", "0", "1", "3", "[/TABLA]"}),
      Lines({"[TABLA]", "POINTS", "0", "PEN", "1", "0", "BRUSH", "0", "1", "3", "2", "0.1", "0", "50", "0",
             "Arial", "[/TABLA]"}),
      Lines({"[CELDA]", "POINTS", "0", "PEN", "1", "0", "BRUSH", "0", "1", "2", "2", "[/CELDA]"}),
  };
  for (const std::string& cut : cuts) {
    SCOPED_TRACE(cut);
    TGObjectList list = ReadAll(cut + PointRecord());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1]->Tag(), ObjectTag::Punto);
  }
}

TEST(TableRecord, TableBuiltInCodeWritesItsFieldsInOrderAndReadsBack) {
  TGTabla table(0, 0, 6, 3);
  table.SetRows(3);
  table.SetColumns(2);
  TGCelda* cell = table.AddCell(2, 1, 1, 2);
  cell->SetText("A");
  cell->Vertical = true;
  cell->Framed = false;
  cell->SetMargin(0.25);
  table.Recalculate();
  cell->Recalculate();
  const std::string written = WriteOne(table);
  // Table fields after the common part, then the frame group and the cell group.
  const std::string head = Lines({"3", "2", "0.1", "0", "50", "0", "Arial", "<BOLD>", "N", "[GRUPO]", ""});
  EXPECT_NE(written.find("BRUSH\r\n0\r\n1\r\n" + head + "[POLIGONO]"), std::string::npos) << written;
  // Cell fields: grid, margin, font, memo body, no frame, MarginY, VAlign, Vertical, "S".
  EXPECT_NE(written.find(Lines({"2", "1", "1", "2", "0.25", "50", "0", "Arial", "<BOLD>", "N", "[MEMO]"})),
            std::string::npos);
  EXPECT_NE(written.find(Lines({"[VeR]1", "", "RECUADRO NO", "0.05", "1", "S", "S", "[/CELDA]"})),
            std::string::npos)
      << written;
  EXPECT_NE(written.find(Lines({"[/GRUPO]", "S", "[/TABLA]"})), std::string::npos);
  EXPECT_EQ(written.find("VER-2\r\nN\r\n0\r\nN\r\n[/TABLA]"), std::string::npos);

  TGObjectList again = ReadAll(written);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(WriteOne(*again[0]), written);
}

}  // namespace
}  // namespace pel::test

namespace pel::test {
namespace {

// The example report shows its results in a real table: a header spanning every column,
// a vertical cell beside the rows, and the table saved back unchanged once drawn.
TEST(TableRecord, ExampleReportHasAResultsTable) {
  const std::string bytes = ReadFileBytes(std::string(PELMORA_TEST_DATA) + "/../../examples/informe.vxg");
  ASSERT_FALSE(bytes.empty());
  TGPagina doc;
  TStream in(bytes);
  ASSERT_TRUE(doc.LoadFromStream(in));
  TGTabla* table = nullptr;
  for (int i = 0; i < doc.Sheet(0)->ObjectCount() && !table; ++i)
    table = dynamic_cast<TGTabla*>(doc.Sheet(0)->Object(i));
  ASSERT_NE(table, nullptr);
  const std::vector<TGCelda*> cells = table->Cells();
  ASSERT_FALSE(cells.empty());
  EXPECT_EQ(cells[0]->ColSpan, table->Columns);
  EXPECT_TRUE(std::any_of(cells.begin(), cells.end(), [](TGCelda* c) { return c->Vertical; }));

  const std::string record = WriteOne(*table);
  EXPECT_NE(bytes.find(record), std::string::npos);
  PageImage page;
  doc.DrawSheet(page.surface);
  EXPECT_EQ(WriteOne(*table), record);
}

}  // namespace
}  // namespace pel::test
