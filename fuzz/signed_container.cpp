// The signed-container unwrap step: a PKCS#7 message verified and its content taken out
// (and decompressed) before parsing.
#include "FuzzSupport.h"
#include "format/VXStreams.h"
#include "signing/SignedContainer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pel::fuzz::Init(false);
  pel::TStream s(pel::fuzz::Bytes(data, size));
  pel::SignedLayer layer;
  pel::UnwrapSignedContainer(s, layer);
  return 0;
}
