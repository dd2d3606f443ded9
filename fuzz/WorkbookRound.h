#pragma once
#include <memory>
#include <string>

namespace pel {
class Workbook;
}

namespace pel::fuzz {

// Opens the bytes with `open` and reads every sheet's top-left cells by index and by
// name, as a script walks a workbook.
void ReadWorkbook(std::unique_ptr<Workbook> (*open)(std::string), std::string bytes);

}  // namespace pel::fuzz
