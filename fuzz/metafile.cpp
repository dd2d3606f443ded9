// The metafile player: a Windows metafile or enhanced metafile played onto a small image.
#include "FuzzSupport.h"
#include "drawing/Metafile.h"
#include "support/Errors.h"

#include <QImage>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pel::fuzz::Init(true);
  try {
    const pel::TMetafile metafile(pel::fuzz::Bytes(data, size));
    (void)metafile.Render(64, 64);
  } catch (const pel::EVXException&) {
    // No metafile header: refused, as documented.
  }
  return 0;
}
