// A document as it arrives in a file: read, every sheet drawn, written back.
#include "DocumentRound.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pel::fuzz::Init(true);
  pel::fuzz::LoadDrawSave(pel::fuzz::Bytes(data, size), false);
  return 0;
}
