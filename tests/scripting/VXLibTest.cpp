// The utility library as scripts call it: each case is an expression and the text it sends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "scripting/ScriptRunner.h"
#include "scripting/Templates.h"

namespace pel {
namespace {

using test::Eval;
using test::RunUtility;
using ::testing::HasSubstr;

struct ExprCase {
  const char* expr;
  const char* sent;
};

// The expression is streamed into each failure so the failing case is named; later cases still run
// after one fails.
void ExpectAll(std::initializer_list<ExprCase> cases) {
  for (const ExprCase& c : cases) EXPECT_EQ(Eval(c.expr), Doc(c.sent)) << c.expr;
}

// A run that must end with a message containing `text` (UTF-8).
void ExpectFailure(const std::string& program, const std::string& text) {
  // Messages are converted from Windows-1252 to UTF-8 before the match, so expected texts with
  // accents can be written as UTF-8 literals.
  const test::ScriptRun r = RunUtility(program);
  EXPECT_FALSE(r.ok) << program;
  EXPECT_THAT(Cp1252ToUtf8(r.messages), HasSubstr(text)) << program;
}

// Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2. For RedondeaMult, 7.25 /
// 0.5 is 14.5, rounded to 14, so 7; -13 / 5 is -2.6, so -3 and -15; a step of 0 rounds to a whole
// number.
TEST(scripting_VXLib, RoundingGoesToEven) {
  ExpectAll({
      {"RedondeaDec(2.5, 0)", "2"},
      {"RedondeaDec(3.5, 0)", "4"},
      {"RedondeaDec(1.25, 1)", "1.2"},
      {"RedondeaDec(-2.5, 0)", "-2"},
      {"RedondeaDec(1234.5678, 2)", "1234.57"},
      {"RedondeaDec(1e300, 2)", "1E300"},
      {"RedondeaMult(7.3, 0)", "7"},
      {"RedondeaMult(7.3, 0.5)", "7.5"},
      {"RedondeaMult(7.25, 0.5)", "7"},
      {"RedondeaMult(12, 5)", "10"},
      {"RedondeaMult(-13, 5)", "-15"},
      {"RedondeaBaja(-1.5)", "-2"},
      {"RedondeaBaja(2.9)", "2"},
      {"RedondeaAlza(-1.5)", "-1"},
      {"RedondeaAlza(2.1)", "3"},
  });
  // 10 to a negative power rounds to 0: there is nothing to divide by.
  ExpectFailure("Send(RedondeaDec(1.5, -1));", "\"RedondeaDec\": operación no válida");
}

// ArcTan2 takes y first: (0, -1) lies on the negative x axis, angle pi. Results carry 15
// significant digits with trailing zeros dropped, as 1.5707963267949 shows.
TEST(scripting_VXLib, ChoiceAndSmallMaths) {
  ExpectAll({
      {"Si(True, 'a', 'b')", "a"},
      {"Si(1 > 2, 1, 2.5)", "2.5"},
      {"Max(2, 3)", "3"},
      {"Max(2.5, -1)", "2.5"},
      {"Min(2, 3.5)", "2"},
      {"NoCero(0)", "1"},
      {"NoCero(-2.5)", "-2.5"},
      {"ArcTan(1) * 4", "3.14159265358979"},
      {"ArcTan2(1, 0)", "1.5707963267949"},
      {"ArcTan2(0, -1)", "3.14159265358979"},
      {"ArcSin(1)", "1.5707963267949"},
      {"ArcCos(1)", "0"},
  });
  ExpectFailure("Send(ArcSin(2));", "\"ArcSin\": operación no válida");
}

// Values are sorted and the middle one taken, or the mean of the two middle ones: '4,1,3,2' sorts
// to 1,2,3,4 and gives (2+3)/2 = 2.5. Blanks around parts are ignored and one trailing comma adds
// no value.
TEST(scripting_VXLib, MedianOfAList) {
  ExpectAll({
      {"Mediana('3,1,2')", "2"},
      {"Mediana('4,1,3,2')", "2.5"},
      {"Mediana('')", "0"},
      {"Mediana('   ')", "0"},
      {"Mediana('5')", "5"},
      {"Mediana('5,')", "5"},
      {"Mediana(' 2, 2 ,9,1 ')", "2"},
      {"Mediana('-1.5,10,0.5')", "0.5"},
  });
  // An empty part is not a number.
  ExpectFailure("Send(Mediana('1,,2'));", "'' no es un número real válido");
  ExpectFailure("Send(Mediana('1,dos'));", "'dos' no es un número real válido");
}

// The list is still split on commas, so '1.5' stays one part and cannot be read.
TEST(scripting_VXLib, MedianReadsTheUsersDecimalSeparator) {
  test::ScopedDecimalSeparator comma(',');
  // With "," as decimal separator a point does not make a number.
  ExpectFailure("Send(Mediana('1.5,2'));", "'1.5' no es un número real válido");
}

// The points lie on y = 2x + 1: x 3 gives 7, and y 7 gives x = (7 - 1) / 2 = 3. With slope 1, the
// flat line y = 2 reaches 5 at x 3. Through (0,1) (1,3) (2,9) the parabola is y = 2x^2 + 1, so 19
// at x 3.
TEST(scripting_VXLib, RegressionLineAndParabola) {
  ExpectAll({
      {"Regresion('(0,1) (1,3) (2,5)', 'x', 3)", "7"},
      {"Regresion('(0,1) (1,3) (2,5)', ' X ', 3)", "7"},
      {"Regresion('(0,1) (1,3) (2,5)', 'y', 7)", "3"},
      // All points on one x: the slope is 0, the line the mean height.
      {"Regresion('(1,1) (1,3)', 'x', 5)", "2"},
      // A flat line asked for x: the slope is taken as 1.
      {"Regresion('(0,2) (1,2)', 'y', 5)", "3"},
      {"Regresion('', 'x', 5)", "0"},
      {"Parabola('(0,0) (1,1) (2,4) (3,9)', 'X', 3)", "9"},
      {"Parabola('(0,0) (1,1) (2,4) (3,9)', 'Y', 123)", "0"},
      {"Parabola('(0,1) (1,3) (2,9)', 'x', 3)", "19"},
      // y = x^2 - 4 crosses zero at 2.
      {"Parabola('(-1,-3) (0,-4) (1,-3) (3,5)', 'y', 0)", "2"},
      // y = x^2 + 1 never crosses zero.
      {"Parabola('(0,1) (1,2) (2,5)', 'y', 0)", "9999"},
  });
}

// Between (0,0) and (2,4) the line is y = 2x, so x 1 gives 2 and y 1 gives 0.5.
TEST(scripting_VXLib, SplineHelpersUseTheSplineObject) {
  // The polyline kind joins the points with straight lines.
  ExpectAll({
      {"SplineMaxY('(0,0) (1,2) (2,1)', 4)", "2"},
      {"SplineX2Y('(0,0) (2,4)', 4, 1)", "2"},
      {"SplineY2X('(0,0) (2,4)', 4, 1)", "0.5"},
      {"SplineX2Y('(0,0)', 4, 1)", "0"},
  });
}

// With both separators present, the last one is decimal. A lone separator followed by one digit
// reads as decimal ('12,5'), by three as thousands ('1,234'); trailing text is ignored and
// unreadable text gives 0. LimpiaLNum drops what comes before the first sign or digit.
TEST(scripting_VXLib, NumbersAndTexts) {
  ExpectAll({
      {"StrToFloat('1.234,56')", "1234.56"},
      {"StrToFloat('1,234.56')", "1234.56"},
      {"StrToFloat('12,5 kg')", "12.5"},
      {"StrToFloat('1,234')", "1234"},
      {"StrToFloat('3E2')", "300"},
      {"StrToFloat('abc')", "0"},
      {"StrToFloat('')", "0"},
      {"Trim('  a b   ')", "a b"},
      {"Len('Año')", "3"},
      {"Len('')", "0"},
      {"LimpiaLNum('  Total: -12,5 kg')", "-12,5 kg"},
      {"LimpiaLNum('pH 7')", "7"},
      {"LimpiaLNum('abc')", ""},
      {"LimpiaMoneda('$/.12')", "$"},
      {"LimpiaMoneda('/.12')", "/.12"},
      {"LimpiaMoneda('12 EUR')", "12 EUR"},
      {"QuotedStr('l''agua')", "l''agua"},
      {"QuotedStr('')", ""},
  });
}

// Amounts round half to even: 1234.5 gives 1,234 and 1235.5 gives 1,236. A currency text ending in
// "/." goes before the number without those two characters; another non-empty one goes after, with
// a space.
TEST(scripting_VXLib, MoneyWithTheUsersSeparators) {
  ExpectAll({
      {"FormatMoney(1234.5, 2, 'EUR')", "1,234.50 EUR"},
      {"FormatMoney(1234.5, 2, '$/.')", "$1,234.50"},
      {"FormatMoney(1234.5, 0, '')", "1,234"},
      {"FormatMoney(1235.5, 0, '')", "1,236"},
      {"FormatMoney(-0.125, 2, '')", "-0.12"},
      {"FormatMoney(1234567.891, 1, '/.x')", "1,234,567.9 /.x"},
  });
  // The thousands separator switches together with the decimal one.
  test::ScopedDecimalSeparator comma(',');
  ExpectAll({
      {"FormatMoney(1234.5, 2, 'EUR')", "1.234,50 EUR"},
      {"FormatMoney(-1234.5, 2, '$/.')", "$-1.234,50"},
  });
}

// The time of day is dropped (0.75 of a day); dates out of range give an empty text. The two-digit
// year 10 reads as 2010, and 31/12/1899 is day 1.
TEST(scripting_VXLib, DatesInWords) {
  ExpectAll({
      {"DateToTxt(EncodeDate(2010, 5, 5))", "5 de mayo de 2010"},
      {"DateToTxt(EncodeDate(1999, 12, 31) + 0.75)", "31 de diciembre de 1999"},
      {"DateToMes(EncodeDate(2010, 9, 1))", "septiembre"},
      {"DateToTxt(1e9)", ""},
      {"DateToMes(-1e9)", ""},
      {"DateToTxt(StrToDate('05/05/2010'))", "5 de mayo de 2010"},
      {"DateToTxt(StrToDate(' 5/5/10 '))", "5 de mayo de 2010"},
      {"StrToDate('31/12/1899')", "1"},
  });
  ExpectFailure("Send(StrToDate('31/02/2010'));", "'31/02/2010' no es una fecha válida");
  ExpectFailure("Send(StrToDate('mañana'));", "'mañana' no es una fecha válida");
  ExpectFailure("Send(StrToDate('1/2/3/4'));", "'1/2/3/4' no es una fecha válida");
}

// Month names come from the locale (month 5 sits at index 4) while "de" stays; the shared locale
// is put back for later tests.
TEST(scripting_VXLib, DatesFollowTheUsersFormatAndNames) {
  UserLocale l = CurrentLocale();
  const UserLocale saved = l;
  l.shortDateFormat = "yyyy-mm-dd";
  l.dateSeparator = '-';
  l.longMonthNames[4] = "May";
  SetCurrentLocale(l);
  EXPECT_EQ(Eval("DateToTxt(StrToDate('2010-05-07'))"), "7 de May de 2010");
  SetCurrentLocale(saved);
}

// "MENYS" marks a negative amount in the Catalan form; 3000000000 is too large to spell and ends
// the run.
TEST(scripting_VXLib, AmountsInWords) {
  ExpectAll({
      {"EurosALetras(123.45)", "CIENTO VEINTITRES EUROS CON CUARENTA Y CINCO CENTIMOS"},
      {"EurosALetras(200000)", "DOSCIENTOS  MIL EUROS"},
      {"EurosALetrasCat(-5)", "MENYS CINC EUROS"},
      {"EurosALetrasCat(123.45)", "CENT VINT-I-TRES EUROS AMB QUARANTA-CINC CENTIMS"},
  });
  ExpectFailure("Send(EurosALetras(3000000000.0));", "Importe demasiado grande");
}

// Matching is case-sensitive. Replacing 'a' by 'ab' is accepted while 'ba' ends the run; "\r"
// separates the message's two sentences.
TEST(scripting_VXLib, ReplacementAndItsCircularError) {
  ExpectAll({
      {"Reemplaza('abab', 'ab', 'x')", "xx"},
      {"Reemplaza('AB', 'ab', 'x')", "AB"},
      {"Reemplaza('a', 'a', 'ab')", "ab"},
  });
  ExpectFailure("Send(Reemplaza('a', 'a', 'ba'));",
                "Sustitución de textos imposible por referencia circular.\rEl texto \"a\" no se puede "
                "cambiar por \"ba\" por estar contenido el primero en el segundo.");
}

// VarCount leaves out the trailing "CALC", giving 2. VarTxt(0) is A after doubling, 3; VarTxt(2)
// reaches CALC, 7, which adds as a number to 8. With no variables VarCount is -1 and VarTxt(0)
// fails.
TEST(scripting_VXLib, GlobalsInOrder) {
  // As a calculator runs: its variables in order, then "CALC".
  const test::ScriptRun r = RunUtility(
      "SendLn(VarCount); SendLn(VarTxt(1)); A := A * 2; SendLn(VarTxt(0)); SendLn(VarTxt(2) + 1);",
      {{"A", script::Value::Float(1.5)}, {"B", script::Value::String("texto")}, {"CALC", script::Value::Integer(7)}});
  ASSERT_TRUE(r.ok) << r.messages;
  EXPECT_EQ(r.output, "2\r\ntexto\r\n3\r\n8\r\n");
  ExpectFailure("Send(VarTxt(0));", "\"VarTxt\": no hay variable 0");
  EXPECT_EQ(Eval("VarCount"), "-1");
}

TEST(scripting_VXLib, MsgShowsTheTextInTheSharedBox) {
  test::Recorder().Clear();
  const test::ScriptRun r = RunUtility("Msg('Año ' + IntToStr(2010));");
  ASSERT_TRUE(r.ok) << r.messages;
  ASSERT_EQ(test::Recorder().entries.size(), 1u);
  EXPECT_EQ(test::Recorder().entries[0].kind, MessageKind::Information);
  EXPECT_EQ(test::Recorder().entries[0].text, "Año 2010");
}

// Round(2.5) gives 2, so the sum is 3; a number passed to Len ends the run.
TEST(scripting_VXLib, StandardNamesWinAndArgumentKindsAreChecked) {
  // Round comes from the standard library (an Integer), not redefined here.
  EXPECT_EQ(Eval("Round(2.5) + 1"), "3");
  const test::ScriptRun r = RunUtility("Send(Len(5));");
  EXPECT_FALSE(r.ok);
}

// Each [T] becomes "2.5" before the blocks run, and the text is replaced in place; RedondeaDec
// rounds 2.5 to the even 2.
TEST(scripting_VXLib, TemplateBlocksSeeTheLibrary) {
  std::string text = "{Valor:= EurosALetras([T])|T} / {RedondeaDec([T], 0)|0}";
  EXPECT_TRUE(EvaluateTemplate(text, {"[T]"}, {"2.5"}, false));
  EXPECT_EQ(text, "DOS EUROS CON CINCUENTA CENTIMOS / 2");
}

}  // namespace
}  // namespace pel
