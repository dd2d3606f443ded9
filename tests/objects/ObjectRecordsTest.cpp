// Object records: the common part, the class fields and the trailer, read and written.
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "objects/GPrimitives.h"
#include "objects/ObjectTestSupport.h"

namespace pel::test {
namespace {

// Every primitive in the canonical layout, with expressions, stored flags and a guide line.
const std::string kCanonical = Lines({
    "[PUNTO]", "POINTS", "1", "15000", "25000", "PEN", "1", "0", "BRUSH", "0", "1",
    "VER-2", "N", "0", "N", "[/PUNTO]",
    "[LINEA]", "POINTS", "2", "10000", "20000", "-30000", "40000", "PEN", "3", "255", "BRUSH",
    "65280", "1", "EXPR4", "(1,2) ([OBJ.GROSOR],4)", "[CALC1.ANCHO]", "", "{[C.V]*2}", "1",
    "VER-2", "S", "3", "S", "[/LINEA]",
    "[POLILINEA]", "POINTS", "3", "0", "0", "10000", "10000", "20000", "0", "PEN", "2",
    "16711680", "BRUSH", "0", "1", "VER-2", "N", "-2", "N", "[/POLILINEA]",
    "[POLIGONO]", "POINTS", "3", "0", "0", "10000", "0", "5000", "8660", "PEN", "1", "0",
    "BRUSH", "65535", "0", "VER-2", "N", "0", "S", "[/POLIGONO]",
    "[RECTANGULO]", "POINTS", "2", "50000", "10000", "20000", "40000", "PEN", "0", "0", "BRUSH",
    "12632256", "4", "VER-2", "N", "1", "N", "[/RECTANGULO]",
});

TEST(ObjectRecords, CanonicalRecordsSaveBackByteForByte) {
  TGObjectList list = ReadAll(kCanonical);
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(WriteAll(list), kCanonical);

  auto& line = dynamic_cast<TGLinea&>(*list[1]);
  EXPECT_EQ(line.LineStyle, 1);
  EXPECT_EQ(line.Pen.Width, 3);
  EXPECT_EQ(line.Pen.Color, 255);
  EXPECT_EQ(line.Brush.Color, 65280);
  EXPECT_EQ(line.PointsExpr(), "(1,2) ([OBJ.GROSOR],4)");
  EXPECT_EQ(line.WidthExpr(), "[CALC1.ANCHO]");
  EXPECT_EQ(line.ColorExpr(), "");
  EXPECT_EQ(line.FillExpr(), "{[C.V]*2}");
  EXPECT_TRUE(line.NoPrint);
  EXPECT_EQ(line.Layer, 3);
  EXPECT_TRUE(line.MarkCorners);
  EXPECT_DOUBLE_EQ(line.Points[1].X, -3.0);
  // Objects read from records keep the base point limits.
  EXPECT_EQ(line.MaxPoints, 0);
  EXPECT_EQ(line.MinPoints, 0);

  // A rectangle keeps its corners in the stored order.
  EXPECT_DOUBLE_EQ(list[4]->Points[0].X, 5.0);
  EXPECT_DOUBLE_EQ(list[4]->Points[1].X, 2.0);
  EXPECT_EQ(list[4]->Brush.Style, 4);
}

struct VariantCase {
  const char* name;
  std::string record;
  bool noPrint;
  int layer;
  bool markCorners;
  size_t points;
};

// Older and reordered records read like the canonical one and are written canonically.
TEST(ObjectRecords, RecordVariantsReadAndSaveCanonically) {
  // Each case is one POLIGONO record whose trailer ends up as the given flags; sections may come
  // in any order, VER-1 stops before the corner mark, a missing or unreadable version leaves
  // NoPrint false, layer 0 and no corner marks, and a later version's extra lines before the
  // closing line are passed over.
  const VariantCase cases[] = {
      {"pen before points",
       Lines({"[POLIGONO]", "PEN", "2", "255", "BRUSH", "65535", "0", "POINTS", "2", "10000",
              "20000", "30000", "40000", "VER-2", "S", "4", "S", "[/POLIGONO]"}),
       true, 4, true, 2},
      {"version 1 reads no corner marks",
       Lines({"[POLIGONO]", "POINTS", "2", "10000", "20000", "30000", "40000", "PEN", "2", "255",
              "BRUSH", "65535", "0", "VER-1", "S", "4", "S", "[/POLIGONO]"}),
       true, 4, false, 2},
      {"no trailer",
       Lines({"[POLIGONO]", "POINTS", "2", "10000", "20000", "30000", "40000", "PEN", "2", "255",
              "BRUSH", "65535", "0", "[/POLIGONO]"}),
       false, 0, false, 2},
      {"unreadable version",
       Lines({"[POLIGONO]", "POINTS", "2", "10000", "20000", "30000", "40000", "PEN", "2", "255",
              "BRUSH", "65535", "0", "VER-x", "S", "4", "[/POLIGONO]"}),
       false, 0, false, 2},
      {"later fields before the closing line",
       Lines({"[POLIGONO]", "POINTS", "2", "10000", "20000", "30000", "40000", "PEN", "2", "255",
              "BRUSH", "65535", "0", "VER-3", "S", "4", "S", "NUEVO", "7", "[/POLIGONO]"}),
       true, 4, true, 2},
  };
  for (const VariantCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The "[/OBJECTS]" stop line ends the run, so ReadAll returns after this one record.
    TGObjectList list = ReadAll(c.record + Lines({"[/OBJECTS]"}));
    ASSERT_EQ(list.size(), 1u);
    TGObjeto& o = *list[0];
    EXPECT_EQ(o.NoPrint, c.noPrint);
    EXPECT_EQ(o.Layer, c.layer);
    EXPECT_EQ(o.MarkCorners, c.markCorners);
    ASSERT_EQ(o.Points.size(), c.points);
    EXPECT_DOUBLE_EQ(o.Points[1].Y, 4.0);
    EXPECT_EQ(o.Pen.Width, 2);
    EXPECT_EQ(o.Pen.Color, 255);
    EXPECT_EQ(o.Brush.Color, 65535);
    EXPECT_EQ(o.Brush.Style, 0);
    // Whatever the input's version or section order, the record is written in the canonical order
    // POINTS, PEN, BRUSH, then a VER-2 trailer, and extra lines such as "NUEVO" are not written.
    const std::string expected =
        Lines({"[POLIGONO]", "POINTS", "2", "10000", "20000", "30000", "40000", "PEN", "2", "255",
               "BRUSH", "65535", "0", "VER-2", c.noPrint ? "S" : "N", std::to_string(c.layer),
               c.markCorners ? "S" : "N", "[/POLIGONO]"});
    EXPECT_EQ(WriteOne(o), expected);
  }
}

TEST(ObjectRecords, CoordinatesAreTenThousandthsRoundedHalfToEven) {
  TGPolilinea p;
  p.Points = {{2.54, 0.00004}, {-2.54, 0.00005}, {0.00015 + 1e-12, 123.45678}};
  const std::string bytes = WriteOne(p);
  EXPECT_NE(bytes.find(Lines({"POINTS", "3", "25400", "0", "-25400", "0", "2", "1234568"})),
            std::string::npos)
      << bytes;
  // Reading divides by 10000, so 25400 comes back exactly equal to 2.54 and the small y comes back
  // as 0.
  TGObjectList back = ReadAll(bytes);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0]->Points[0].X, 2.54);
  EXPECT_EQ(back[0]->Points[0].Y, 0.0);
}

// The EXPR4 block is written only when the points expression is set; colour and width expressions
// alone are not written, and a points expression alone is followed by three empty lines for width,
// colour and fill.
TEST(ObjectRecords, ExpressionBlockStandsOrFallsWithThePointsExpression) {
  TGPunto onlyColour(1, 1);
  onlyColour.SetColorExpr("[CALC1.ROJO]");
  onlyColour.SetWidthExpr("2");
  EXPECT_EQ(WriteOne(onlyColour).find("EXPR4"), std::string::npos);

  TGPunto onlyPoints(1, 1);
  onlyPoints.SetPointsExpr("(2,3)");
  EXPECT_NE(WriteOne(onlyPoints).find(Lines({"EXPR4", "(2,3)", "", "", "", "VER-2"})),
            std::string::npos);
}

// The stream starts on "[LINEA]" itself; the reader passes over it, reads to "[/LINEA]" and leaves
// the stream on the next tag.
TEST(ObjectRecords, ReaderToleratesBeingCalledOnItsTagLine) {
  TStream s(Lines({"[LINEA]", "POINTS", "2", "0", "0", "10000", "0", "PEN", "1", "0", "BRUSH",
                   "0", "1", "0", "VER-2", "N", "0", "N", "[/LINEA]", "[PUNTO]"}));
  TGLinea line;
  line.CreateFromStream(s);
  EXPECT_EQ(line.Points.size(), 2u);
  EXPECT_EQ(ReadLine(s), "[PUNTO]");
}

// The record has two coordinates, then "x" with no line end and no closing line; the factory still
// returns the object with at most those two points.
TEST(ObjectRecords, DamagedPointCountsNeitherHangNorInventPoints) {
  // A count far beyond the data stops at the end of the stream instead of reading two
  // billion empty lines or reserving memory for them.
  TGObjectList huge = ReadAll(Lines({"[POLILINEA]", "POINTS", "2000000000", "10000", "20000"}) + "x");
  ASSERT_EQ(huge.size(), 1u);
  EXPECT_LE(huge[0]->Points.size(), 2u);

  // A negative count reads no points, and the record goes on normally.
  TGObjectList negative = ReadAll(Lines({"[POLILINEA]", "POINTS", "-5", "PEN", "4", "0", "BRUSH",
                                         "0", "1", "VER-2", "N", "2", "N", "[/POLILINEA]", "[/OBJECTS]"}));
  ASSERT_EQ(negative.size(), 1u);
  EXPECT_TRUE(negative[0]->Points.empty());
  EXPECT_EQ(negative[0]->Pen.Width, 4);
  EXPECT_EQ(negative[0]->Layer, 2);
}

// "abc" and "" read as coordinate 0, "x" as pen width 0 and "z" as layer 0; unlike the line style
// of a LINEA, these fields do not cause the record to be dropped.
TEST(ObjectRecords, UnreadableNumbersReadAsZero) {
  TGObjectList list = ReadAll(Lines({"[RECTANGULO]", "POINTS", "2", "abc", "20000", "", "40000",
                                     "PEN", "x", "1,5", "BRUSH", "?", "0", "VER-2", "N", "z", "N",
                                     "[/RECTANGULO]", "[/OBJECTS]"}));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->Points[0].X, 0.0);
  EXPECT_EQ(list[0]->Points[1].X, 0.0);
  EXPECT_EQ(list[0]->Pen.Width, 0);
  EXPECT_EQ(list[0]->Layer, 0);
}

}  // namespace
}  // namespace pel::test
