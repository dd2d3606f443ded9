#pragma once
#include <string>

namespace pel::fuzz {

// Reads `bytes` as a document (unwrapping a compressed body first when `compressed`),
// draws every sheet on a recording canvas and writes the document back.
void LoadDrawSave(std::string bytes, bool compressed);

}  // namespace pel::fuzz
