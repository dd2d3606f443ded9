// The OLE object record read through the object factory, then written back.
#include "FuzzSupport.h"
#include "format/VXStreams.h"
#include "objects/GObjeto.h"
#include "objects/ObjectFactory.h"
#include "support/Errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pel::fuzz::Init(false);
  pel::TStream s("[OLE]\r\n" + pel::fuzz::Bytes(data, size));
  try {
    std::unique_ptr<pel::TGObjeto> object = pel::ReadObject(s);
    if (object) {
      pel::TStream out;
      object->SaveToStream(out);
    }
  } catch (const pel::EVXException&) {
    // Only nesting too deep raises, and an OLE record does not nest.
  }
  return 0;
}
