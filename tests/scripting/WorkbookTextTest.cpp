// Cell texts as spreadsheet programs write them: typographic minus signs, hyphens and the
// narrow spaces between thousands reach scripts as the Windows-1252 text they stand for,
// so that numbers still read as numbers.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <string>

#include "scripting/ScriptRunner.h"
#include "scripting/ZipParts.h"
#include "support/ProgramFolder.h"

namespace pel {
namespace {

// What Gnumeric and Calc write for a cell showing a negative number with a true minus
// sign, one with a narrow no-break space between thousands, and a text with a
// non-breaking hyphen and a zero-width space.
std::string OdsWithTypographicCells() {
  const std::string content =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
      "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
      "<table:table table:name=\"Resultados\"><table:table-row>"
      "<table:table-cell office:value-type=\"float\" office:value=\"-3.1\"><text:p>\u22123.10</text:p></table:table-cell>"
      "<table:table-cell office:value-type=\"float\" office:value=\"1234.5\"><text:p>1\u202F234.5</text:p></table:table-cell>"
      "<table:table-cell office:value-type=\"string\"><text:p>HbA1c\u2011IFCC\u200B</text:p></table:table-cell>"
      "</table:table-row></table:table></office:spreadsheet></office:body></office:document-content>";
  return test::MakeZip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", content}});
}

// The same texts as strings of an Office Open XML workbook, shared and inline.
std::string XlsxWithTypographicCells() {
  const std::string sheet =
      "<worksheet><sheetData><row r=\"1\">"
      "<c r=\"A1\" t=\"s\"><v>0</v></c>"
      "<c r=\"B1\" t=\"inlineStr\"><is><t>1\u202F234.5</t></is></c>"
      "<c r=\"C1\" t=\"s\"><v>1</v></c>"
      "</row></sheetData></worksheet>";
  const std::string shared =
      "<sst><si><t>\u22123.10</t></si><si><t>HbA1c\u2011IFCC\u200B</t></si></sst>";
  return test::MakeZip({{"xl/workbook.xml", "<workbook><sheets><sheet name=\"Resultados\" r:id=\"rId1\" "
                                            "xmlns:r=\"r\"/></sheets></workbook>"},
                        {"xl/worksheets/sheet1.xml", sheet},
                        {"xl/sharedStrings.xml", shared}});
}

class scripting_WorkbookText : public ::testing::TestWithParam<std::string> {};

TEST_P(scripting_WorkbookText, TypographicCharactersReachScriptsAsTheirEquivalents) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string name = "cells." + GetParam();
  {
    std::ofstream out(folder.filePath(QString::fromStdString(name)).toStdString(), std::ios::binary);
    out << (GetParam() == "ods" ? OdsWithTypographicCells() : XlsxWithTypographicCells());
  }
  SetProgramFolder(folder.path().toStdString());
  const test::ScriptRun r = test::RunUtility(
      "HCalcLeer('" + name + "'); HCalcHoja('resultados');"
      "SendLn(HCalcCelda(1, 1)); SendLn(IntToStr(Round(StrToFloat(HCalcCelda(1, 1)) * 100)));"
      "SendLn(HCalcCelda(1, 2)); SendLn(HCalcCelda(1, 3) + '|');");
  SetProgramFolder("");
  ASSERT_TRUE(r.ok) << r.messages;
  EXPECT_EQ(r.output, "-3.10\r\n-310\r\n1\xA0" "234.5\r\nHbA1c-IFCC|\r\n");
}

INSTANTIATE_TEST_SUITE_P(Formats, scripting_WorkbookText, ::testing::Values("ods", "xlsx"));

}  // namespace
}  // namespace pel
