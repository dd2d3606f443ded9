#include "scripting/Spreadsheet.h"

namespace pel {

std::unique_ptr<Workbook> OpenXlsx(std::string) { throw EWorkbookError("not yet"); }

}  // namespace pel
