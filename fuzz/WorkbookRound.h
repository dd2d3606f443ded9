#pragma once
#include <memory>
#include <string>
#include <string_view>

namespace pel {
class Workbook;
}

namespace pel::fuzz {

// Opens the bytes with `open` and reads every sheet's top-left cells by index and by
// name, as a script walks a workbook.
//
// Bytes that begin "--- " are not a package but the parts to pack into one, so that the
// XML readers behind the zip layer get fuzzed: mutated zip bytes almost never survive the
// package's checksums. Each part is a line "--- <name>" followed by its bytes, up to the
// next line that begins "--- ". The parts are stored uncompressed in a zip made here.
void ReadWorkbook(std::unique_ptr<Workbook> (*open)(std::string), std::string bytes);

// The zip package of the parts framed as above; empty when no package could be made.
std::string PackParts(std::string_view framed);

}  // namespace pel::fuzz
