// A document whose body is compressed: the container unwrapped, then read, drawn, written.
#include "DocumentRound.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pel::fuzz::Init(true);
  pel::fuzz::LoadDrawSave(pel::fuzz::Bytes(data, size), true);
  return 0;
}
