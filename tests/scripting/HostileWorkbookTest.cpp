// Workbooks built to hurt the reader: huge repeat counts, parts that inflate past the
// limit, entity declarations. Each must be refused or read within bounds, quickly.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "scripting/Spreadsheet.h"
#include "scripting/ZipParts.h"

namespace pel {
namespace {

using test::MakeZip;

// Opening of content.xml up to the spreadsheet element, declaring the three namespace prefixes the
// test tables use; kOdsTail closes the same elements in reverse order.
const char kOdsHead[] =
    "<?xml version=\"1.0\"?><office:document-content "
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>";
const char kOdsTail[] = "</office:spreadsheet></office:body></office:document-content>";

// Builds an ODS archive from table markup alone: the mimetype entry plus content.xml formed as
// kOdsHead + tables + kOdsTail, so each test writes only the tables it needs.
std::string Ods(const std::string& tables) {
  return MakeZip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                  {"content.xml", kOdsHead + tables + kOdsTail}});
}

TEST(scripting_HostileWorkbook, RepeatCountsStayRunsWithinTheSheetLimits) {
  // The row count is larger than a 64-bit unsigned value can hold and the column count is larger
  // than a 32-bit signed value, so naive parsing would overflow; the trailing "never" row sits
  // past any reachable row.
  const std::string ods = Ods(
      "<table:table table:name=\"H\"><table:table-row table:number-rows-repeated=\"99999999999999999999\">"
      "<table:table-cell table:number-columns-repeated=\"4000000000\"><text:p>x</text:p></table:table-cell>"
      "</table:table-row><table:table-row><table:table-cell><text:p>never</text:p></table:table-cell>"
      "</table:table-row></table:table>");
  std::unique_ptr<Workbook> book = OpenWorkbookBytes(ods);
  EXPECT_EQ(book->CellText(1, 1), "x");
  // The run is clamped, not dropped: the far corner of the sheet still holds the repeated cell's
  // text.
  EXPECT_EQ(book->CellText(kMaxSheetRows, kMaxSheetColumns), "x");
  // Row kMaxSheetRows + 1 is beyond the limit, so the second row's text never lands anywhere
  // readable.
  EXPECT_EQ(book->CellText(kMaxSheetRows + 1, 1), "");
}

TEST(scripting_HostileWorkbook, RunsOfSpacesCannotOutgrowThePart) {
  std::string rows;
  // 2000 cells each ask for 2,000,000,000 spaces, about 4×10^12 characters in all, while the
  // markup itself stays small; the reader must throw instead of expanding them.
  for (int i = 0; i < 2000; ++i)
    rows += "<table:table-row><table:table-cell><text:p><text:s text:c=\"2000000000\"/></text:p>"
            "</table:table-cell></table:table-row>";
  EXPECT_THROW(OpenWorkbookBytes(Ods("<table:table table:name=\"H\">" + rows + "</table:table>")), EWorkbookError);
}

TEST(scripting_HostileWorkbook, CommentsAndNestedTablesAreNotTheCellsText) {
  const std::string ods = Ods(
      "<table:table table:name=\"H\"><table:table-row><table:table-cell>"
      "<office:annotation><text:p>nota</text:p></office:annotation><text:p>a<text:s text:c=\"2\"/>b</text:p>"
      "<text:p>c<text:tab/>d</text:p></table:table-cell></table:table-row></table:table>");
  // The annotation's text is left out, text:s with c=2 gives two spaces, text:tab gives a tab, and
  // the two paragraphs are joined by a newline.
  EXPECT_EQ(OpenWorkbookBytes(ods)->CellText(1, 1), "a  b\nc\td");
}

TEST(scripting_HostileWorkbook, PartsInflatingPastTheLimitAreRefused) {
  const std::string big(kMaxPartBytes + 1, ' ');
  const std::string ods = MakeZip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", big}});
  // Confirms the archive stays under 1 MiB, so the refusal below comes from the part's inflated
  // size rather than the size of the input.
  ASSERT_LT(ods.size(), size_t{1} << 20);
  EXPECT_THROW(OpenWorkbookBytes(ods), EWorkbookError);
}

TEST(scripting_HostileWorkbook, DocumentTypeDeclarationsAreRefused) {
  // The document type declaration defines an external entity that the cell then references; the
  // whole workbook must be refused rather than the entity resolved.
  const std::string content =
      "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
      "<office:document-content xmlns:office=\"o\" xmlns:table=\"t\" xmlns:text=\"x\"><office:body>"
      "<office:spreadsheet><table:table table:name=\"H\"><table:table-row><table:table-cell><text:p>&e;</text:p>"
      "</table:table-cell></table:table-row></table:table></office:spreadsheet></office:body></office:document-content>";
  EXPECT_THROW(OpenWorkbookBytes(MakeZip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                                          {"content.xml", content}})),
               EWorkbookError);
}

TEST(scripting_HostileWorkbook, XlsxCellsOutsideTheSheetAreIgnored) {
  // A1 is the only ordinary cell: B1 points at shared string 7 with no shared-string table, C1
  // names style 99 that no styles part defines, ZZZZ1 and A99999999 give far-off addresses, and
  // column 4, which no cell names, must read empty.
  const std::string sheet =
      "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></c>"
      "<c r=\"ZZZZ1\" t=\"inlineStr\"><is><t>far</t></is></c><c r=\"A99999999\"><v>1</v></c>"
      "<c r=\"B1\" t=\"s\"><v>7</v></c><c r=\"C1\" s=\"99\"><v>2.5</v></c></row></sheetData></worksheet>";
  const std::string xlsx = MakeZip({{"xl/workbook.xml", "<workbook><sheets><sheet name=\"S\" r:id=\"rId1\" "
                                                        "xmlns:r=\"r\"/></sheets></workbook>"},
                                    {"xl/worksheets/sheet1.xml", sheet}});
  std::unique_ptr<Workbook> book = OpenWorkbookBytes(xlsx);
  EXPECT_EQ(book->CellText(1, 1), "a");
  EXPECT_EQ(book->CellText(1, 2), "");     // no such shared string
  EXPECT_EQ(book->CellText(1, 3), "2.5");  // no such style: general
  EXPECT_EQ(book->CellText(1, 4), "");
}

TEST(scripting_HostileWorkbook, DamagedSheetsReadAsFailuresNotCrashes) {
  // The sheet element lacks an r:id and the worksheet XML stops after an open row element, so the
  // workbook opens but reading the sheet fails.
  const std::string xlsx = MakeZip({{"xl/workbook.xml", "<workbook><sheets><sheet name=\"S\"/></sheets></workbook>"},
                                    {"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row>"}});
  std::unique_ptr<Workbook> book = OpenWorkbookBytes(xlsx);
  EXPECT_THROW(book->CellText(1, 1), EWorkbookError);
  EXPECT_EQ(book->CellText(1, 1), "");  // reported once; afterwards the sheet reads empty
  // Eight header bytes followed by 600 zero bytes do not form a readable archive, so opening fails
  // with EWorkbookError.
  EXPECT_THROW(OpenWorkbookBytes(std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0')),
               EWorkbookError);
}

}  // namespace
}  // namespace pel
