#pragma once
#include <string>
#include <vector>

namespace pel::fuzz {

// Reads `bytes` as a document (unwrapping a compressed body first when `compressed`),
// draws every sheet on a recording canvas and writes the document back. The certificates
// that signed what loaded go to `certificates` when it is given.
void LoadDrawSave(std::string bytes, bool compressed, std::vector<std::string>* certificates = nullptr);

}  // namespace pel::fuzz
