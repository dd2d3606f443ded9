#pragma once
// The object factory: turns the object records of a sheet (or of a group) back into
// objects. One table holds every record tag in the order the reader tries them, with the
// record constructor of its class; the writers take their tag lines from the same table.
//
// Record frame: "[" TAG "]", the body, the trailer, and the closing line "[/" TAG "]".
// "[/OBJECTS]" ends a sheet list and "[/GRUPO]" a group's children.
#include <memory>
#include <span>
#include <string>

#include "objects/Context.h"
#include "objects/GObjeto.h"
#include "objects/ObjectTags.h"

namespace pel {

class TStream;

struct ObjectTagEntry {
  ObjectTag tag;
  // Tag name without brackets ("LINEA"); the tag line is "[LINEA]", the closing line "[/LINEA]".
  const char* name;
  // The class built for the tag.
  const char* className;
  // The record constructor (an empty object of the class, ready for CreateFromStream), or
  // null while the class is not available: such records are skipped like unknown ones.
  std::unique_ptr<TGObjeto> (*create)();
  // False for "[NEWPAG]": a single line, no body and no closing line.
  bool hasBody;
};

// The tag table, in the order tags are tried (20 entries), with the classes of the objects
// folder. Classes of folders above register through the context (ObjectClasses).
std::span<const ObjectTagEntry> ObjectTagTable();

// Reads lines until a known tag line, builds its object and reads its record. Returns
// null at "[/OBJECTS]", "[/GRUPO]" or the end of the stream. A record whose reader fails
// is dropped with the message "Objeto tipo T descartado por error en el fichero." and
// reading goes on with the next record. Leaves the position after the record returned,
// or after the stop line. The object is built from the classes of `owner`'s context (the
// objects folder's own without an owner) and belongs to `owner` before its record is
// read, so that the children of a group are built from the same classes. When it returns
// null, `endLine` (if given) holds the stop line, or is empty at the end of the stream:
// a document that ends before its closing line is missing content.
std::unique_ptr<TGObjeto> ReadObject(TStream& s, ObjectOwner* owner = nullptr, std::string* endLine = nullptr);

// Reads a run of object records (a group's children) into `out` until ReadObject returns
// null, then moves the stream back to where that last call began, so that the caller reads
// its own trailer and closing line itself. Throws EVXException when runs nest deeper than
// kMaxObjectNesting (a damaged or hostile file); the outermost record is then dropped.
void ReadObjectRun(TStream& s, TGObjectList& out, ObjectOwner* owner = nullptr);
constexpr int kMaxObjectNesting = 200;

// A deep copy made by writing the record and reading it back with the classes of the
// object's owner; no owner. Null when the object's class is never stored (its record is
// not read back).
std::unique_ptr<TGObjeto> CloneObject(TGObjeto& object);

// The page-break marker between sheets: a tag line with no body. Not drawable; the
// document turns it into a new sheet and destroys it. It keeps every base behaviour, so
// if it were ever written it would give an "[UNKNOW]" record, which the reader skips.
class TGNewPag : public TGObjeto {
 public:
  ObjectTag Tag() const override { return ObjectTag::NewPag; }
  const char* ClassName() const override { return "TGNewPag"; }
};

}  // namespace pel
