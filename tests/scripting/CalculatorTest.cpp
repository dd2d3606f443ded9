/*
 * Tests for calculators (TGCalc) and their variables (TGVar). They cover how variables take kinds
 * and read and write value texts, and how a calculator's record is written with SaveToStream and
 * read back through ReadObject, including old kind codes and a broken number. They also cover how
 * Run executes the script and copies the globals back, where output and compile or run errors are
 * reported, the document's calculation pass that stacks pictograms and evaluates bracketed
 * expressions, stopping a pass from the idle hook, and the pictogram's drawing and hit test. The
 * fixture owns a document on a core context and replaces the code window with a capture into
 * shown_.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "document/GPagina.h"
#include "document/ProgramContexts.h"
#include "format/VXStreams.h"
#include "objects/GGrupo.h"
#include "objects/GPrimitives.h"
#include "objects/DrawTestSupport.h"
#include "objects/ObjectFactory.h"
#include "scripting/Calculator.h"
#include "scripting/engine/ScriptEngine.h"
#include "support/Encoding.h"
#include "support/Errors.h"

namespace pel {
namespace {

// What the code window would have shown.
struct ShownCode {
  // The three arguments that showCodeErrors receives, kept in the order of the call.
  std::string caption, script, messages;
};

// Builds each calculator inside doc_, so Run and the calculation pass can reach the document.
// shown_ collects every code window in order, so a test can assert that none opened or read the
// first one.
class CalculatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The message recorder is global: it is cleared here so each test only sees the dialogs its
    // own runs produced.
    test::Recorder().Clear();
    // Replaces the code window with a capture. One test sets this hook to null afterwards to see
    // errors fall back to the message service.
    context_.scripts.showCodeErrors = [this](const std::string& caption, const std::string& script,
                                             const std::string& messages) {
      shown_.push_back({caption, script, messages});
    };
  }

  // Adds sheets until index `sheet` exists, so AddCalc(..., 1) on an empty document adds two
  // sheets. The returned reference stays valid for as long as that sheet holds the calculator.
  TGCalc& AddCalc(const std::string& name, const std::string& script, int sheet = 0) {
    while (doc_.SheetCount() <= sheet) doc_.AddSheet(0);
    auto calc = std::make_unique<TGCalc>(name);
    calc->Script = script;
    // Gives the calculator its owner before it is placed, so a later Run can reach the document
    // and its context.
    calc->SetOwner(&doc_);
    TGCalc& ref = *calc;
    doc_.Sheet(sheet)->AddObject(std::move(calc));
    return ref;
  }

  // The record of a calculator as the document file holds it, read back.
  std::unique_ptr<TGCalc> RoundTrip(TGCalc& calc) {
    // Writes the record into a memory stream and rewinds it, so ReadObject parses exactly what
    // SaveToStream produced.
    TStream s;
    calc.SaveToStream(s);
    s.SetPosition(0);
    std::unique_ptr<TGObjeto> read = ReadObject(s, &doc_);
    // Null when the record reads back as some other class; callers assert on that before using it.
    return std::unique_ptr<TGCalc>(dynamic_cast<TGCalc*>(read.release()));
  }

  ProgramContext context_ = CoreContext();
  TGPagina doc_{context_};
  std::vector<ShownCode> shown_;
};

// Each case starts from kind "T" holding "keep". A value reset to the new kind's default shows
// that a change took place, and a kept "keep" shows that the text was not taken as a known kind.
// Numeric codes are paired with their letters; unknown or empty texts leave "T", and two-letter
// texts are stored as given.
TEST_F(CalculatorTest, SetKindTakesLettersAndOldCharacterCodes) {
  const struct {
    const char* text;
    const char* kind;
    TGVarValue value;
  } cases[] = {
      {"78", "N", int64_t{0}}, {"N", "N", int64_t{0}},        {"84", "T", std::string()},
      {"T", "T", std::string()}, {"66", "B", false},          {"B", "B", false},
      {"X", "T", std::string("keep")}, {"", "T", std::string("keep")},
      {"NT", "NT", std::string("keep")}, {"DB", "DB", std::string("keep")},
  };
  for (const auto& c : cases) {
    TGVar var("A", nullptr);
    var.Kind = "T";
    var.Value = std::string("keep");
    var.SetKind(c.text);
    EXPECT_EQ(var.Kind, c.kind) << c.text;
    EXPECT_EQ(var.Value, c.value) << c.text;
  }
  // A date kind, given by its old code, gets a TGDate value rather than a number.
  TGVar date("D", nullptr);
  date.SetKind("68");
  EXPECT_EQ(date.Kind, "D");
  EXPECT_TRUE(std::holds_alternative<TGDate>(date.Value));
}

TEST_F(CalculatorTest, ValueTextsByKind) {
  // A comma as decimal separator splits the two texts: ValueText shows "2,5" while StoredText and
  // SetValueText keep the point. A comma on input therefore throws.
  test::ScopedDecimalSeparator comma(',');
  TGVar var("A", nullptr);
  EXPECT_EQ(var.ValueText(), "0");  // unassigned reads as 0
  var.SetValueText("2.5");
  EXPECT_EQ(var.ValueText(), "2,5");
  EXPECT_EQ(var.StoredText(), "2.5");
  EXPECT_THROW(var.SetValueText("2,5"), EVXException);
  var.SetKind("B");
  // Only the exact text "Si" makes true; "si" gives false, which then reads back as "No".
  var.SetValueText("Si");
  EXPECT_EQ(var.Value, TGVarValue(true));
  EXPECT_EQ(var.ValueText(), "Si");
  var.SetValueText("si");
  EXPECT_EQ(var.Value, TGVarValue(false));
  EXPECT_EQ(var.ValueText(), "No");
  var.SetKind("T");
  var.SetValueText("  hola ");
  EXPECT_EQ(var.ValueText(), "  hola ");
}

TEST_F(CalculatorTest, SetValueTakesTheKindOfTheValue) {
  TGVar var("A", nullptr);
  // An integer is stored as a double (3.0) and sets the kind to "N".
  var.SetValue(int64_t{3});
  EXPECT_EQ(var.Kind, "N");
  EXPECT_EQ(var.Value, TGVarValue(3.0));
  var.SetValue(std::string("x"));
  EXPECT_EQ(var.Kind, "T");
  var.SetValue(true);
  EXPECT_EQ(var.Kind, "B");
  var.SetValue(TGDate{45000});
  EXPECT_EQ(var.Kind, "D");
  var.SetValue(1.5);
  EXPECT_EQ(var.Kind, "N");
}

// Fills one variable of each kind plus a comment, a point and a script with blank lines. Reading
// the record back must keep all of them.
TEST_F(CalculatorTest, RecordRoundTripKeepsNameVariablesAndScript) {
  TGCalc calc("CALC1");
  calc.Points[0] = {2, 3};
  TGVar* n = calc.AddVar("ANCHO");
  n->SetValueText("12.25");
  n->Comment = Doc("Ancho en cm");
  TGVar* t = calc.AddVar("TITULO");
  t->SetKind("T");
  // Doc converts the UTF-8 literal, so accented text goes through the record in the document's
  // encoding.
  t->SetValueText(Doc("Año único"));
  TGVar* b = calc.AddVar("VISIBLE");
  b->SetKind("B");
  b->SetValueText("Si");
  TGVar* d = calc.AddVar("FECHA");
  d->SetKind("D");
  d->SetValue(TGDate{45000.75});  // 18:00 of a day: the time of day must survive
  calc.Script = "ANCHO := 1;\r\n\r\nTITULO := 'x';\r\n";
  calc.NeedsRun = false;

  std::unique_ptr<TGCalc> read = RoundTrip(calc);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->CalcName, "CALC1");
  EXPECT_EQ(read->Script, calc.Script);
  // NeedsRun was false when written yet is true after reading: a read calculator is marked to run.
  EXPECT_TRUE(read->NeedsRun);
  ASSERT_EQ(read->Vars.size(), 4u);
  EXPECT_EQ(read->Vars[0]->VarName, "ANCHO");
  EXPECT_EQ(read->Vars[0]->Comment, Doc("Ancho en cm"));
  EXPECT_EQ(read->Vars[0]->Value, TGVarValue(12.25));
  EXPECT_EQ(read->Vars[1]->Value, TGVarValue(Doc("Año único")));
  EXPECT_EQ(read->Vars[2]->Value, TGVarValue(true));
  ASSERT_TRUE(std::holds_alternative<TGDate>(read->Vars[3]->Value));
  EXPECT_NEAR(std::get<TGDate>(read->Vars[3]->Value).days, 45000.75, 1e-6);
  // A variable read from a record is not linked to its calculator here.
  EXPECT_EQ(read->Vars[3]->OwnerCalc, nullptr);
  EXPECT_DOUBLE_EQ(read->Points[0].Y, 3);
}

// Saves a normal record, then rewrites the kind lines of X and Y into their old numeric codes.
// Reading the result must give back the letters "N" and "B".
TEST_F(CalculatorTest, RecordsWithoutScriptAndWithOldKindCodes) {
  TGCalc written("C2");
  written.AddVar("X")->SetValueText("7");
  TGVar* y = written.AddVar("Y");
  y->SetKind("B");
  y->SetValueText("Si");
  written.NeedsRun = false;
  TStream out;
  written.SaveToStream(out);
  std::string record = out.Bytes();
  // Each pattern is a variable name line followed by its kind line, which is the layout this
  // search relies on.
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"\r\nX\r\nN\r\n", "\r\nX\r\n78\r\n"},
                                 {"\r\nY\r\nB\r\n", "\r\nY\r\n66\r\n"}}) {
    const size_t at = record.find(from);
    ASSERT_NE(at, std::string::npos) << record;
    record.replace(at, from.size(), to);
  }
  // The "0" after the last value is the script's line count, checked before VER-2 to prove the
  // record holds no script.
  ASSERT_NE(record.find("\r\nSi\r\n0\r\nVER-2"), std::string::npos) << record;  // 0 script lines
  TStream s(record);
  std::unique_ptr<TGObjeto> read = ReadObject(s, &doc_);
  auto* calc = dynamic_cast<TGCalc*>(read.get());
  ASSERT_NE(calc, nullptr) << record;
  EXPECT_EQ(calc->CalcName, "C2");
  EXPECT_EQ(calc->Script, "");
  ASSERT_EQ(calc->Vars.size(), 2u);
  EXPECT_EQ(calc->Vars[0]->Kind, "N");
  EXPECT_EQ(calc->Vars[0]->Value, TGVarValue(7.0));
  EXPECT_EQ(calc->Vars[1]->Kind, "B");
  EXPECT_EQ(calc->Vars[1]->Value, TGVarValue(true));
}

// Replaces the value line "1" with "1,5". A number with a comma makes ReadObject return no
// calculator and record exactly one message.
TEST_F(CalculatorTest, NumberWithCommaDropsTheRecord) {
  TGCalc calc("C3");
  calc.AddVar("X")->SetValueText("1");
  calc.NeedsRun = false;
  TStream s;
  calc.SaveToStream(s);
  std::string bytes = s.Bytes();
  const size_t at = bytes.find("\r\n1\r\n0\r\nVER");
  ASSERT_NE(at, std::string::npos);
  // The 5 characters replaced are "\r\n1\r\n", so only X's value line changes and the following
  // "0" line count stays.
  bytes.replace(at, 5, "\r\n1,5\r\n");
  TStream broken(bytes + "[LINEA]\r\n");
  test::Recorder().Clear();
  EXPECT_EQ(dynamic_cast<TGCalc*>(ReadObject(broken, &doc_).get()), nullptr);
  EXPECT_EQ(test::Recorder().Texts().size(), 1u);
}

TEST_F(CalculatorTest, EmptyScriptKeepsTheStoredValues) {
  TGCalc& calc = AddCalc("C", "");
  calc.AddVar("X")->SetValueText("4.5");
  // Running an empty script still clears NeedsRun but leaves the stored values, opens no window
  // and records no message.
  calc.Run();
  EXPECT_FALSE(calc.NeedsRun);
  EXPECT_EQ(calc.Vars[0]->Value, TGVarValue(4.5));
  EXPECT_TRUE(shown_.empty());
  EXPECT_TRUE(test::Recorder().Texts().empty());
}

TEST_F(CalculatorTest, RunReadsBackValuesAndKinds) {
  // A doubles 21 to 42; N, stored as a number, becomes a text; B flips from "No" to true; K gets
  // VarCount.
  TGCalc& calc = AddCalc("C", "A := A * 2;\r\nN := 'texto';\r\nB := not B;\r\nK := VarCount;");
  calc.AddVar("A")->SetValueText("21");
  calc.AddVar("N")->SetValueText("1");
  TGVar* b = calc.AddVar("B");
  b->SetKind("B");
  b->SetValueText("No");
  calc.AddVar("K");
  calc.Run();
  EXPECT_TRUE(shown_.empty()) << (shown_.empty() ? "" : shown_[0].messages);
  EXPECT_EQ(calc.Vars[0]->Value, TGVarValue(42.0));
  EXPECT_EQ(calc.Vars[1]->Kind, "T");  // an "N" that received a text
  EXPECT_EQ(calc.Vars[1]->ValueText(), "texto");
  EXPECT_EQ(calc.Vars[2]->Value, TGVarValue(true));
  // The variables are the run's globals, "CALC" after them (which VarCount leaves out).
  EXPECT_EQ(calc.Vars[3]->ValueText(), "4");
  EXPECT_FALSE(calc.NeedsRun);
  // The engine exists only during Run and is gone afterwards.
  EXPECT_EQ(calc.Engine, nullptr);
}

// Reading a value runs a pending calculator first. The second read gives 2 again, so the script
// ran once; SetValueText marks it pending, so the next read gives 10 + 1 = 11.
TEST_F(CalculatorTest, ValueTextRunsAPendingCalculatorOnce) {
  TGCalc& calc = AddCalc("C", "X := X + 1;");
  TGVar* x = calc.AddVar("X");
  x->SetValueText("1");
  EXPECT_EQ(x->ValueText(), "2");
  EXPECT_EQ(x->ValueText(), "2");
  x->SetValueText("10");  // marks the calculator to run again
  EXPECT_EQ(x->ValueText(), "11");
}

TEST_F(CalculatorTest, OutputIsShownInAMessageBox) {
  // Send and SendLn output is gathered into one message after the run. SendLn ends its text with
  // "\r\n", and the caption is followed by "\r\r".
  TGCalc& calc = AddCalc("CALC1", "SendLn('hola');\r\nSend('fin');");
  calc.Run();
  ASSERT_EQ(test::Recorder().Texts().size(), 1u);
  EXPECT_EQ(test::Recorder().Texts()[0], "Mensaje de \"CALC1\"\r\rhola\r\nfin");
}

TEST_F(CalculatorTest, CompileErrorsShowTheCodeAndKeepTheValues) {
  // The second line fails to compile. The window gets the fixed caption, the script and messages
  // that start with a newline and give the line. X keeps 7, and NeedsRun is still cleared.
  TGCalc& calc = AddCalc("C", "X := 1;\r\nX := ;");
  calc.AddVar("X")->SetValueText("7");
  calc.Run();
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].caption, "Errores en código de calculadora.");
  EXPECT_EQ(shown_[0].script, calc.Script);
  EXPECT_EQ(shown_[0].messages.substr(0, 1), "\n");
  EXPECT_NE(shown_[0].messages.find("[line: 2, column:"), std::string::npos) << shown_[0].messages;
  EXPECT_EQ(calc.Vars[0]->Value, TGVarValue(7.0));
  EXPECT_FALSE(calc.NeedsRun);
}

TEST_F(CalculatorTest, RunErrorsShowTheCodeAndStillTakeTheValues) {
  TGCalc& calc = AddCalc("C", "X := 5;\r\nX := StrToInt('abc');");
  calc.AddVar("X")->SetValueText("7");
  calc.Run();
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].caption, "Errores al ejecutar código de una calculadora.");
  EXPECT_NE(shown_[0].messages.find("[line: 2"), std::string::npos) << shown_[0].messages;
  EXPECT_EQ(calc.Vars[0]->Value, TGVarValue(5.0));
}

TEST_F(CalculatorTest, WithoutACodeWindowErrorsGoToTheMessageService) {
  // With no code window hook, the caption becomes the title of a dialog in the message service.
  context_.scripts.showCodeErrors = nullptr;
  TGCalc& calc = AddCalc("C", "X := ;");
  calc.Run();
  ASSERT_EQ(test::Recorder().entries.size(), 1u);
  EXPECT_EQ(test::Recorder().entries[0].title, "Errores en código de calculadora.");
  EXPECT_NE(test::Recorder().entries[0].text.find("[line: 1"), std::string::npos);
}

TEST_F(CalculatorTest, TheCalcGlobalNamesTheRunningCalculator) {
  // CALC holds a positive handle to the running calculator. Once the run is over,
  // RunningCalculator finds nothing for that handle, even on another engine.
  TGCalc& calc = AddCalc("C", "H := CALC;");
  calc.AddVar("H");
  calc.Run();
  // After the run the handle names nothing any more.
  script::ScriptEngine other;
  EXPECT_EQ(RunningCalculator(other, static_cast<int64_t>(std::get<double>(calc.Vars[0]->Value))),
            nullptr);
  EXPECT_GT(std::get<double>(calc.Vars[0]->Value), 0);
}

TEST_F(CalculatorTest, LeftoversArePlacedAsForgottenBlock) {
  TGCalc& calc = AddCalc("CALC1", "");
  // Something drawn by the calculator and never placed. PlaceLeftovers empties the calculator's
  // block into a new group named "BLO-<name>.OLVIDADOS", added after the calculator at the sheet's
  // top-left margin.
  calc.Block->AddChild(std::make_unique<TGRectangulo>(0, 0, 5, 3));
  calc.PlaceLeftovers();
  EXPECT_EQ(calc.Block->ChildCount(), 0);
  ASSERT_EQ(doc_.Sheet(0)->ObjectCount(), 2);
  auto* block = dynamic_cast<TGGrupo*>(doc_.Sheet(0)->Object(1));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->Name, "BLO-CALC1.OLVIDADOS");
  EXPECT_NEAR(block->FrameMinX, doc_.Sheet(0)->MarginLeft(), 1e-9);
  EXPECT_NEAR(block->FrameMinY, doc_.Sheet(0)->MarginTop(), 1e-9);
}

// CALC1 and CALC2 share sheet 0 and CALC3 is alone on sheet 1. The pass moves the first pictogram
// of each sheet to y 0 and CALC2 to 1.5 below it, keeping x. The line's bracketed expressions read
// CALC1's results without regard to case: width 4 + 1 = 5, first x 2.5, second point (2.5 * 2, 4)
// = (5, 4).
TEST_F(CalculatorTest, CalculationPassStacksPictogramsAndFeedsExpressions) {
  TGCalc& c1 = AddCalc("CALC1", "ANCHO := 4;\r\nX := 2.5;");
  c1.AddVar("ANCHO");
  c1.AddVar("X");
  // CALC1_Y is no name the script knows, so CALC2 fails to compile; the pass reports it once and
  // goes on.
  TGCalc& c2 = AddCalc("CALC2", "Y := CALC1_Y;");  // fails to compile: reported, not fatal
  c2.Points[0] = {3, 8};
  TGCalc& c3 = AddCalc("CALC3", "", 1);
  c3.Points[0] = {0, 9};
  auto line = std::make_unique<TGLinea>(0, 0, 1, 1);
  line->SetWidthExpr("[CALC1.ANCHO]+1");
  line->SetPointsExpr("([calc1.x],1) ({[CALC1.X]*2},[CALC1.ANCHO])");
  line->SetOwner(&doc_);
  TGLinea& l = *line;
  doc_.Sheet(0)->AddObject(std::move(line));

  doc_.RunCalculations();
  EXPECT_DOUBLE_EQ(c1.Points[0].Y, 0);
  EXPECT_DOUBLE_EQ(c2.Points[0].Y, 1.5);
  EXPECT_DOUBLE_EQ(c2.Points[0].X, 3);
  EXPECT_DOUBLE_EQ(c3.Points[0].Y, 0);
  EXPECT_EQ(l.GetPenWidth(), 5);
  ASSERT_EQ(l.Points.size(), 2u);
  EXPECT_DOUBLE_EQ(l.Points[0].X, 2.5);
  EXPECT_DOUBLE_EQ(l.Points[1].X, 5);
  EXPECT_DOUBLE_EQ(l.Points[1].Y, 4);
  EXPECT_EQ(shown_.size(), 1u);
}

// A window stops a long pass from its idle hook: the script running ends at its next
// check, the calculators after it do not start, and nothing more is shown for them.
TEST_F(CalculatorTest, AStopSeenFromTheIdleHookEndsTheRunAndTheRunsAfterIt) {
  // The idle hook sets the stop on its 1000th call. CALC1 finishes (X 1), CALC2 loops until the
  // stop, CALC3 never starts (Y stays 0), and a stop opens no window or dialog.
  bool stop = false;
  int idles = 0;
  context_.scripts.stopRequested = [&] { return stop; };
  context_.scripts.idle = [&] {
    if (++idles == 1000) stop = true;
  };
  // Should the stop fail, the time-out ends the run and its code window fails the test.
  context_.scripts.calculatorTimeout = 30;
  TGCalc& before = AddCalc("CALC1", "X := 1;");
  before.AddVar("X")->SetValueText("0");
  AddCalc("CALC2", "begin while True do ; end.");
  TGCalc& after = AddCalc("CALC3", "Y := 2;\r\nSend('hola');");
  after.AddVar("Y")->SetValueText("0");

  doc_.RunCalculations();
  EXPECT_GE(idles, 1000);
  EXPECT_EQ(before.Vars[0]->Value, TGVarValue(1.0));
  EXPECT_EQ(after.Vars[0]->Value, TGVarValue(0.0));
  EXPECT_TRUE(shown_.empty()) << (shown_.empty() ? "" : shown_[0].messages);
  EXPECT_TRUE(test::Recorder().Texts().empty());

  // The next pass, with the stop withdrawn, runs what has changed since.
  stop = false;
  // Changing Y marks CALC3 pending, and RequestRecalculation lets the next pass run it: Y 2 and
  // its message.
  after.Vars[0]->SetValueText("5");
  doc_.RequestRecalculation();
  doc_.RunCalculations();
  EXPECT_EQ(after.Vars[0]->Value, TGVarValue(2.0));
  EXPECT_EQ(test::Recorder().Texts(), std::vector<std::string>{"Mensaje de \"CALC3\"\r\rhola"});
}

TEST_F(CalculatorTest, PictogramOnScreenOnlyLeftOfTheSheet) {
  // The pictogram stands left of the sheet, at negative x, below its point's y. It is painted only
  // on a screen target; on the printer the same spots keep the desk colour.
  for (const bool screen : {true, false}) {
    test::PageImage page(screen ? TTargetKind::Screen : TTargetKind::Printer);
    // Pans when the spot 1.2 cm left of the page is off the image, so the probes below land on
    // real pixels.
    if (page.X(-1.2) < 0) page.surface.Pan(-2, 0);  // bring the desk left of the page in view
    ASSERT_GE(page.X(-1.2), 0);
    TGCalc calc("CALC1");
    calc.Points[0] = {0, 1.5};
    calc.Draw(page.surface);
    const int desk = page.At(-1.1, 1.0);
    if (screen) {
      EXPECT_EQ(page.At(-0.6, 1.5 + 0.2), 15658734);   // the display
      EXPECT_EQ(page.At(-0.8, 1.5 + 0.45), 16772846);  // the keys
      EXPECT_EQ(page.At(-0.25, 1.5 + 0.5), 14531498);  // the case
      EXPECT_EQ(page.At(-0.6, 0.5), desk);             // nothing above y
    } else {
      EXPECT_EQ(page.At(-0.6, 1.5 + 0.2), desk);
      EXPECT_EQ(page.At(-0.25, 1.5 + 0.5), desk);
    }
    test::PageImage hit;
    // HitDistance is 3 inside the pictogram and 100 at a point above its y.
    EXPECT_EQ(calc.HitDistance(hit.surface, hit.X(-0.5), hit.Y(2)), 3);
    EXPECT_EQ(calc.HitDistance(hit.surface, hit.X(-0.5), hit.Y(1.4)), 100);
  }
}

}  // namespace
}  // namespace pel
