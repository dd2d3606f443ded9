// Calculator scripts that draw: each test runs a small script in a calculator of a test
// document and looks at what reached the document (blocks, their objects, messages) or at
// the pixels of the rendered sheet.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "document/GPagina.h"
#include "document/ProgramContexts.h"
#include "objects/DrawTestSupport.h"
#include "objects/GBitMap.h"
#include "objects/GCurves.h"
#include "objects/GFuncion.h"
#include "objects/GGrafica.h"
#include "objects/GGrupo.h"
#include "objects/GMemo.h"
#include "objects/GPrimitives.h"
#include "objects/GTabla.h"
#include "objects/GTexto.h"
#include "scripting/Calculator.h"
#include "scripting/DrawingLib.h"
#include "scripting/VXLib.h"
#include "support/Encoding.h"
#include "support/Errors.h"
#include "support/ProgramFolder.h"

namespace pel {
namespace {

// Scripts start with this square at the origin, so that a placed block's frame starts where
// the script's (0, 0) went and script coordinates can be read back from the document.
constexpr const char* kAnchor = "Dibuja(CALC, 'RECTANGULO', '(0,0) (10,10)', '', '');\r\n";

// Collects the messages of every code window in errors_, so a test asserts "" after a clean run or
// searches the text for a message. Dialogs go to the global recorder.
class DrawingLibTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::Recorder().Clear();
    // Only the messages are kept; caption and script are dropped.
    context_.scripts.showCodeErrors = [this](const std::string&, const std::string&, const std::string& messages) {
      errors_ += messages;
    };
  }

  // Runs `script` (UTF-8) in calculator "CALC1" on sheet 0, with the number variables
  // A to F and the text variable S.
  TGCalc& Run(const std::string& script, const std::string& name = "CALC1") {
    // Name and script pass through Doc, so tests can write accented UTF-8 such as "Cálculo" or
    // "Adiós".
    auto calc = std::make_unique<TGCalc>(Doc(name));
    calc->Script = Doc(script);
    // Declared up front so scripts assign results to A..F and S without a var section; their order
    // is also the calculator's variable order.
    for (const char* v : {"A", "B", "C", "D", "E", "F"}) calc->AddVar(v);
    calc->AddVar("S")->SetKind("T");
    calc->SetOwner(&doc_);
    TGCalc& ref = *calc;
    // A sheet is added only when the document has none, so every run lands on sheet 0.
    if (doc_.SheetCount() == 0) doc_.AddSheet(0);
    doc_.Sheet(0)->AddObject(std::move(calc));
    // Runs at once. The reference stays valid until the document drops the calculator, for example
    // at doc_.Clear().
    ref.Run();
    return ref;
  }

  static double Num(TGCalc& calc, const char* var) {
    const TGVarValue& v = calc.FindVar(var)->Value;
    // -999 stands for a variable that holds no double (text, boolean, date or unassigned), so a
    // numeric check fails instead of std::get throwing.
    return std::holds_alternative<double>(v) ? std::get<double>(v) : -999;
  }

  // The placed block named `name` ("BLO-" included), or null.
  TGGrupo* Block(const std::string& name) {
    // Searches only the top-level objects of each sheet with an exact, case-sensitive name, and
    // returns the first match.
    for (int s = 0; s < doc_.SheetCount(); ++s)
      for (const auto& o : doc_.Sheet(s)->Objects())
        if (auto* g = dynamic_cast<TGGrupo*>(o.get()); g && g->Name == name) return g;
    return nullptr;
  }
  // Object k of the forgotten (left-over) block of CALC1.
  TGObjeto* Left(int k) {
    // Null when CALC1 left nothing over.
    TGGrupo* b = Block("BLO-CALC1.OLVIDADOS");
    return b ? b->Child(k) : nullptr;
  }
  // A point of a placed block in the script's coordinates (see kAnchor).
  static TGPoint Local(const TGGrupo& block, TGPoint p) { return {p.X - block.FrameMinX, p.Y - block.FrameMinY}; }

  ProgramContext context_ = CoreContext();
  TGPagina doc_{context_};
  std::string errors_;
};

void ExpectPoint(TGPoint p, double x, double y, const std::string& what) {
  // Coordinates are compared within 1e-6; `what` labels the failing case.
  EXPECT_NEAR(p.X, x, 1e-6) << what;
  EXPECT_NEAR(p.Y, y, 1e-6) << what;
}

// Fixes the library's 34 functions: their order, parameter counts and result kinds. Adding,
// removing or reordering one breaks this test.
TEST_F(DrawingLibTest, RegistersEveryFunctionInItsOrderWithItsKinds) {
  const struct {
    const char* name;
    size_t params;
    script::KindSet result;
  } expected[] = {
      {"Dibuja", 5, script::kInteger},      {"AddPto", 4, script::kVoid},       {"AddPtoFun", 5, script::kVoid},
      {"PonLinea", 3, script::kVoid},       {"PonFuncion", 7, script::kInteger}, {"PonCelda", 10, script::kInteger},
      {"ModCelda", 5, script::kVoid},       {"GiraCelda", 3, script::kVoid},    {"ModTabla", 5, script::kVoid},
      {"PasaPag", 2, script::kVoid},        {"ModColor", 5, script::kVoid},     {"ModColorRGB", 3, script::kVoid},
      {"ModInterior", 5, script::kVoid},    {"ModGrosor", 3, script::kVoid},    {"ModLetra", 4, script::kVoid},
      {"ModGrafica", 10, script::kVoid},    {"ModColorGraf", 8, script::kVoid}, {"ModEscala", 4, script::kVoid},
      {"ModGrafMarg", 3, script::kVoid},    {"ModGrafMargX", 3, script::kVoid}, {"ModGrafMargY", 3, script::kVoid},
      {"ModFuncion", 9, script::kVoid},     {"Debug", 2, script::kVoid},        {"ColorRGB", 3, script::kString},
      {"SplineX", 3, script::kFloat},       {"SplineY", 3, script::kFloat},     {"RegresionX", 3, script::kFloat},
      {"RegresionY", 3, script::kFloat},    {"ObjetoMaxX", 2, script::kFloat},  {"ObjetoMinX", 2, script::kFloat},
      {"ObjetoMaxY", 2, script::kFloat},    {"ObjetoMinY", 2, script::kFloat},  {"GiraObjeto", 5, script::kVoid},
      {"MemoAlign", 4, script::kVoid},
  };
  const auto& functions = DrawingLibrary().Functions();
  // Sizes are checked first, so the loop never indexes past the expected table.
  ASSERT_EQ(functions.size(), std::size(expected));
  for (size_t k = 0; k < functions.size(); ++k) {
    EXPECT_EQ(functions[k].name, expected[k].name) << k;
    EXPECT_EQ(functions[k].params.size(), expected[k].params) << expected[k].name;
    EXPECT_EQ(functions[k].result, expected[k].result) << expected[k].name;
  }
  // Kinds of a few parameters: handle and indices Integer, coordinates Float, flags Boolean.
  const script::FunctionSpec* grafica = DrawingLibrary().Find("modgrafica");
  ASSERT_NE(grafica, nullptr);
  EXPECT_EQ(grafica->params[0].kinds, script::kInteger);
  EXPECT_EQ(grafica->params[2].kinds, script::kString);
  EXPECT_EQ(grafica->params[9].kinds, script::kBoolean);
  EXPECT_EQ(DrawingLibrary().Find("AddPto")->params[2].kinds, script::kFloat);
}

TEST_F(DrawingLibTest, DibujaMakesEveryKindOfItsTable) {
  // A picture beside the program, named by the lab's Windows path.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QImage picture(20, 10, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  ASSERT_TRUE(picture.save(dir.filePath("logo.png")));
  // File lookups go to the temp folder for this test and are pointed back to "" at its end.
  SetProgramFolder(dir.path().toStdString());
  // A Windows path whose folder does not exist here; the test expects it still to find logo.png,
  // which was saved directly in the program folder.
  const std::string png = "C:\\Logos\\logo.png";

  const struct {
    const char* kind;  // as the script writes it: compared upper-cased
    const char* text;
    const char* number;
    const char* className;
    std::function<void(TGObjeto&)> check;
  } cases[] = {
      {"Linea", "", "", "TGLinea", nullptr},
      {"POLILINEA", "", "", "TGPolilinea", nullptr},
      {"poligono", "", "", "TGPoligono", nullptr},
      {"RECTANGULO", "", "", "TGRectangulo", nullptr},
      {"Recta", "", "", "TGRecta", nullptr},
      {"PARABOLA", "", "", "TGParabola", nullptr},
      {"SPLINE", "4", "", "TGSpline", [](TGObjeto& o) { EXPECT_EQ(static_cast<TGSpline&>(o).SplineType, 4); }},
      {"TEXTO", "Año", "2", "TGTexto",
       [](TGObjeto& o) {
         auto& t = static_cast<TGTexto&>(o);
         EXPECT_EQ(t.Text, Doc("Año"));
         EXPECT_EQ(t.Alignment, 2);
       }},
      {"GRAFICA", "Curva", "", "TGGrafica", [](TGObjeto& o) { EXPECT_EQ(static_cast<TGGrafica&>(o).Title, "Curva"); }},
      {"TABLA", "4", "3", "TGTabla",
       [](TGObjeto& o) {
         auto& t = static_cast<TGTabla&>(o);
         EXPECT_EQ(t.Rows, 4);
         EXPECT_EQ(t.Columns, 3);
       }},
      {"IMAGEN", png.c_str(), "", "TGBitMap",
       [](TGObjeto& o) {
         auto& b = static_cast<TGBitMap&>(o);
         EXPECT_FALSE(b.Picture.Empty());
         EXPECT_DOUBLE_EQ(b.GetAspectRatio(), 2);
       }},
  };
  // Each case starts on a cleared document. The anchor and one object with three points are drawn,
  // and PasaPag 'K' moves both into BLO-CALC1.K, so the object is child 1.
  for (const auto& c : cases) {
    doc_.Clear();
    errors_.clear();
    Run(std::string(kAnchor) + "A := Dibuja(CALC, '" + c.kind + "', '(1,1) (3,1) (1,4)', '" + c.text + "', '" +
        c.number + "');\r\nPasaPag(CALC, 'K');");
    EXPECT_EQ(errors_, "") << c.kind;
    TGGrupo* block = Block("BLO-CALC1.K");
    ASSERT_NE(block, nullptr) << c.kind;
    ASSERT_EQ(block->ChildCount(), 2) << c.kind;
    TGObjeto& o = *block->Child(1);
    EXPECT_STREQ(o.ClassName(), c.className) << c.kind;
    ASSERT_GE(o.Points.size(), 3u) << c.kind;
    // Local subtracts the block's frame origin, which the anchor put at script (0, 0); the first
    // point must come back as (1, 1).
    ExpectPoint(Local(*block, o.Points[0]), 1, 1, c.kind);
    // A text derives its other points from its anchor.
    if (std::string(c.className) != "TGTexto") ExpectPoint(Local(*block, o.Points[2]), 1, 4, c.kind);
    if (c.check) c.check(o);
  }
  SetProgramFolder("");
}

// A document's picture names reach no further than its other file names.
TEST_F(DrawingLibTest, ImagenFindsNothingOutsideTheFoldersADocumentMayRead) {
  // The picture exists only in `outside`; the program folder is left empty.
  QTemporaryDir program, outside;
  ASSERT_TRUE(program.isValid() && outside.isValid());
  QImage picture(20, 10, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  ASSERT_TRUE(picture.save(outside.filePath("privada.png")));
  SetProgramFolder(program.path().toStdString());
  // One absolute path, and one that climbs from the program folder into outside's folder by name.
  for (const std::string name : {outside.filePath("privada.png").toStdString(),
                                 "../" + QDir(outside.path()).dirName().toStdString() + "/privada.png"}) {
    doc_.Clear();
    Run(std::string(kAnchor) + "A := Dibuja(CALC, 'IMAGEN', '(1,1) (3,1) (1,4)', '" + name + "', '');\r\n"
        "PasaPag(CALC, 'K');");
    TGGrupo* block = Block("BLO-CALC1.K");
    ASSERT_NE(block, nullptr) << name;
    ASSERT_EQ(block->ChildCount(), 2) << name;
    // The image object is still made (two children), but its picture stays empty.
    EXPECT_TRUE(static_cast<TGBitMap&>(*block->Child(1)).Picture.Empty()) << name;
  }
  SetProgramFolder("");
}

TEST_F(DrawingLibTest, CentredTextAndIndicesOfAFreshRun) {
  TGCalc& calc = Run(std::string(kAnchor) +
                     "A := Dibuja(CALC, 'texto', '(2,3)', 'Hola', '1');\r\n"
                     "B := Dibuja(CALC, 'texto', '(2,5)', 'Adiós', '0');");
  EXPECT_EQ(errors_, "");
  // The anchor took index 0.
  EXPECT_EQ(Num(calc, "A"), 1);
  EXPECT_EQ(Num(calc, "B"), 2);
  TGGrupo* block = Block("BLO-CALC1.OLVIDADOS");
  ASSERT_NE(block, nullptr);
  // Child 0 is the anchor, so "Hola" is child 1.
  auto* hola = dynamic_cast<TGTexto*>(block->Child(1));
  ASSERT_NE(hola, nullptr);
  EXPECT_EQ(hola->Text, "Hola");
  EXPECT_EQ(hola->Alignment, 1);
  // No font is named in the script, so the text gets Arial.
  EXPECT_EQ(hola->Font.Name, "Arial");
  ExpectPoint(Local(*block, hola->Points[0]), 2, 3, "Hola");
  // Centred: the text's box stands evenly about its anchor.
  EXPECT_NEAR(hola->MaxX() - hola->Points[0].X, hola->Points[0].X - hola->MinX(), 1e-6);

  doc_.Clear();
  // Without the anchor the first object takes index 0: indices count only the objects of this run.
  TGCalc& fresh = Run("A := Dibuja(CALC, 'texto', '(2,3)', 'Hola', '1');\r\n"
                      "B := Dibuja(CALC, 'texto', '(2,3)', 'Hola', '1');");
  EXPECT_EQ(Num(fresh, "A"), 0);
  EXPECT_EQ(Num(fresh, "B"), 1);
}

TEST_F(DrawingLibTest, CircleIsInscribedInTheRectangleOfItsTwoPoints) {
  // Two points give the box 0..4 by 0..2, and the Objeto functions read that box back from the
  // curve.
  TGCalc& calc = Run("A := Dibuja(CALC, 'Circulo', '(0,0) (4,2)', '', '');\r\n"
                     "B := ObjetoMinX(CALC, A); C := ObjetoMaxX(CALC, A);\r\n"
                     "D := ObjetoMinY(CALC, A); E := ObjetoMaxY(CALC, A);\r\n"
                     "F := SplineY(CALC, A, 1);");
  EXPECT_EQ(errors_, "");
  EXPECT_NEAR(Num(calc, "B"), 0, 1e-6);
  EXPECT_NEAR(Num(calc, "C"), 4, 1e-6);
  EXPECT_NEAR(Num(calc, "D"), 0, 1e-6);
  EXPECT_NEAR(Num(calc, "E"), 2, 1e-6);
  // SplineY: where the curve crosses y = 1 (the middle height): one of the two sides.
  EXPECT_TRUE(std::fabs(Num(calc, "F")) < 0.05 || std::fabs(Num(calc, "F") - 4) < 0.05) << Num(calc, "F");
  TGGrupo* block = Block("BLO-CALC1.OLVIDADOS");
  ASSERT_NE(block, nullptr);
  auto* circle = dynamic_cast<TGCirculo*>(block->Child(0));
  ASSERT_NE(circle, nullptr);
  // With no anchor the block's frame is the circle's box, 4 by 2.
  EXPECT_NEAR(block->FrameWidth(), 4, 1e-6);
  EXPECT_NEAR(block->FrameHeight(), 2, 1e-6);

  // Fewer than two points end the run; what was drawn before is still placed.
  doc_.Clear();
  errors_.clear();
  // A circle with one point ends the run at that call. A keeps 7, A := 8 never runs, and only the
  // anchor is left over.
  TGCalc& bad = Run(std::string(kAnchor) + "A := 7;\r\nDibuja(CALC, 'CIRCULO', '(1,1)', '', '');\r\nA := 8;");
  EXPECT_NE(errors_.find("CIRCULO necesita dos puntos"), std::string::npos) << errors_;
  EXPECT_EQ(Num(bad, "A"), 7);
  ASSERT_NE(Left(0), nullptr);
  EXPECT_EQ(Left(1), nullptr);
}

TEST_F(DrawingLibTest, ParagraphsSplitAtEveryMarkAndGrowByLines) {
  // Every <SALTO> starts a paragraph, and a trailing one leaves an empty paragraph, giving "a",
  // "b", "". PonLinea then appends "c", and MemoAlign sets horizontal 3 and vertical 2.
  Run("A := Dibuja(CALC, 'PARRAFO', '(0,0) (5,0) (0,3)', 'a<SALTO>b<SALTO>', '2');\r\n"
      "PonLinea(CALC, A, 'c');\r\nMemoAlign(CALC, A, 3, 2);");
  EXPECT_EQ(errors_, "");
  auto* memo = dynamic_cast<TGMemo*>(Left(0));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->Paragraphs, (std::vector<std::string>{"a", "b", "", "c"}));
  EXPECT_EQ(memo->Font.Name, "Arial");
  EXPECT_EQ(memo->AutoSize, kAutoSizeShrink);
  EXPECT_EQ(memo->Alignment, 3);
  EXPECT_EQ(memo->VAlign, 2);
  EXPECT_NEAR(memo->BoxWidth, 5, 1e-6);

  // Vertical 4: the box follows the text and the text stands at the top.
  doc_.Clear();
  // Vertical 4 is not kept as an alignment: it switches AutoSize to grow and sets VAlign to 0.
  Run("A := Dibuja(CALC, 'PARRAFO', '(0,0) (5,0) (0,3)', 'x', '0');\r\nMemoAlign(CALC, A, 1, 4);");
  memo = dynamic_cast<TGMemo*>(Left(0));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->AutoSize, kAutoSizeGrow);
  EXPECT_EQ(memo->VAlign, 0);
  EXPECT_EQ(memo->Alignment, 1);
}

// A failure of the document layer inside a library function (here the printer a growing
// paragraph is laid out on) ends the run with its message instead of escaping the engine.
TEST_F(DrawingLibTest, DocumentErrorsInsideAFunctionEndTheRun) {
  // Any request for the printer throws. MemoAlign with vertical 4 is the call that reaches it, so
  // B stays 1 and the paragraph drawn before is still placed.
  context_.printerTarget = []() -> std::unique_ptr<TDrawTarget> {
    throw EVXException("La impresora no está disponible");
  };
  TGCalc& calc = Run("A := Dibuja(CALC, 'PARRAFO', '(0,0) (5,0) (0,3)', 'x', '0');\r\nB := 1;\r\n"
                     "MemoAlign(CALC, A, 0, 4);\r\nB := 2;");
  EXPECT_NE(errors_.find("La impresora no está disponible"), std::string::npos) << errors_;
  EXPECT_EQ(Num(calc, "B"), 1);
  EXPECT_NE(Left(0), nullptr);
}

TEST_F(DrawingLibTest, ColourTextsAndRounding) {
  // ColorRGB packs r + g*256 + b*65536 after bounding each channel to 0..255. (1, 2, 3) gives 1 +
  // 512 + 196608 = 197121, and (300, -5, 2) gives 255 + 0 + 131072 = 131327. With A 2.5 and B 3.5,
  // ties to even give 2 and 4, so 2 + 4*256 = 1026.
  const struct {
    const char* expr;
    const char* sent;
  } cases[] = {
      {"ColorRGB(300, -5, 2)", "131327"},
      {"ColorRGB(0, 0, 0)", "0"},
      {"ColorRGB(255, 255, 255)", "16777215"},
      {"ColorRGB(1, 2, 3)", "197121"},
      // Variant arguments (the calculator's variables) are rounded, ties to even.
      {"ColorRGB(A, B, 0)", "1026"},
  };
  for (const auto& c : cases) {
    test::Recorder().Clear();
    doc_.Clear();
    // Built here rather than with Run, so the calculator has only A and B and is not put on a
    // sheet.
    auto calc = std::make_unique<TGCalc>("CALC1");
    calc->Script = std::string("Send(") + c.expr + ");";
    calc->AddVar("A")->SetValueText("2.5");
    calc->AddVar("B")->SetValueText("3.5");
    calc->SetOwner(&doc_);
    calc->Run();
    ASSERT_EQ(test::Recorder().Texts().size(), 1u) << c.expr << errors_;
    EXPECT_EQ(test::Recorder().Texts()[0], std::string("Mensaje de \"CALC1\"\r\r") + c.sent) << c.expr;
  }
}

TEST_F(DrawingLibTest, StylesChangeOnlyTheObjectAndComposites) {
  // After the anchor come the line (1), the text (2), the table (3) and the rectangle (4).
  Run(std::string(kAnchor) +
      "A := Dibuja(CALC, 'LINEA', '(0,0) (4,0)', '', '');\r\n"
      "ModColor(CALC, A, 300, 0, 1);\r\nModGrosor(CALC, A, 7);\r\nModLetra(CALC, A, '[N]Courier', 80);\r\n"
      "B := Dibuja(CALC, 'TEXTO', '(1,1)', 'T', '0');\r\n"
      "ModLetra(CALC, B, '[n]  Courier New ', 80);\r\nModColorRGB(CALC, B, ' 255 ');\r\n"
      "C := Dibuja(CALC, 'TABLA', '(0,2) (4,2) (0,4)', '2', '2');\r\n"
      "PonCelda(CALC, C, 1, 1, 1, 1, 'x', 0, '', '');\r\n"
      "ModColor(CALC, C, 0, 255, 0);\r\nModInterior(CALC, C, 0, 0, 255);\r\nModGrosor(CALC, C, 9);\r\n"
      "ModLetra(CALC, C, 'Times', 20);\r\n"
      "D := Dibuja(CALC, 'RECTANGULO', '(5,5) (6,6)', '', '');\r\nModInterior(CALC, D, 255, 0, 0);");
  EXPECT_EQ(errors_, "");
  TGObjeto* line = Left(1);
  ASSERT_NE(line, nullptr);
  // ModColor packs r + g*256 + b*65536 without bounds: 300 + 0 + 1*65536.
  EXPECT_EQ(line->GetColor(), 300 + 65536);  // channels are not clamped
  EXPECT_EQ(line->GetPenWidth(), 7);
  EXPECT_EQ(line->GetFontName(), "");  // a line has no font: ModLetra leaves it alone
  auto* text = dynamic_cast<TGTexto*>(Left(2));
  ASSERT_NE(text, nullptr);
  // "[n]" sets bold in either case, and the spaces around the name are trimmed.
  EXPECT_EQ(text->Font.Name, "Courier New");
  EXPECT_TRUE(text->Bold);
  EXPECT_EQ(text->GetFontSize(), 80);
  EXPECT_EQ(text->GetColor(), 255);
  auto* table = dynamic_cast<TGTabla*>(Left(3));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetColor(), 0x00FF00);
  EXPECT_TRUE(table->IsFilled());
  EXPECT_EQ(table->GetFillColor(), 0xFF0000);
  EXPECT_EQ(table->GetPenWidth(), 9);
  EXPECT_EQ(table->GetFontName(), "Times");
  EXPECT_FALSE(table->Bold);
  // Style changes on a table set it to pass its style on to its parts. The cell below still keeps
  // its own.
  EXPECT_TRUE(table->PropagateStyle);
  // The cell kept the style it had.
  ASSERT_EQ(table->Cells().size(), 1u);
  TGCelda* cell = table->Cells()[0];
  EXPECT_NE(cell->GetColor(), 0x00FF00);
  EXPECT_NE(cell->GetPenWidth(), 9);
  EXPECT_NE(cell->GetFontName(), "Times");
  TGObjeto* rect = Left(4);
  ASSERT_NE(rect, nullptr);
  EXPECT_TRUE(rect->IsFilled());
  EXPECT_EQ(rect->GetFillColor(), 255);
}

TEST_F(DrawingLibTest, TablesGrowWithTheirCells) {
  // PonCelda takes the table, row, column, another count, the column span, text, alignment, line
  // colour text and fill colour text. Cell 2 at row 3, column 2, spanning two columns makes the 2
  // by 2 table grow to 3 rows and 3 columns.
  TGCalc& calc = Run(std::string(kAnchor) +
                     "A := Dibuja(CALC, 'TABLA', '(0,0) (6,0) (0,3)', '2', '2');\r\n"
                     "B := PonCelda(CALC, A, 1, 1, 1, 1, 'uno', 1, '255', '65280');\r\n"
                     "C := PonCelda(CALC, A, 3, 2, 1, 2, 'dos' + #13#10 + 'tres', 2, '', '');\r\n"
                     "ModTabla(CALC, A, 0, '[N] Tahoma', 60);\r\n"
                     "ModCelda(CALC, A, 1, '[N]Verdana', 40);\r\nGiraCelda(CALC, A, 0);");
  EXPECT_EQ(errors_, "");
  // PonCelda returns the cell's index within its table, counted from 0.
  EXPECT_EQ(Num(calc, "B"), 0);
  EXPECT_EQ(Num(calc, "C"), 1);
  auto* table = dynamic_cast<TGTabla*>(Left(1));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->Rows, 3);
  EXPECT_EQ(table->Columns, 3);
  EXPECT_FALSE(table->DoubleFrame);
  EXPECT_TRUE(table->Bold);
  EXPECT_EQ(table->GetFontName(), "Tahoma");
  EXPECT_EQ(table->GetFontSize(), 60);
  const std::vector<TGCelda*> cells = table->Cells();
  ASSERT_EQ(cells.size(), 2u);
  // The table's font reaches its cells; a cell's own change comes after.
  EXPECT_EQ(cells[0]->Font.Name, "Tahoma");
  EXPECT_FALSE(cells[0]->Bold);
  EXPECT_EQ(cells[0]->Memo->Paragraphs, std::vector<std::string>{"uno"});
  EXPECT_EQ(cells[0]->Memo->Alignment, 1);
  // Colour texts: '255' is the line colour, and '65280' fills the cell.
  EXPECT_EQ(cells[0]->GetColor(), 255);
  EXPECT_TRUE(cells[0]->IsFilled());
  EXPECT_EQ(cells[0]->GetFillColor(), 65280);
  // GiraCelda turns cell 0 vertical; cell 1 stays upright.
  EXPECT_TRUE(cells[0]->Vertical);
  EXPECT_EQ(cells[1]->Row, 3);
  EXPECT_EQ(cells[1]->Col, 2);
  EXPECT_EQ(cells[1]->ColSpan, 2);
  // #13#10 in the cell text splits it into two paragraphs.
  EXPECT_EQ(cells[1]->Memo->Paragraphs, (std::vector<std::string>{"dos", "tres"}));
  EXPECT_EQ(cells[1]->Memo->Alignment, 2);
  EXPECT_EQ(cells[1]->Font.Name, "Verdana");
  EXPECT_TRUE(cells[1]->Bold);
  EXPECT_EQ(cells[1]->GetFontSize(), 40);
  EXPECT_FALSE(cells[1]->Vertical);
}

TEST_F(DrawingLibTest, ChartsTakeFunctionsPointsAndSettings) {
  TGCalc& calc = Run(std::string(kAnchor) +
                     "A := Dibuja(CALC, 'GRAFICA', '(0,0) (8,0) (0,5)', 'Curva', '');\r\n"
                     "B := PonFuncion(CALC, A, '(1,2) (3,4)', 'polilinea', '255', '3', '');\r\n"
                     "C := PonFuncion(CALC, A, '', 'spline', '', '', '65535');\r\n"
                     "AddPtoFun(CALC, A, 0, 5, 6);\r\nAddPtoFun(CALC, A, 9, 5, 6);\r\n"
                     "ModFuncion(CALC, A, 1, 'recta', False, True, True, 'p', True);\r\n"
                     "ModGrafica(CALC, A, 'Tiempo', 'Carga', 's', 'kN', True, False, False, True);\r\n"
                     "ModColorGraf(CALC, A, '12.6', 'x', '', ' 7 ', '-1', '300');\r\n"
                     "ModEscala(CALC, A, 0.5, -2);\r\nModGrafMarg(CALC, A, 60);\r\nModGrafMargX(CALC, A, -3);");
  EXPECT_EQ(errors_, "");
  // PonFuncion returns the function's index within the chart, counted from 0.
  EXPECT_EQ(Num(calc, "B"), 0);
  EXPECT_EQ(Num(calc, "C"), 1);
  auto* chart = dynamic_cast<TGGrafica*>(Left(1));
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->Title, "Curva");
  const std::vector<TGFuncion*> f = chart->Functions();
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0]->GetKind(), "POLILINEA");
  // Two points from PonFuncion plus the AddPtoFun to function 0. The AddPtoFun to function 9 adds
  // nowhere and raises no error.
  ASSERT_EQ(f[0]->Data.size(), 3u);
  ExpectPoint(f[0]->Data[2], 5, 6, "AddPtoFun");
  EXPECT_EQ(f[0]->GetColor(), 255);
  EXPECT_EQ(f[0]->GetPenWidth(), 3);
  // An empty fill text leaves a function unfilled; '65535' fills function 1.
  EXPECT_FALSE(f[0]->IsFilled());
  EXPECT_TRUE(f[1]->IsFilled());
  EXPECT_EQ(f[1]->GetFillColor(), 65535);
  // ModFuncion on function 1 upper-cases the kind and sets the flags in order: points marked,
  // vertical lines, horizontal lines, point text, coordinate labels.
  EXPECT_EQ(f[1]->GetKind(), "RECTA");
  EXPECT_FALSE(f[1]->MarkPoints);
  EXPECT_TRUE(f[1]->VerticalLines);
  EXPECT_TRUE(f[1]->HorizontalLines);
  EXPECT_EQ(f[1]->PointText, "p");
  EXPECT_TRUE(f[1]->LabelCoords);
  EXPECT_EQ(chart->XLegend, "Tiempo");
  EXPECT_EQ(chart->YLegend, "Carga");
  EXPECT_EQ(chart->XUnits, "s");
  EXPECT_EQ(chart->YUnits, "kN");
  // ModGrafica's four flags in order: XLog, YLog, XInverted, YInverted.
  EXPECT_TRUE(chart->XLog);
  EXPECT_FALSE(chart->YLog);
  EXPECT_FALSE(chart->XInverted);
  EXPECT_TRUE(chart->YInverted);
  // Lenient colours: rounded, 0 when unreadable, an empty text keeps the colour.
  EXPECT_EQ(chart->MarkerColor, 13);
  EXPECT_EQ(chart->OuterTextColor, 0);
  EXPECT_EQ(chart->InnerTextColor, 0);
  EXPECT_EQ(chart->Grid10Color, 7);
  EXPECT_EQ(chart->Grid5Color, -1);
  EXPECT_EQ(chart->GridColor, 300);
  EXPECT_DOUBLE_EQ(chart->XStep, 0.5);
  EXPECT_DOUBLE_EQ(chart->YStep, -2);
  // ModGrafMarg 60 and then ModGrafMargX -3 end as 0 for X and 45 for Y: the test expects margins
  // kept between 0 and 45 percent.
  EXPECT_EQ(chart->XMarginPct, 0);
  EXPECT_EQ(chart->YMarginPct, 45);
}

TEST_F(DrawingLibTest, PointsRotationAndCurveReadings) {
  TGCalc& calc = Run(std::string(kAnchor) +
                     "A := Dibuja(CALC, 'POLILINEA', '(1,1)', '', '');\r\nAddPto(CALC, A, 2, 1.5);\r\n"
                     "B := Dibuja(CALC, 'LINEA', '(2,2) (4,2)', '', '');\r\nGiraObjeto(CALC, B, 2, 2, 90);\r\n"
                     "C := Dibuja(CALC, 'RECTA', '(0,0) (10,10) (0,1) (1,2) (2,3)', '', '');\r\n"
                     "D := RegresionX(CALC, C, 4); E := RegresionY(CALC, C, 4);\r\n"
                     "F := SplineX(CALC, B, 1) + RegresionX(CALC, A, 1) + ObjetoMaxX(CALC, 99);");
  EXPECT_EQ(errors_, "");
  // The two regression readings at 4 of the straight line drawn as C.
  EXPECT_NEAR(Num(calc, "D"), 5, 1e-9);
  EXPECT_NEAR(Num(calc, "E"), 3, 1e-9);
  EXPECT_EQ(Num(calc, "F"), 0);  // no spline, no straight line, no object
  TGGrupo* block = Block("BLO-CALC1.OLVIDADOS");
  ASSERT_NE(block, nullptr);
  TGObjeto* poly = block->Child(1);
  // The polyline drawn with one point gained a second one from AddPto.
  ASSERT_EQ(poly->Points.size(), 2u);
  ExpectPoint(Local(*block, poly->Points[1]), 2, 1.5, "AddPto");
  TGObjeto* line = block->Child(2);
  // GiraObjeto turns about (2, 2): the first point stays there and (4, 2) goes to (2, 4).
  ExpectPoint(Local(*block, line->Points[0]), 2, 2, "pivot");
  ExpectPoint(Local(*block, line->Points[1]), 2, 4, "turned a quarter clockwise");
}

TEST_F(DrawingLibTest, PasaPagPlacesNamedBlocksWithPageBreaksAndDiscardsUnnamedOnes) {
  // Flow: the first two objects are passed with an empty name and dropped. The rectangle A goes to
  // "Tabla", "Vacio" is passed with nothing in it, the rectangle B goes to "Grafica", and the line
  // C is left over.
  TGCalc& calc = Run("Dibuja(CALC, 'RECTANGULO', '(0,0) (5,3)', '', '');\r\n"
                     "Dibuja(CALC, 'LINEA', '(0,0) (1,1)', '', '');\r\nPasaPag(CALC, '');\r\n"
                     "A := Dibuja(CALC, 'RECTANGULO', '(0,0) (5,3)', '', '');\r\nPasaPag(CALC, 'Tabla');\r\n"
                     "PasaPag(CALC, 'Vacio');\r\n"
                     "B := Dibuja(CALC, 'RECTANGULO', '(0,0) (5,3)', '', '');\r\nPasaPag(CALC, 'Grafica');\r\n"
                     "C := Dibuja(CALC, 'LINEA', '(0,0) (1,1)', '', '');");
  EXPECT_EQ(errors_, "");
  // Every PasaPag restarts the object index, so A, B and C are each 0.
  EXPECT_EQ(Num(calc, "A"), 0);
  EXPECT_EQ(Num(calc, "B"), 0);
  EXPECT_EQ(Num(calc, "C"), 0);
  EXPECT_EQ(Block("BLO-CALC1.VACIO"), nullptr);  // an empty block is not passed on
  TGGrupo* tabla = Block("BLO-CALC1.Tabla");
  TGGrupo* grafica = Block("BLO-CALC1.Grafica");
  TGGrupo* left = Block("BLO-CALC1.OLVIDADOS");
  ASSERT_NE(tabla, nullptr);
  ASSERT_NE(grafica, nullptr);
  ASSERT_NE(left, nullptr);
  // "Tabla" holds only rectangle A, and the leftovers hold only line C.
  EXPECT_EQ(tabla->ChildCount(), 1);
  EXPECT_EQ(left->ChildCount(), 1);
  // Each PasaPag ends its sheet; the leftovers have no page break after them.
  ASSERT_EQ(doc_.SheetCount(), 3);
  auto on = [&](int sheet, TGGrupo* g) {
    for (const auto& o : doc_.Sheet(sheet)->Objects())
      if (o.get() == g) return true;
    return false;
  };
  EXPECT_TRUE(on(0, tabla));
  EXPECT_TRUE(on(1, grafica));
  EXPECT_TRUE(on(2, left));
  // A placed block starts at the sheet's top-left margin and belongs to the document.
  EXPECT_NEAR(tabla->FrameMinX, doc_.Sheet(0)->MarginLeft(), 1e-9);
  EXPECT_NEAR(tabla->FrameMinY, doc_.Sheet(0)->MarginTop(), 1e-9);
  EXPECT_EQ(tabla->Owner, &doc_);
}

TEST_F(DrawingLibTest, PasaPagFillsAPlaceholderOfItsName) {
  // A group on sheet 0 whose block name matches the PasaPag name without regard to case. It
  // receives the drawing in place of a new sheet.
  doc_.AddSheet(0);
  auto holder = std::make_unique<TGGrupo>();
  holder->SetBlockName("calc1.resultados(^)");
  holder->AddChild(std::make_unique<TGRectangulo>(2, 10, 12, 15));
  holder->SetOwner(&doc_);
  holder->UpdateFrame();
  TGGrupo* placeholder = holder.get();
  doc_.Sheet(0)->AddObject(std::move(holder));
  Run("Dibuja(CALC, 'LINEA', '(0,0) (4,2)', '', '');\r\nPasaPag(CALC, 'Resultados');");
  EXPECT_EQ(errors_, "");
  // The rectangle is replaced by the line. The line's 4 by 2 extent is fitted into the 10 by 5
  // frame, which keeps x from 2 to 12 and ends at y 15.
  ASSERT_EQ(placeholder->ChildCount(), 1);
  EXPECT_STREQ(placeholder->Child(0)->ClassName(), "TGLinea");
  placeholder->UpdateFrame();
  EXPECT_NEAR(placeholder->FrameMinX, 2, 1e-6);
  EXPECT_NEAR(placeholder->FrameMaxX, 12, 1e-6);
  EXPECT_NEAR(placeholder->FrameMaxY, 15, 1e-6);
}

TEST_F(DrawingLibTest, EveryMessageText) {
  const struct {
    const char* script;
    const char* message;
  } cases[] = {
      {"Dibuja(CALC, 'Triangulo', '(0,0)', '', '');",
       "Error en calculadora CALC1, llama a\rDibuja() con el segundo parametro (tipo de objeto)\rerroneo: Triangulo"},
      {"Dibuja(0, 'Triangulo', '(0,0)', '', '');",
       "Error en codígo, se llama a Dibuja() \rcon el segundo parametro (tipo de objeto)\rerroneo: Triangulo"},
      {"A := Dibuja(CALC, 'LINEA', '', '', ''); PonLinea(CALC, A, 'x');",
       "Intentas añadir una linea de texto\ra un objeto que no es un parrafo.\rRevisa las instrucciones "
       "\"PonLinea\"\rdentro de la calculadora \"CALC1\"."},
      {"A := PonFuncion(CALC, 3, '', 'PUNTOS', '', '', '');",
       "Intentas añadir una nueva función\ra un objeto que no es una Grafica.\rRevisa las instrucciones "
       "\"PonFuncion\"\rdentro de la calculadora \"CALC1\"."},
      {"A := Dibuja(CALC, 'LINEA', '', '', ''); A := PonCelda(CALC, A, 1, 1, 1, 1, 'x', 0, '', '');",
       "Intentas añadir una nueva celda\ra un objeto que no es una Tabla.\rRevisa las instrucciones "
       "\"PonCelda\"\rdentro de la calculadora \"CALC1\"."},
      {"ModCelda(CALC, 0, 0, 'Arial', 50);", "Has usado ModCelda pero el parametro segundo no es una tabla!"},
      {"A := Dibuja(CALC, 'TABLA', '(0,0) (3,0) (0,3)', '3', '1');\r\n"
       "PonCelda(CALC, A, 1, 1, 1, 1, 'a', 0, '', ''); PonCelda(CALC, A, 2, 1, 1, 1, 'b', 0, '', '');\r\n"
       "PonCelda(CALC, A, 3, 1, 1, 1, 'c', 0, '', ''); ModCelda(CALC, A, 5, 'Arial', 50);",
       "ModCelda: Intentas cambiar la celda Nº6 pero la tabla solo tiene 3 celdas."},
      {"GiraCelda(CALC, 0, 0);", "Has usado GiraCelda pero el parametro segundo no es una tabla!"},
      {"A := Dibuja(CALC, 'TABLA', '(0,0) (3,0) (0,3)', '3', '1'); GiraCelda(CALC, A, 0);",
       "GiraCelda: Intentas cambiar la celda Nº1 pero la tabla solo tiene 0 celdas."},
      {"A := Dibuja(CALC, 'LINEA', '', '', ''); ModTabla(CALC, A, 1, 'Arial', 50);",
       "Has usado ModTabla pero el parametro segundo no es una tabla!"},
  };
  // Each misuse opens one information dialog and the run goes on, so errors_ stays empty. A cell
  // index counts from 0 while the message counts from 1 (index 5 reads "Nº6").
  for (const auto& c : cases) {
    doc_.Clear();
    test::Recorder().Clear();
    Run(c.script);
    EXPECT_EQ(errors_, "") << c.script;
    ASSERT_EQ(test::Recorder().entries.size(), 1u) << c.script;
    EXPECT_EQ(test::Recorder().entries[0].kind, MessageKind::Information) << c.script;
    EXPECT_EQ(test::Recorder().entries[0].text, c.message);
  }
}

TEST_F(DrawingLibTest, DebugAsksAndCancelStopsTheRun) {
  // The first Debug dialog is answered OK and the second Cancel.
  test::Recorder().answers = {true, false};
  TGCalc& calc = Run("A := 1; Debug(CALC, 'paso 1');\r\nA := 2; Debug(CALC, 'paso ' + IntToStr(2));\r\n"
                     "A := 3; B := StrToInt('4');\r\nA := 4;",
                     "Cálculo");
  // Both dialogs are OkCancel titled "Advertencia" and carry the calculator's name and the Debug
  // text.
  ASSERT_EQ(test::Recorder().entries.size(), 2u);
  EXPECT_EQ(test::Recorder().entries[0].kind, MessageKind::OkCancel);
  EXPECT_EQ(test::Recorder().entries[0].title, "Advertencia");
  EXPECT_EQ(test::Recorder().entries[0].text, "Linea de Debug de la calculadora \"Cálculo\"\r\rpaso 1");
  EXPECT_EQ(test::Recorder().entries[1].text, "Linea de Debug de la calculadora \"Cálculo\"\r\rpaso 2");
  // Cancel: the run ends at the next call, with a message.
  EXPECT_EQ(Num(calc, "A"), 3);
  // After Cancel the run ends at the next library call, StrToInt, so B keeps 0 and a code window
  // opens.
  EXPECT_EQ(Num(calc, "B"), 0);
  EXPECT_NE(errors_, "");
}

TEST_F(DrawingLibTest, HandlesThatNameNoRunningCalculatorEndTheRun) {
  // Handle 0 names no calculator: the functions do nothing.
  TGCalc& zero = Run("A := Dibuja(0, 'LINEA', '(0,0) (1,1)', '', ''); AddPto(0, 0, 1, 1); PasaPag(0, 'X');\r\n"
                     "ModColor(0, 0, 1, 2, 3); B := ObjetoMaxX(0, 0) + 5; C := PonCelda(0, 0, 1, 1, 1, 1, '', 0, '', '');");
  EXPECT_EQ(errors_, "");
  EXPECT_EQ(Num(zero, "A"), 0);
  // With handle 0, ObjetoMaxX gives 0, so B is 0 + 5.
  EXPECT_EQ(Num(zero, "B"), 5);
  // Handle 0 drew nothing, so no leftover block is placed.
  EXPECT_EQ(Block("BLO-CALC1.OLVIDADOS"), nullptr);
  EXPECT_TRUE(test::Recorder().Texts().empty());

  // A handle kept from an earlier run, or made up, ends the run; objects drawn with the
  // right handle before are still placed.
  const std::string stale = std::to_string(static_cast<int64_t>(
      std::get<double>(Run("A := CALC;", "OTRA").FindVar("A")->Value)));
  // `stale` is the CALC handle of an earlier calculator, "OTRA". The other handles are made from
  // the current one (+1, negated, doubled), so none of them names the running calculator.
  const struct {
    std::string call;
    const char* function;
  } cases[] = {
      {"Dibuja(" + stale + ", 'LINEA', '(0,0) (1,1)', '', '')", "Dibuja"},
      {"Dibuja(CALC + 1, 'LINEA', '(0,0) (1,1)', '', '')", "Dibuja"},
      {"PasaPag(-CALC, 'X')", "PasaPag"},
      {"AddPto(CALC + 1, 0, 1, 1)", "AddPto"},
      {"Debug(CALC + 1, 'x')", "Debug"},
      {"B := ObjetoMaxX(CALC * 2, 0)", "ObjetoMaxX"},
      {"PonCelda(CALC + 1, 0, 1, 1, 1, 1, '', 0, '', '')", "PonCelda"},
  };
  for (const auto& c : cases) {
    doc_.Clear();
    errors_.clear();
    test::Recorder().Clear();
    // Each bad call sits between A := 1 and A := 2, so A left at 1 shows that the run ended at
    // that call.
    TGCalc& calc = Run(std::string(kAnchor) + "A := 1;\r\n" + c.call + ";\r\nA := 2;");
    // The message quotes the function's name followed by a colon.
    EXPECT_NE(errors_.find(std::string("\"") + c.function + "\": "), std::string::npos) << c.call << errors_;
    EXPECT_NE(errors_.find("no es la calculadora en ejecución"), std::string::npos) << errors_;
    EXPECT_EQ(Num(calc, "A"), 1) << c.call;
    EXPECT_TRUE(test::Recorder().Texts().empty()) << c.call;  // no dialog with a bad handle
    // The anchor, drawn with the right handle before the failure, is still placed as the only
    // leftover.
    ASSERT_NE(Left(0), nullptr) << c.call;
    EXPECT_EQ(Left(1), nullptr) << c.call;
  }
}

TEST_F(DrawingLibTest, ColourTextsThatAreNoIntegerEndTheRun) {
  // PonCelda, PonFuncion and ModColorRGB need whole-number texts and end the run otherwise, unlike
  // ModColorGraf's rounding.
  const struct {
    const char* call;
    const char* text;
  } cases[] = {
      {"PonCelda(CALC, C, 1, 1, 1, 1, 'x', 0, 'rojo', '')", "rojo"},
      {"PonCelda(CALC, C, 1, 1, 1, 1, 'x', 0, '', '1.5')", "1.5"},
      {"PonFuncion(CALC, D, '', 'PUNTOS', '', 'ancho', '')", "ancho"},
      {"PonFuncion(CALC, D, '', 'PUNTOS', '', '', '9999999999')", "9999999999"},
      {"ModColorRGB(CALC, C, '#FF0000')", "#FF0000"},
  };
  for (const auto& c : cases) {
    doc_.Clear();
    errors_.clear();
    // Table C and chart D are drawn first, so each failing call has a real target; A := 1 marks
    // how far the run got.
    TGCalc& calc = Run(std::string("C := Dibuja(CALC, 'TABLA', '(0,0) (3,0) (0,3)', '1', '1');\r\n"
                                   "D := Dibuja(CALC, 'GRAFICA', '(0,4) (3,4) (0,7)', '', '');\r\nA := 1;\r\n") +
                       c.call + ";\r\nA := 2;");
    EXPECT_NE(errors_.find(std::string("'") + c.text + "' no es un valor entero válido"), std::string::npos)
        << c.call << errors_;
    EXPECT_EQ(Num(calc, "A"), 1) << c.call;
  }
}

TEST_F(DrawingLibTest, OnlyCalculatorsHaveTheLibrary) {
  // Only the utility libraries are attached here, so ColorRGB is unknown and the program does not
  // compile. The calculator libraries include it.
  script::ScriptEngine e;
  AttachUtilityLibraries(e);
  e.SetProgram("var X: String; begin X := ColorRGB(1, 2, 3); end.");
  EXPECT_FALSE(e.Compile());
  script::ScriptEngine c;
  AttachCalculatorLibraries(c);
  c.SetProgram("var X: String; begin X := ColorRGB(1, 2, 3); end.");
  EXPECT_TRUE(c.Compile()) << c.MessagesText();
}

TEST_F(DrawingLibTest, DrawnObjectsShowOnTheRenderedSheet) {
  Run(std::string(kAnchor) +
      "A := Dibuja(CALC, 'RECTANGULO', '(1,1) (4,3)', '', '');\r\nModInterior(CALC, A, 255, 0, 0);\r\n"
      "C := Dibuja(CALC, 'TABLA', '(5,1) (9,1) (5,3)', '1', '2');\r\n"
      "PonCelda(CALC, C, 1, 2, 1, 1, '', 0, '', ColorRGB(0, 0, 255));\r\n"
      "B := Dibuja(CALC, 'CIRCULO', '(1,5) (5,9)', '', '');\r\nModInterior(CALC, B, 0, 255, 0);\r\n"
      "PasaPag(CALC, 'Dibujo');");
  EXPECT_EQ(errors_, "");
  TGGrupo* block = Block("BLO-CALC1.Dibujo");
  ASSERT_NE(block, nullptr);
  doc_.SetCurrentSheet(1);
  // Calculations are brought up to date before the sheet is drawn on a printer-like page.
  doc_.UpdateCalculations();
  test::PageImage page(TTargetKind::Printer);
  doc_.DrawSheet(page.surface);
  // The block's frame origin is the script's (0, 0), thanks to the anchor, so the probes below use
  // script coordinates.
  const double x0 = block->FrameMinX, y0 = block->FrameMinY;
  EXPECT_EQ(page.At(x0 + 2.5, y0 + 2), test::kRed);
  // The blue cell is in column 2 of the 1 by 2 table; column 1 has no cell and shows the page.
  EXPECT_EQ(page.At(x0 + 8, y0 + 2), test::kBlue);   // the filled cell (column 2)
  EXPECT_EQ(page.At(x0 + 6, y0 + 2), test::kWhite);  // no cell in column 1
  // The circle spans (1, 5) to (5, 9), so its middle is (3, 7). (1.2, 5.2) lies inside that box
  // but outside the circle.
  EXPECT_EQ(page.At(x0 + 3, y0 + 7), test::kGreen);  // the circle's middle
  EXPECT_EQ(page.At(x0 + 1.2, y0 + 5.2), test::kWhite);  // outside the circle, inside its box
}

// The bundled example whose calculator draws its results: it must open, run without a
// message and fill both placeholders of its sheet.
TEST_F(DrawingLibTest, ExampleDocumentDrawsItsResultsIntoItsPlaceholders) {
  ASSERT_TRUE(doc_.LoadFromFile(std::string(PELMORA_TEST_DATA) + "/../../examples/resultados.vxg"));
  doc_.UpdateCalculations();
  EXPECT_EQ(errors_, "");
  EXPECT_TRUE(test::Recorder().Texts().empty()) << test::Recorder().Texts()[0];
  EXPECT_EQ(doc_.SheetCount(), 1);  // placeholders: no sheets added
  TGGrupo* tableBlock = Block("BLO-RESULTADOS.TABLA");
  TGGrupo* chartBlock = Block("BLO-RESULTADOS.GRAFICA");
  ASSERT_NE(tableBlock, nullptr);
  ASSERT_NE(chartBlock, nullptr);
  ASSERT_EQ(tableBlock->ChildCount(), 1);
  ASSERT_EQ(chartBlock->ChildCount(), 1);
  auto* table = dynamic_cast<TGTabla*>(tableBlock->Child(0));
  auto* chart = dynamic_cast<TGGrafica*>(chartBlock->Child(0));
  ASSERT_NE(table, nullptr);
  ASSERT_NE(chart, nullptr);
  // A header row, six specimens and three summary rows (two cells each).
  EXPECT_EQ(table->Cells().size(), 4u + 6 * 4 + 3 * 3);
  // One header row, six specimen rows and three summary rows: 10.
  EXPECT_EQ(table->Rows, 10);
  // Index 4*4 + 3 = 19 skips the header's 4 cells and three specimen rows of 4, which makes it the
  // last cell of the fourth specimen row.
  EXPECT_EQ(table->Cells()[4 * 4 + 3]->GetText(), "No\r\n");  // P-4 is below fck
  ASSERT_EQ(chart->Functions().size(), 2u);
  // One data point for each of the six specimens.
  EXPECT_EQ(chart->Functions()[0]->Data.size(), 6u);
  TGCalc* calc = nullptr;
  // Keeps the last calculator found on sheet 0.
  for (const auto& o : doc_.Sheet(0)->Objects())
    if (auto* c = dynamic_cast<TGCalc*>(o.get())) calc = c;
  ASSERT_NE(calc, nullptr);
  EXPECT_NEAR(Num(*calc, "MEDIA"), 27.0, 1e-9);
  EXPECT_NEAR(Num(*calc, "MINIMA"), 24.4, 1e-9);
}

}  // namespace
}  // namespace pel
