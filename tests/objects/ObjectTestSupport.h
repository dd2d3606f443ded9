#pragma once
// Helpers shared by the object tests: building record text and reading/writing runs of
// object records.
#include <initializer_list>
#include <string>
#include <string_view>

#include "document/ProgramContexts.h"
#include "format/VXStreams.h"
#include "objects/GObjeto.h"
#include "objects/ObjectFactory.h"
#include "objects/ObjectOwner.h"

namespace pel::test {

// A context of the test's own and an owner that lends it to loose objects (no document).
struct ServedObjects {
  explicit ServedObjects(ProgramContext services = CoreContext()) : context(std::move(services)) {}
  ServedObjects(const ServedObjects&) = delete;
  ServedObjects& operator=(const ServedObjects&) = delete;
  ProgramContext context;
  LooseObjects owner{context};
};

// The lines joined with CR LF, each one terminated.
inline std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string out;
  for (std::string_view l : lines) {
    out += l;
    out += "\r\n";
  }
  return out;
}

// Every object of a run of records, read until the factory returns none.
inline TGObjectList ReadAll(const std::string& bytes) {
  TStream s(bytes);
  TGObjectList list;
  while (auto object = ReadObject(s)) list.push_back(std::move(object));
  return list;
}

inline std::string WriteAll(TGObjectList& list) {
  TStream s;
  for (auto& object : list) object->SaveToStream(s);
  return s.Bytes();
}

inline std::string WriteOne(TGObjeto& object) {
  TStream s;
  object.SaveToStream(s);
  return s.Bytes();
}

}  // namespace pel::test
