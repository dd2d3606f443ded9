#include "scripting/Spreadsheet.h"

namespace pel {

std::unique_ptr<Workbook> OpenXls(std::string) { throw EWorkbookError("not yet"); }

}  // namespace pel
