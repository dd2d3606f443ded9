// Chart and function records: a chart with every field set saves back byte for byte,
// before and after drawing; records from before each optional tail keep the defaults of
// what they lack; a record cut short leaves the records after it alone; an unknown
// function kind is kept until the function is recalculated, then stored as "PUNTOS".
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "document/GPagina.h"
#include "objects/DrawTestSupport.h"
#include "objects/GFuncion.h"
#include "objects/GGrafica.h"
#include "objects/GPrimitives.h"
#include "objects/ObjectTestSupport.h"
#include "support/Encoding.h"

namespace pel::test {
namespace {

// Builds one function record: a fixed head (points, pen, brush, font size 30, font name), then the
// kind and its data line, one line per flag character, then the point text and two numbers.
std::string FunctionRecord(std::string_view kind, std::string_view data, std::string_view flags,
                           std::string_view text) {
  std::string r = Lines({"[FUNCION]", "POINTS", "3", "0", "0", "10000", "0", "0", "10000", "PEN", "2",
                         "16711680", "BRUSH", "0", "1", "0", "30", "32768", "Times New Roman"});
  r += Lines({kind, data});
  // Each flag character becomes its own line. In the first test "1001" reads back as MarkPoints
  // on, LabelCoords off, VerticalLines off and HorizontalLines on, in that order.
  for (char f : flags) r += Lines({std::string(1, f)});
  // The two numbers after the text are read back as XDecimals 2 and YDecimals 1.
  r += Lines({text, "2", "1", "[/FUNCION]"});
  return r;
}

// The chart up to and including its function group.
std::string ChartHead() {
  // After the font (45, colour 128, Times New Roman), the first test reads "1", "0", "0", "1", "8"
  // as XLog, YLog, XInverted, YInverted and XMarginPct.
  std::string r = Lines({"[GRAFICA]", "POINTS", "3", "20000", "30000", "120000", "30000", "20000",
                         "90000", "PEN", "3", "0", "BRUSH", "16777215", "0", "0", "45", "128",
                         "Times New Roman", "1", "0", "0", "1", "8"});
  // Title, x legend, y legend, then the two units. The leading space in " %" and " MPa" must
  // survive both reading and writing.
  r += Lines({Doc("Ensayo de compresión"), Doc("Deformación"), Doc("Tensión"), " %", " MPa"});
  r += Lines({"[GRUPO]", ""});
  // The two flag strings differ in every position, so a field read from the wrong line would show
  // up in the checks.
  r += FunctionRecord("POLILINEA", "(1,10.5) (10,20.25) (100,30) ", "1001", "P");
  r += FunctionRecord("RECTA", "(1,12) (10,19) (100,31) (1000,40) ", "0111", "");
  r += Lines({"VER-2", "N", "0", "N", "[/GRUPO]"});
  return r;
}

std::string FullChart() {
  // The tail carries four S/N flags (PercentY, ShowStats, StatsAbove, Bold), XStep 0.5, YStep -10,
  // YMarginPct 7 and six colours. The older-record test cuts this tail at each stage.
  return ChartHead() + Lines({"S", "S", "S", "S", "0.5", "-10", "7", "16711680", "255", "65280",
                              "1118481", "2236962", "3355443", "[/GRAFICA]"});
}

// A plain point after the chart shows where the reader resumed. If the chart consumed too many or
// too few lines, this record would be lost or misread.
std::string PointRecord() {
  return Lines({"[PUNTO]", "POINTS", "1", "10000", "20000", "PEN", "1", "0", "BRUSH", "0", "1",
                "VER-2", "N", "0", "N", "[/PUNTO]"});
}

// Every field is checked after reading, and then the whole list must write back as the very same
// bytes.
TEST(ChartRecord, EveryFieldReadsAndSavesBackByteForByte) {
  const std::string bytes = FullChart() + PointRecord();
  TGObjectList objects = ReadAll(bytes);
  ASSERT_EQ(objects.size(), 2u);
  auto* chart = dynamic_cast<TGGrafica*>(objects[0].get());
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->GetFontSize(), 45);
  EXPECT_EQ(chart->GetColor(), 128);
  EXPECT_EQ(chart->GetFontName(), "Times New Roman");
  EXPECT_TRUE(chart->XLog);
  EXPECT_FALSE(chart->YLog);
  EXPECT_FALSE(chart->XInverted);
  EXPECT_TRUE(chart->YInverted);
  EXPECT_EQ(chart->XMarginPct, 8);
  EXPECT_EQ(chart->YMarginPct, 7);
  EXPECT_EQ(chart->Title, Doc("Ensayo de compresión"));
  EXPECT_EQ(chart->XUnits, " %");
  EXPECT_EQ(chart->YUnits, " MPa");
  EXPECT_TRUE(chart->PercentY);
  EXPECT_TRUE(chart->ShowStats);
  EXPECT_TRUE(chart->StatsAbove);
  EXPECT_TRUE(chart->Bold);
  EXPECT_DOUBLE_EQ(chart->XStep, 0.5);
  EXPECT_DOUBLE_EQ(chart->YStep, -10);
  // The colours are listed in the order they appear in the record tail.
  const int32_t colours[] = {chart->MarkerColor, chart->OuterTextColor, chart->InnerTextColor,
                             chart->Grid10Color, chart->Grid5Color,     chart->GridColor};
  const int32_t expected[] = {16711680, 255, 65280, 1118481, 2236962, 3355443};
  EXPECT_TRUE(std::equal(std::begin(colours), std::end(colours), std::begin(expected)));

  const std::vector<TGFuncion*> functions = chart->Functions();
  ASSERT_EQ(functions.size(), 2u);
  // Each function read from the group points back to the chart that owns it.
  for (TGFuncion* f : functions) EXPECT_EQ(f->Chart, chart);
  TGFuncion& line = *functions[0];
  EXPECT_EQ(line.GetKind(), "POLILINEA");
  ASSERT_EQ(line.Data.size(), 3u);
  EXPECT_DOUBLE_EQ(line.Data[1].X, 10);
  EXPECT_DOUBLE_EQ(line.Data[1].Y, 20.25);
  EXPECT_TRUE(line.MarkPoints);
  EXPECT_FALSE(line.LabelCoords);
  EXPECT_FALSE(line.VerticalLines);
  EXPECT_TRUE(line.HorizontalLines);
  EXPECT_EQ(line.PointText, "P");
  EXPECT_EQ(line.XDecimals, 2);
  EXPECT_EQ(line.YDecimals, 1);
  EXPECT_EQ(line.GetFontSize(), 30);
  EXPECT_EQ(line.Pen.Color, 16711680);

  EXPECT_EQ(WriteAll(objects), FullChart() + PointRecord());
}

// A document whose objects are the chart and a line (the table fixture with its table
// replaced by the chart).
std::string ChartDocument() {
  // Replaces the table record with the full chart. If either marker is missing it returns empty,
  // which the test then rejects.
  std::string bytes = ReadFileBytes(DataPath("table_results.vxg"));
  const size_t from = bytes.find("[TABLA]\r\n");
  const std::string closing = "[/TABLA]\r\n";
  const size_t to = bytes.find(closing);
  if (from == std::string::npos || to == std::string::npos) return {};
  // The replaced length runs from the opening tag through the closing tag and its line ending, so
  // the next record keeps its first byte.
  return bytes.replace(from, to + closing.size() - from, FullChart());
}

TEST(ChartRecord, DocumentSavesBackUnchangedBeforeAndAfterDrawing) {
  const std::string bytes = ChartDocument();
  ASSERT_FALSE(bytes.empty());
  // Clearing first means the check at the end sees only what this load, save and draw recorded.
  Recorder().Clear();
  TGPagina doc;
  TStream in(bytes);
  ASSERT_TRUE(doc.LoadFromStream(in));
  ASSERT_EQ(doc.Sheet(0)->ObjectCount(), 2);
  EXPECT_EQ(doc.Sheet(0)->Object(0)->Tag(), ObjectTag::Grafica);
  TStream out;
  doc.SaveToStream(out);
  EXPECT_EQ(out.Bytes(), bytes);

  PageImage image;
  // Drawing recalculates the chart, so saving again must still give the loaded bytes. Nothing
  // computed for drawing may leak into the record.
  doc.DrawSheet(image.surface);
  TStream redrawn;
  doc.SaveToStream(redrawn);
  EXPECT_EQ(redrawn.Bytes(), bytes);
  EXPECT_TRUE(Recorder().Texts().empty());
}

// Records from before each stage of the tail: what they lack keeps its default, and the
// y margin follows the x margin until the record gives its own.
TEST(ChartRecord, OlderRecordsKeepTheDefaultsOfTheirMissingTail) {
  struct Case {
    std::vector<std::string> tail;
    bool percent, stats, above, bold;
    double xStep;
    int32_t yMargin, grid;
  };
  // An empty tail keeps every default: the y margin copies the x margin of 8, and the grid colour
  // stays 0xAAAAAA. The seventh entry gives the y margin its own value (6), and only the full
  // thirteen set the grid colour, the last of the six colours.
  const Case cases[] = {
      {{}, false, false, false, false, 0, 8, 0xAAAAAA},
      {{"S"}, true, false, false, false, 0, 8, 0xAAAAAA},
      {{"S", "S", "S", "S"}, true, true, true, true, 0, 8, 0xAAAAAA},
      {{"N", "N", "N", "N", "2", "3"}, false, false, false, false, 2, 8, 0xAAAAAA},
      {{"N", "N", "N", "N", "2", "3", "6"}, false, false, false, false, 2, 6, 0xAAAAAA},
      {{"N", "N", "N", "N", "2", "3", "6", "1", "2", "3", "4", "5", "6"}, false, false, false, false, 2, 6, 6},
  };
  for (const Case& c : cases) {
    std::string bytes = ChartHead();
    for (const std::string& l : c.tail) bytes += Lines({l});
    bytes += Lines({"[/GRAFICA]"}) + PointRecord();
    TGObjectList objects = ReadAll(bytes);
    SCOPED_TRACE(c.tail.size());
    ASSERT_EQ(objects.size(), 2u);
    auto* chart = dynamic_cast<TGGrafica*>(objects[0].get());
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->PercentY, c.percent);
    EXPECT_EQ(chart->ShowStats, c.stats);
    EXPECT_EQ(chart->StatsAbove, c.above);
    EXPECT_EQ(chart->Bold, c.bold);
    EXPECT_DOUBLE_EQ(chart->XStep, c.xStep);
    EXPECT_EQ(chart->YMarginPct, c.yMargin);
    EXPECT_EQ(chart->GridColor, c.grid);
    EXPECT_EQ(chart->Functions().size(), 2u);
    // The point still reads as a point, so the reader stopped exactly at the chart's closing tag
    // for every tail length.
    EXPECT_EQ(objects[1]->Tag(), ObjectTag::Punto);
  }
}

// The x legend keeps the same "Eje X" default that a new chart has.
TEST(ChartRecord, RecordCutShortLeavesTheNextRecordsAlone) {
  // Ends after the title: no legends, no units, no functions.
  const std::string head = Lines({"[GRAFICA]", "POINTS", "3", "0", "0", "10000", "0", "0", "10000",
                                  "PEN", "3", "0", "BRUSH", "0", "0", "0", "50", "0", "Arial",
                                  "0", "0", "0", "0", "5", "Titulo", "[/GRAFICA]"});
  TGObjectList objects = ReadAll(head + PointRecord());
  ASSERT_EQ(objects.size(), 2u);
  auto* chart = dynamic_cast<TGGrafica*>(objects[0].get());
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->Title, "Titulo");
  EXPECT_EQ(chart->XLegend, "Eje X");
  EXPECT_TRUE(chart->Functions().empty());
  EXPECT_EQ(objects[1]->Tag(), ObjectTag::Punto);
}

TEST(ChartRecord, UnknownKindIsStoredAsPointsOnceRecalculated) {
  // "POLILINEA" is 9 characters, so exactly that kind is replaced by "ONDAS", and the data and
  // flags after it are untouched.
  const std::string bytes =
      ChartHead().replace(ChartHead().find("POLILINEA"), 9, "ONDAS") + Lines({"[/GRAFICA]"});
  TGObjectList objects = ReadAll(bytes);
  ASSERT_EQ(objects.size(), 1u);
  auto* chart = dynamic_cast<TGGrafica*>(objects[0].get());
  TGFuncion* f = chart->Functions()[0];
  EXPECT_EQ(f->GetKind(), "ONDAS");
  // Recalculation replaces the unknown kind. Before this the kind read back as it stood.
  f->Recalculate();
  EXPECT_EQ(f->GetKind(), "PUNTOS");
  // Drawn as marks: one per point and no curve.
  int marks = 0;
  // The three data points give three Punto children. A curve member would not be counted.
  for (auto& o : f->MemberGroup->Children) marks += o->Tag() == ObjectTag::Punto ? 1 : 0;
  EXPECT_EQ(marks, 3);
  // The saved record now holds "PUNTOS" right after the font name, followed by the unchanged data
  // line.
  EXPECT_NE(WriteOne(*chart).find(Lines({"Times New Roman", "PUNTOS", "(1,10.5) (10,20.25) (100,30) "})),
            std::string::npos);
}

TEST(ChartRecord, NewFunctionDefaults) {
  // The constructor upper-cases the kind: "Spline" becomes "SPLINE0", "polinomio" becomes
  // "POLINOMIO", and an empty kind becomes "PUNTOS".
  TGFuncion spline("Spline");
  EXPECT_EQ(spline.GetKind(), "SPLINE0");
  EXPECT_EQ(spline.GetFontSize(), 30);
  EXPECT_TRUE(spline.MarkPoints);
  EXPECT_EQ(spline.XDecimals, 4);
  TGFuncion lower("polinomio");
  EXPECT_EQ(lower.GetKind(), "POLINOMIO");
  EXPECT_EQ(lower.SplineKindType(), 3);
  TGFuncion empty("");
  EXPECT_EQ(empty.GetKind(), "PUNTOS");

  // A new chart starts with 5% gaps on both axes. An old record without its own y margin instead
  // copies the x margin.
  TGGrafica chart(0, 0, 10, 6);
  EXPECT_EQ(chart.Title, "Grafica");
  EXPECT_EQ(chart.XLegend, "Eje X");
  EXPECT_EQ(chart.YLegend, "Eje Y");
  EXPECT_TRUE(chart.IsFilled());
  EXPECT_EQ(chart.GetPenWidth(), 3);
  EXPECT_FALSE(chart.PropagateStyle);
  EXPECT_FALSE(chart.ClearGenerated);
  EXPECT_EQ(chart.MarkerColor, 255);
  EXPECT_EQ(chart.Grid10Color, 0x999999);
  EXPECT_EQ(chart.XMarginPct, 5);
  EXPECT_EQ(chart.YMarginPct, 5);
}

}  // namespace
}  // namespace pel::test

namespace pel::test {
namespace {

// The example report plots its results as a real chart: filled bars (the failing specimen
// in its own colour), a curve through their tops and the minimum as a regression line,
// saved back unchanged once drawn.
TEST(ChartRecord, ExampleReportHasAResultsChart) {
  // The example report sits outside the test data directory, reached relative to it.
  const std::string bytes = ReadFileBytes(std::string(PELMORA_TEST_DATA) + "/../../examples/informe.vxg");
  ASSERT_FALSE(bytes.empty());
  TGPagina doc;
  TStream in(bytes);
  ASSERT_TRUE(doc.LoadFromStream(in));
  TGGrafica* chart = nullptr;
  // Takes the first chart on the first sheet; the loop ends as soon as one is found.
  for (int i = 0; i < doc.Sheet(0)->ObjectCount() && !chart; ++i)
    chart = dynamic_cast<TGGrafica*>(doc.Sheet(0)->Object(i));
  ASSERT_NE(chart, nullptr);
  std::vector<std::string> kinds;
  for (TGFuncion* f : chart->Functions()) kinds.push_back(f->GetKind());
  EXPECT_EQ(kinds, (std::vector<std::string>{"POLIGONO", "POLIGONO", "SPLINE0", "RECTA"}));
  EXPECT_EQ(chart->Functions()[2]->Data.size(), 6u);

  const std::string record = WriteOne(*chart);
  // Finding the chart's own record inside the file shows it was written back exactly as read.
  EXPECT_NE(bytes.find(record), std::string::npos);
  PageImage page;
  doc.DrawSheet(page.surface);
  EXPECT_EQ(WriteOne(*chart), record);
  // The failing specimen's bar is drawn in its own colour, halfway up.
  const TGPoint bar = chart->DataToPaper(5, 14);
  EXPECT_EQ(page.At(bar.X, bar.Y), 8421631);
}

}  // namespace
}  // namespace pel::test
