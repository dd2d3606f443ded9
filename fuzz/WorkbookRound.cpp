#include "WorkbookRound.h"

#include "scripting/Spreadsheet.h"

namespace pel::fuzz {

void ReadWorkbook(std::unique_ptr<Workbook> (*open)(std::string), std::string bytes) {
  try {
    std::unique_ptr<Workbook> book = open(std::move(bytes));
    for (int sheet = 1; sheet <= book->SheetCount() && sheet <= 4; ++sheet) {
      if (!book->ActivateSheetByIndex(sheet)) continue;
      book->ActivateSheetByName(book->SheetName(sheet));
      for (int row = 1; row <= 12; ++row)
        for (int column = 1; column <= 6; ++column) (void)book->CellText(row, column);
      (void)book->CellText(1048576, 16384);
    }
  } catch (const EWorkbookError&) {
  }
}

}  // namespace pel::fuzz
