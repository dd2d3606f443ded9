#include "scripting/Spreadsheet.h"

namespace pel {

std::unique_ptr<Workbook> OpenOds(std::string) { throw EWorkbookError("not yet"); }

}  // namespace pel
