// Workbooks saved by LibreOffice Calc (tests/data/workbooks, made by make_workbooks.py):
// every cell must read as the text Calc shows for it (its own "as shown" export, with the
// en-US separators and month names the tests pin).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "common/TestSupport.h"
#include "scripting/ScriptRunner.h"
#include "scripting/Spreadsheet.h"
#include "scripting/SpreadsheetFormat.h"
#include "support/ProgramFolder.h"

namespace pel {
namespace {

std::string WorkbookPath(const std::string& name) { return test::DataPath("workbooks/" + name); }

// Calc's CSV: "," between fields, fields with "," or quotes quoted, quotes doubled.
std::vector<std::vector<std::string>> ReadCsv(const std::string& path) {
  // Reads the whole file as raw bytes, so quoted fields may hold line feeds, and no encoding
  // conversion is applied; the CSV text is compared as UTF-8 further on.
  const std::string bytes = test::ReadFileBytes(path);
  // Starts with one row holding one empty field, so the first character always has a field to
  // append to; a comma opens a new field and a line feed a new row, each starting empty.
  std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
  bool quoted = false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (quoted) {
      // Inside quotes a doubled quote gives one literal quote and skips its twin, and a lone quote
      // closes the field; for example "a""b" reads as a"b.
      if (c == '"' && i + 1 < bytes.size() && bytes[i + 1] == '"') rows.back().back() += '"', ++i;
      else if (c == '"') quoted = false;
      else rows.back().back() += c;
    } else if (c == '"') {
      // Text that follows a closing quote is appended to the same field, since the unquoted
      // branches go on adding to the current field.
      quoted = true;
    } else if (c == ',') {
      rows.back().emplace_back();
    } else if (c == '\n') {
      // A carriage return outside quotes is dropped, so CRLF and LF files give the same rows;
      // inside quotes it is kept.
      rows.emplace_back(1);
    } else if (c != '\r') {
      rows.back().back() += c;
    }
  }
  while (!rows.empty() && rows.back().size() == 1 && rows.back()[0].empty()) rows.pop_back();
  return rows;
}

// The en-US names Calc used when it saved the fixtures.
class EnglishNames {
 public:
  // Copies the current locale and overrides only the separators and month names, so every other
  // field stays as it was; the destructor restores the copy, so the object must outlive every read
  // in its scope.
  EnglishNames() : saved_(CurrentLocale()) {
    UserLocale l = saved_;
    l.decimalSeparator = '.';
    l.thousandSeparator = ',';
    l.shortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    l.longMonthNames = {"January", "February", "March", "April", "May", "June", "July", "August",
                        "September", "October", "November", "December"};
    SetCurrentLocale(l);
  }
  ~EnglishNames() { SetCurrentLocale(saved_); }

 private:
  UserLocale saved_;
};

// The parameter is the file extension, appended to "formats." to name the fixture.
class scripting_Workbook : public ::testing::TestWithParam<std::string> {};

TEST_P(scripting_Workbook, EveryCellShowsWhatCalcShows) {
  EnglishNames names;
  std::unique_ptr<Workbook> book = OpenWorkbookFile(WorkbookPath("formats." + GetParam()));
  ASSERT_EQ(book->SheetCount(), 4);
  // Names are compared as Windows-1252 bytes, so 0xF1 is the small n with tilde.
  const char* const sheetNames[] = {"Hoja1", "Hoja2", "DATOS", "A\xf1o"};
  for (int s = 1; s <= 4; ++s) {
    EXPECT_EQ(book->SheetName(s), sheetNames[s - 1]);
    ASSERT_TRUE(book->ActivateSheetByIndex(s));
    // Sheet s of every format is checked against the same shown-s.csv file.
    const auto rows = ReadCsv(WorkbookPath("shown-" + std::to_string(s) + ".csv"));
    ASSERT_FALSE(rows.empty());
    // CSV rows and fields are zero-based while CellText takes 1-based row and column; cell text
    // arrives as Windows-1252 and is converted before it is compared with the UTF-8 CSV.
    for (size_t r = 0; r < rows.size(); ++r)
      for (size_t c = 0; c < rows[r].size(); ++c)
        EXPECT_EQ(Cp1252ToUtf8(book->CellText(static_cast<int>(r + 1), static_cast<int>(c + 1))), rows[r][c])
            << GetParam() << " sheet " << s << " row " << r + 1 << " column " << c + 1;
    // Beyond what the sheet holds: empty.
    EXPECT_EQ(book->CellText(static_cast<int>(rows.size()) + 5, 1), "");
    // The very last addressable cell must read as empty rather than throw or fail.
    EXPECT_EQ(book->CellText(kMaxSheetRows, kMaxSheetColumns), "");
  }
}

class scripting_WorkbookSheets : public ::testing::TestWithParam<std::string> {};

TEST_P(scripting_WorkbookSheets, ChosenByNameIgnoringCase) {
  std::unique_ptr<Workbook> book = OpenWorkbookFile(WorkbookPath("formats." + GetParam()));
  // A freshly opened book has its first sheet active.
  EXPECT_EQ(book->ActiveSheet(), 1);
  EXPECT_TRUE(book->ActivateSheetByName("hoja2"));
  EXPECT_EQ(book->ActiveSheetName(), "Hoja2");
  EXPECT_EQ(book->CellText(1, 1), "segunda");
  EXPECT_EQ(book->CellText(10, 5), "lejos");
  // No such sheet: the current one stays.
  EXPECT_FALSE(book->ActivateSheetByName("Hoja9"));
  // After a failed activation the previous sheet still answers.
  EXPECT_EQ(book->CellText(1, 1), "segunda");
  // 0xD1 is the capital form of 0xF1, so this matches the sheet named "A\xf1o".
  EXPECT_TRUE(book->ActivateSheetByName("A\xd1O"));  // accented letters ignore case too
  EXPECT_EQ(book->CellText(1, 1), "\xf1");
  EXPECT_TRUE(book->ActivateSheetByName("datos"));
  EXPECT_EQ(book->CellText(3, 5), "x");
  EXPECT_EQ(book->CellText(3, 6), "");
  EXPECT_EQ(book->CellText(4, 8), "7");
  EXPECT_EQ(book->CellText(100, 2), "fin");
  EXPECT_EQ(book->CellText(99, 2), "");
}

// Each format runs the whole suite once, so every fixture must give the same texts.
INSTANTIATE_TEST_SUITE_P(Formats, scripting_Workbook, ::testing::Values("xlsx", "ods", "xls"));

INSTANTIATE_TEST_SUITE_P(Formats, scripting_WorkbookSheets, ::testing::Values("xlsx", "ods", "xls"));

// Texts, general numbers, dates and a time of the .xls workbook, cell by cell.
TEST(scripting_WorkbookXlsCells, TextsGeneralNumbersAndDates) {
  EnglishNames names;
  std::unique_ptr<Workbook> book = OpenWorkbookFile(WorkbookPath("formats.xls"));
  const auto rows = ReadCsv(WorkbookPath("shown-1.csv"));
  // Row r of the book is checked against CSV row r-1; columns map the same way.
  for (int r : {1, 2, 3, 10, 19, 22, 23, 24, 25, 26})
    for (int c : {1, 2, 3})
      EXPECT_EQ(Cp1252ToUtf8(book->CellText(r, c)), rows[static_cast<size_t>(r - 1)][static_cast<size_t>(c - 1)])
          << "row " << r << " column " << c;
  // This cell is checked against a literal time rather than the CSV.
  EXPECT_EQ(book->CellText(14, 2), "18:00:00");
}

// logic.xlsx and logic.xls, saved by Calc from one workbook: booleans show as the Spanish
// office program shows them, and formulas show their last result, formatted like any number.
class scripting_WorkbookResults : public ::testing::TestWithParam<std::string> {};

TEST_P(scripting_WorkbookResults, BooleansAndFormulaResults) {
  EnglishNames names;
  std::unique_ptr<Workbook> book = OpenWorkbookFile(WorkbookPath("logic." + GetParam()));
  std::string longText;
  // 300 repetitions give a 600-character text.
  for (int i = 0; i < 300; ++i) longText += "ab";
  const struct {
    const char* label;
    std::string shown;
  } rows[] = {
      {"Verdadero", "VERDADERO"},  {"Falso", "FALSO"},
      {"Comparacion", "VERDADERO"}, {"Y", "FALSO"},
      {"Texto vacio", ""},          {"Texto largo", longText},
      {"No disponible", "#N/A"},    {"Formula con formato", "12.5%"},
      {"Fecha calculada", "06/05/2010"},
  };
  for (size_t r = 0; r < std::size(rows); ++r) {
    EXPECT_EQ(book->CellText(static_cast<int>(r + 1), 1), rows[r].label);
    // Column 1 holds the label and column 2 the value it describes, one pair per row.
    EXPECT_EQ(book->CellText(static_cast<int>(r + 1), 2), rows[r].shown) << GetParam() << " " << rows[r].label;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, scripting_WorkbookResults, ::testing::Values("xlsx", "xls"));

TEST(scripting_WorkbookScript, HCalcFunctionsReadCellsOfTheProgramFolder) {
  // HCalcLeer resolves file names against the program folder; the folder is reset before any
  // assertion, so later tests never inherit it, even when this one fails.
  SetProgramFolder(test::DataPath("workbooks"));
  const test::ScriptRun r = test::RunUtility(
      "SendLn(HCalcCelda(1, 1) + '|');"          // no workbook yet
      "SendLn(HCalcHoja('Hoja1'));"
      "SendLn(HCalcLeer('formats.xlsx'));"
      "SendLn(HCalcCelda(1, 2));"
      "SendLn(HCalcHoja('hoja2'));"
      "SendLn(HCalcCelda(3, 3));"
      "SendLn(HCalcCelda(0, 3) + '|' + HCalcCelda(3, -1) + '|');"
      "SendLn(HCalcLeer('formats.ods'));"        // closes the first, opens the second
      "SendLn(HCalcCelda(4, 2));"
      "SendLn(HCalcLeer('missing.xlsx'));"
      "SendLn(HCalcCelda(4, 2) + '|');"          // the failed open closed the last one
      "SendLn(HCalcLeer('shown-1.csv'));");      // not a workbook
  SetProgramFolder("");
  ASSERT_TRUE(r.ok) << r.messages;
  // Each SendLn ends in CRLF. Reading the lines in order: an empty cell and False before any
  // workbook is open; True for the open; the cell text; True for the sheet; 42; empty texts for
  // row 0 and column -1; True and 2.50 from the .ods; then False and an empty cell after the
  // failed open; and False for the CSV.
  EXPECT_EQ(r.output, Doc("|\r\nFalse\r\nTrue\r\nAño ñandú €\r\nTrue\r\n42\r\n||\r\nTrue\r\n2.50\r\nFalse\r\n|\r\nFalse\r\n"));
}

TEST(scripting_WorkbookKind, DecidedByContentNotName) {
  EXPECT_EQ(DetectWorkbookKind(test::ReadFileBytes(WorkbookPath("formats.xlsx"))), WorkbookKind::Xlsx);
  EXPECT_EQ(DetectWorkbookKind(test::ReadFileBytes(WorkbookPath("formats.ods"))), WorkbookKind::Ods);
  EXPECT_EQ(DetectWorkbookKind(test::ReadFileBytes(WorkbookPath("formats.xls"))), WorkbookKind::Xls);
  EXPECT_EQ(DetectWorkbookKind("hola"), WorkbookKind::Unknown);
  // A zip signature alone is not enough: the bytes that follow must still form a readable archive,
  // or the open throws.
  EXPECT_THROW(OpenWorkbookBytes("PK\x03\x04 not really a zip"), EWorkbookError);
  EXPECT_THROW(OpenWorkbookBytes(""), EWorkbookError);
  EXPECT_THROW(OpenWorkbookFile(WorkbookPath("nothing-here.xlsx")), EWorkbookError);
}

// Number formats beyond what the fixtures show, as spreadsheets display them.
TEST(scripting_NumberFormat, CodesAndBuiltins) {
  EnglishNames names;
  struct Case {
    double value;
    const char* code;
    const char* shown;
  } cases[] = {
      {2.5, "0", "3"},
      {-2.5, "0", "-3"},
      {0.5, "#.00", ".50"},
      {1234.5, "#,##0.00 \"EUR\"", "1,234.50 EUR"},
      {-1234.5, "#,##0.00;(#,##0.00)", "(1,234.50)"},
      {0, "0.00;-0.00;\"cero\"", "cero"},
      {1500000, "#,##0,", "1,500"},
      {0.1234, "0.0%", "12.3%"},
      {123456, "##0.0E+0", "123.5E+3"},
      {0.000123, "0.00E+00", "1.23E-04"},
      {9.999, "0.00E+00", "1.00E+01"},
      {1.5, "0.0#", "1.5"},
      {150, "[>=100]\"alto\";\"bajo\"", "alto"},
      {50, "[>=100]\"alto\";\"bajo\"", "bajo"},
      {1234.5, "[$\xe2\x82\xac-C0A] #,##0.00", "\xe2\x82\xac 1,234.50"},
      {40303.999999, "dd/mm/yyyy hh:mm:ss", "06/05/2010 00:00:00"},
      {40303.25, "dddd d mmmm yy", "mi\xe9rcoles 5 May 10"},
      {0.5, "h:mm AM/PM", "12:00 PM"},
      {2.75, "[mm]:ss", "3960:00"},
      {1e20, "General", "1E+20"},
      {1.5e-7, "General", "1.5E-07"},
      {-0.1, "General", "-0.1"},
      {0.30000000000000004, "General", "0.3"},
      // Values no format can spell, as a damaged file may hold them, and the extremes.
      {std::numeric_limits<double>::quiet_NaN(), "0.00", "#NUM!"},
      {-std::numeric_limits<double>::infinity(), "#,##0;(#,##0)", "#NUM!"},
      {std::numeric_limits<double>::infinity(), "0.00E+00", "#NUM!"},
      {1e307, "0%%", "#NUM!"},
      {4.9406564584124654e-324, "0.00E+00", "4.94E-324"},
      {2.2250738585072014e-308, "0.0E+0", "2.2E-308"},
      {1.7976931348623157e308, "0.00E+00", "1.80E+308"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatCellNumber(c.value, c.code), c.shown) << c.code << " " << c.value;
  // With the third argument true, the same serial shows four years and a day later, 06/05/2014
  // instead of 05/05/2010.
  EXPECT_EQ(FormatCellNumber(40303, "dd/mm/yyyy", true), "06/05/2014");
  EXPECT_EQ(FormatCellNumber(0.256, BuiltinNumberFormat(10)), "25.60%");
  EXPECT_EQ(FormatCellNumber(40303, BuiltinNumberFormat(14)), "05/05/2010");
  // The fourth section applies to text, with @ standing for the text itself; at 832 a format with
  // no text section leaves the text unchanged.
  EXPECT_EQ(FormatCellText("abc", "0;0;0;\"<\"@\">\""), "<abc>");
  EXPECT_EQ(FormatCellText("abc", "0.00"), "abc");
  // With a comma as the decimal separator, the thousands separator becomes a dot, as the next line
  // shows.
  test::ScopedDecimalSeparator comma(',');
  EXPECT_EQ(FormatCellNumber(-1234.5, "#,##0.00"), "-1.234,50");
  EXPECT_EQ(FormatCellNumber(0.25, "General"), "0,25");
}

}  // namespace
}  // namespace pel
