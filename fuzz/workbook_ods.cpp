// The .ods workbook reader on a byte buffer.
#include "FuzzSupport.h"
#include "WorkbookRound.h"
#include "scripting/Spreadsheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pel::fuzz::Init(false);
  pel::fuzz::ReadWorkbook(&pel::OpenOds, pel::fuzz::Bytes(data, size));
  return 0;
}
