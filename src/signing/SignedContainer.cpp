#include "signing/SignedContainer.h"

#include "format/VXStreams.h"

namespace pel {

bool UnwrapSignedContainer(TStream& s, SignedLayer& layer) {
  // Verification arrives with the certificate support; until then no data is a signed
  // container and everything is parsed as it stands.
  (void)s;
  (void)layer;
  return false;
}

}  // namespace pel
