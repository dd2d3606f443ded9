// The header tree: parsed, and written back when it parsed.
#include "FuzzSupport.h"
#include "format/XMLArbol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pel::fuzz::Init(false);
  pel::TXMLArbol tree;
  try {
    tree.ParseText(pel::fuzz::Bytes(data, size));
  } catch (const pel::EXmlError&) {
    return 0;
  }
  (void)tree.AsText();
  return 0;
}
