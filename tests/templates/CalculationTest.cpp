/*
 * Tests the page's calculation pass. Each test builds a TGPagina on a context whose calculators
 * hook is FakeCalculator, adds objects carrying width, colour, fill or points expressions, runs
 * RunCalculations or UpdateCalculations and reads the properties back. Calculator points publish
 * numbered variables that the other objects' expressions use, and gRuns counts their runs. Errors
 * and circular values go to test::Recorder while the pass continues. A last test applies variables
 * to an object owned by LooseObjects.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "document/Calculation.h"
#include "document/GPagina.h"
#include "document/ProgramContexts.h"
#include "objects/ObjectOwner.h"
#include "objects/DrawTestSupport.h"
#include "objects/GPrimitives.h"

namespace pel {
namespace {

// Stand-in calculators: points with Layer 7 publish "[CALC<n>.ROJO]" = "255" and
// "[CALC<n>.MITAD]" = "0.5", numbered in the order they run; Layer 8 fails; Layer 9
// publishes "[LAZO.V]" = "x[LAZO.V]", which cannot replace itself.
int gRuns = 0;
// Any layer other than 7, 8 or 9 returns false with nothing published. The counter is raised
// before use, so the first run publishes CALC1.
bool FakeCalculator(TGObjeto& object, std::vector<std::string>& names, std::vector<std::string>& values,
                    const ScriptSettings&) {
  if (object.Layer == 8) throw std::runtime_error("calculadora rota");
  if (object.Layer == 9) {
    names.push_back("[LAZO.V]");
    values.push_back("x[LAZO.V]");
    return true;
  }
  if (object.Layer != 7) return false;
  const std::string calc = "[CALC" + std::to_string(++gRuns);
  names.push_back(calc + ".ROJO]");
  values.push_back("255");
  names.push_back(calc + ".MITAD]");
  values.push_back("0.5");
  return true;
}

// SetUp resets gRuns and clears the recorder so the numbering and message counts start fresh, and
// gives doc_ one sheet.
class CalculationPass : public ::testing::Test {
 protected:
  void SetUp() override {
    gRuns = 0;
    test::Recorder().Clear();
    doc_.AddSheet(0);
  }

  // The reference is taken before the unique_ptr moves into the sheet, which then holds the
  // object; it stays usable while doc_ lives.
  template <class T>
  T& Add(std::unique_ptr<T> object, int sheet = 0) {
    T& ref = *object;
    object->SetOwner(&doc_);
    doc_.Sheet(sheet)->AddObject(std::move(object));
    return ref;
  }
  TGLinea& Line() { return Add(std::make_unique<TGLinea>(1, 2, 3, 4)); }
  // Layer 7 makes FakeCalculator publish for this point at (5,9).
  TGPunto& Calculator(int sheet = 0) {
    auto p = std::make_unique<TGPunto>(5, 9);
    p->Layer = 7;
    return Add(std::move(p), sheet);
  }

  // The test's own context: the standard services with the stand-in calculators.
  static ProgramContext WithFakeCalculators() {
    ProgramContext context = CoreContext();
    context.calculators = &FakeCalculator;
    return context;
  }
  // Declared before doc_, so it is built first and doc_ receives the finished context.
  const ProgramContext context_ = WithFakeCalculators();
  TGPagina doc_{context_};
};

// Each row adds a new line from (1,2) to (3,4) with pen width 5. Rounding is half-to-even: "2.5"
// gives 2 and "3.5" gives 4. "{[P(2)X]*[P(1)Y]}" is 3*2 = 6, and "{[OBJ.NPUNTOS]+0.4}" is 2.4,
// which gives 2.
TEST_F(CalculationPass, WidthExpressionsAreEvaluatedAndRounded) {
  const struct {
    const char* expr;
    int32_t width;
  } cases[] = {
      {"1+2", 3}, {"2.5", 2}, {"3.5", 4}, {"abc", 0}, {"{[OBJ.GROSOR]*4|0}", 20},
      {"{[OBJ.NPUNTOS]+0.4}", 2}, {"{[P(2)X]*[P(1)Y]}", 6}, {"[OBJ.GROSOR]", 5},
  };
  for (const auto& c : cases) {
    TGLinea& line = Line();
    line.Pen.Width = 5;
    line.SetWidthExpr(c.expr);
    doc_.RunCalculations();
    EXPECT_EQ(line.GetPenWidth(), c.width) << c.expr;
  }
}

// A block that yields no text gives no number: the width, colour and fill stay as they
// were instead of turning into 0 and making the object vanish.
TEST_F(CalculationPass, ExpressionsThatYieldNoTextLeaveThePropertiesAlone) {
  for (const char* empty : {"{UpperCase('ab')|T}", "{Valor:= ''|T}", " {Valor:= '  '|T} "}) {
    TGRectangulo& box = Add(std::make_unique<TGRectangulo>(1, 1, 3, 3));
    box.Pen.Width = 5;
    box.Pen.Color = 0x0000FF;
    box.Brush.Style = bsClear;
    box.Brush.Color = 0x00FF00;
    box.SetWidthExpr(empty);
    box.SetColorExpr(empty);
    box.SetFillExpr(empty);
    box.SetPointsExpr("(1,1) (3,3)");
    doc_.RunCalculations();
    EXPECT_EQ(box.GetPenWidth(), 5) << empty;
    EXPECT_EQ(box.GetColor(), 0x0000FF) << empty;
    EXPECT_FALSE(box.IsFilled()) << empty;
    EXPECT_EQ(box.Brush.Color, 0x00FF00) << empty;
  }
  // A text that is a number still sets them.
  TGRectangulo& box = Add(std::make_unique<TGRectangulo>(1, 1, 3, 3));
  // A text that reads as 0 is still a number, so the fill turns on with colour 0, unlike the empty
  // texts above.
  box.SetPointsExpr("(1,1) (3,3)");
  box.SetWidthExpr("{Valor:= '7'|T}");
  box.SetFillExpr("{Valor:= '0'|T}");
  doc_.RunCalculations();
  EXPECT_EQ(box.GetPenWidth(), 7);
  EXPECT_TRUE(box.IsFilled());
  EXPECT_EQ(box.GetFillColor(), 0);
}

// An unknown variable leaves the colour at 77, and the fill reads 255*256. After the pass both
// Calculating and NeedsRecalc are expected to be false.
TEST_F(CalculationPass, CalculatorVariablesFeedTheExpressions) {
  Calculator();
  TGLinea& known = Line();
  known.SetColorExpr("[calc1.rojo]");  // upper-cased before it is looked up
  TGLinea& unknown = Line();
  unknown.Pen.Color = 77;
  unknown.SetColorExpr("[CALC1.AZUL]");
  TGLinea& filled = Line();
  filled.SetFillExpr("{[CALC1.ROJO]*256|0}");
  doc_.RunCalculations();
  EXPECT_EQ(known.GetColor(), 255);
  EXPECT_EQ(unknown.GetColor(), 77);
  EXPECT_TRUE(filled.IsFilled());
  EXPECT_EQ(filled.GetFillColor(), 255 * 256);
  EXPECT_FALSE(doc_.Calculating);
  EXPECT_FALSE(doc_.NeedsRecalc);
}

// The calculator is added after the line, yet CALC1.MITAD still reaches it: X is 1 + 0.5 = 1.5 and
// Y is 2*2 = 4. gRuns is reset so each separator's pass numbers from CALC1 again. The stored
// expression stays as written.
TEST_F(CalculationPass, PointsExpressionsMoveTheObject) {
  for (const char sep : {'.', ','}) {
    test::ScopedDecimalSeparator locale(sep);
    TGLinea& line = Line();
    line.SetPointsExpr("({[P(1)X]+[CALC1.MITAD]},{[P(1)Y]*2}) ([P(2)X],1.25)");
    Calculator();
    gRuns = 0;
    doc_.RunCalculations();
    ASSERT_EQ(line.Points.size(), 2u) << sep;
    EXPECT_DOUBLE_EQ(line.Points[0].X, 1.5) << sep;
    EXPECT_DOUBLE_EQ(line.Points[0].Y, 4) << sep;
    EXPECT_DOUBLE_EQ(line.Points[1].X, 3) << sep;
    EXPECT_DOUBLE_EQ(line.Points[1].Y, 1.25) << sep;
    EXPECT_EQ(line.PointsExpr(), "({[P(1)X]+[CALC1.MITAD]},{[P(1)Y]*2}) ([P(2)X],1.25)");
  }
}

// Names come in a fixed order: point count, width, colour, fill, then X and Y for each point.
TEST_F(CalculationPass, CoordinatesKeepTheirPointInEveryLocale) {
  test::ScopedDecimalSeparator comma(',');
  auto line = std::make_unique<TGLinea>(1.234, 2.5, 3, 4);
  std::vector<std::string> names, values;
  ObjectVariables(*line, names, values);
  const std::vector<std::string> expectedNames = {"[OBJ.NPUNTOS]", "[OBJ.GROSOR]", "[OBJ.COLOR]",
                                                  "[OBJ.INTERIOR]", "[P(1)X]", "[P(1)Y]",
                                                  "[P(2)X]", "[P(2)Y]"};
  EXPECT_EQ(names, expectedNames);
  EXPECT_EQ(values[0], "2");
  EXPECT_EQ(values[4], "1.234");  // "1,234" would read back as 1234
  EXPECT_EQ(values[5], "2.5");
}

// A missing name, a block that does not compile and an unknown placeholder in the points each
// leave their property unchanged, and nothing is recorded.
TEST_F(CalculationPass, UnresolvedExpressionsLeaveThePropertyAlone) {
  TGLinea& line = Line();
  line.Pen.Width = 3;
  line.Pen.Color = 99;
  line.SetWidthExpr("{[NADA]+1}");
  line.SetColorExpr("{2+}");  // does not compile: the block stays
  line.SetPointsExpr("([X],1) (2,2)");
  doc_.RunCalculations();
  EXPECT_EQ(line.GetPenWidth(), 3);
  EXPECT_EQ(line.GetColor(), 99);
  EXPECT_DOUBLE_EQ(line.Points[0].X, 1);
  EXPECT_TRUE(test::Recorder().Texts().empty());
}

// On each sheet the calculator points are expected at Y 0, 1.5 and 3 in the order added, with the
// line skipped and X kept at 5. The point on the second sheet starts again at 0, and all four run
// once.
TEST_F(CalculationPass, CalculatorsAreStackedPerSheet) {
  TGPunto& a = Calculator();
  Line();
  TGPunto& b = Calculator();
  TGPunto& c = Calculator();
  doc_.AddSheet(0);
  TGPunto& d = Calculator(1);
  doc_.RunCalculations();
  EXPECT_DOUBLE_EQ(a.Points[0].Y, 0);
  EXPECT_DOUBLE_EQ(b.Points[0].Y, 1.5);
  EXPECT_DOUBLE_EQ(c.Points[0].Y, 3);
  EXPECT_DOUBLE_EQ(d.Points[0].Y, 0);
  EXPECT_DOUBLE_EQ(c.Points[0].X, 5);
  EXPECT_EQ(gRuns, 4);
}

// The broken calculator throws before gRuns is raised, so the next one still publishes CALC1, and
// the exception text is recorded once.
TEST_F(CalculationPass, AFailingCalculatorDoesNotStopThePass) {
  auto broken = std::make_unique<TGPunto>(0, 0);
  broken->Layer = 8;
  Add(std::move(broken));
  Calculator();
  TGLinea& after = Line();
  after.SetColorExpr("[CALC1.ROJO]");
  doc_.RunCalculations();
  EXPECT_EQ(after.GetColor(), 255);
  EXPECT_FALSE(doc_.Calculating);
  ASSERT_EQ(test::Recorder().Texts().size(), 1u);
  EXPECT_EQ(test::Recorder().Texts()[0], "calculadora rota");
}

// The circular name leaves colour 5 in place, and the line after it still gets 255.
TEST_F(CalculationPass, ACircularExpressionDoesNotStopThePass) {
  auto loop = std::make_unique<TGPunto>(0, 0);
  loop->Layer = 9;
  Add(std::move(loop));
  Calculator();
  TGLinea& circular = Line();
  circular.Pen.Color = 5;
  circular.SetColorExpr("[LAZO.V]");
  TGLinea& after = Line();
  after.SetColorExpr("[CALC1.ROJO]");
  doc_.RunCalculations();
  EXPECT_EQ(circular.GetColor(), 5);
  EXPECT_EQ(after.GetColor(), 255);
  EXPECT_FALSE(doc_.Calculating);
  // Reported once, after the pass.
  ASSERT_EQ(test::Recorder().Texts().size(), 1u);
  EXPECT_EQ(test::Recorder().Texts()[0],
            "Sustitución de textos imposible por referencia circular.\rEl texto \"[LAZO.V]\" no "
            "se puede cambiar por \"x[LAZO.V]\" por estar contenido el primero en el segundo.");
}

// ResolveExpression throws the circular error itself, gives no value for empty text and returns
// text with nothing to replace unchanged.
TEST_F(CalculationPass, CircularValuesAreReported) {
  const std::vector<std::string> names = {"[A]"}, values = {"x[A]"};
  const TemplateLists calc = TemplateLists::Build(names, values);
  EXPECT_THROW(ResolveExpression("[A]", calc, {}), ECircularReplacement);
  EXPECT_FALSE(ResolveExpression("", calc, {}).has_value());
  EXPECT_EQ(ResolveExpression("(1,2)", calc, {}), "(1,2)");
}

// The line runs from (2,5) to (12,5) with width 20, so pixel (7,5) lies on it and shows the
// computed colour only if the pass ran before drawing.
TEST_F(CalculationPass, UpdatingBeforeDrawingRunsThePassWhenNeeded) {
  TGLinea& line = Add(std::make_unique<TGLinea>(2, 5, 12, 5));
  line.Pen.Width = 20;
  line.SetColorExpr("{200+55|0}");
  doc_.NeedsRecalc = true;
  test::PageImage page;
  doc_.UpdateCalculations();
  doc_.DrawSheet(page.surface);
  EXPECT_EQ(line.GetColor(), 255);
  EXPECT_EQ(page.At(7, 5), test::kRed);
}

// Painting never runs a script: the pass is the caller's step, and only when needed.
TEST_F(CalculationPass, DrawingAloneRunsNoCalculator) {
  Calculator();
  TGLinea& line = Add(std::make_unique<TGLinea>(2, 5, 12, 5));
  line.SetColorExpr("[CALC1.ROJO]");
  doc_.NeedsRecalc = true;
  test::PageImage page;
  doc_.DrawSheet(page.surface);
  EXPECT_EQ(gRuns, 0);
  EXPECT_EQ(line.GetColor(), 0);
  EXPECT_TRUE(doc_.NeedsRecalc);

  doc_.UpdateCalculations();
  EXPECT_EQ(gRuns, 1);
  EXPECT_EQ(line.GetColor(), 255);
  EXPECT_FALSE(doc_.NeedsRecalc);
  doc_.UpdateCalculations();  // nothing changed since: no second pass
  EXPECT_EQ(gRuns, 1);
}

}  // namespace
}  // namespace pel

namespace pel {
namespace {

// Here the object belongs to LooseObjects instead of a page. "1,5" reads as 1.5 under both
// separators, giving X 3. ApplyVariables is expected to return false.
TEST(ObjectTemplates, ApplyVariablesEvaluatesThePointsExpression) {
  for (const char sep : {'.', ','}) {
    test::ScopedDecimalSeparator locale(sep);
    const ProgramContext core = CoreContext();
    LooseObjects owner(core);
    TGLinea line(0, 0, 1, 1);
    line.SetOwner(&owner);
    line.SetPointsExpr("({[c.x]*2},1) ([C.W],{[C.Y]|1})");  // upper-cased, names ignore case
    EXPECT_FALSE(line.ApplyVariables({"[C.X]", "[C.Y]", "[C.W]"}, {"1,5", "0.35", "1.5"}, true, false));
    ASSERT_EQ(line.Points.size(), 2u) << sep;
    EXPECT_DOUBLE_EQ(line.Points[0].X, 3) << sep;
    EXPECT_DOUBLE_EQ(line.Points[1].X, 1.5) << sep;
    EXPECT_DOUBLE_EQ(line.Points[1].Y, 0.4) << sep;  // 0.35 to one digit: halves away from zero

    TGLinea unknown(0, 0, 1, 1);
    unknown.SetOwner(&owner);
    unknown.SetPointsExpr("({[C.Z]*2},1) (2,2)");
    // Unlike the page pass, the unknown C.Z makes this point's X 0 rather than keeping it.
    unknown.ApplyVariables({"[C.X]"}, {"1"}, true, false);
    EXPECT_DOUBLE_EQ(unknown.Points[0].X, 0) << sep;
  }
}

}  // namespace
}  // namespace pel
