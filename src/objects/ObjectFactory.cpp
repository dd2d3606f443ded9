#include "objects/ObjectFactory.h"

#include <exception>

#include "format/VXStreams.h"
#include "objects/GBitMap.h"
#include "objects/GCurves.h"
#include "objects/GFuncion.h"
#include "objects/GGrafica.h"
#include "objects/GGrupo.h"
#include "objects/GMemo.h"
#include "objects/GOle.h"
#include "objects/GPrimitives.h"
#include "objects/GTabla.h"
#include "objects/GTexto.h"
#include "objects/ReadLimits.h"
#include "support/Encoding.h"
#include "support/Errors.h"
#include "support/Messages.h"

namespace pel {

namespace {

template <typename T>
std::unique_ptr<TGObjeto> Build() {
  return std::make_unique<T>();
}

// The one table of record tags, in the order the reader tries them. A class of this folder
// fills in its constructor here; a class of a folder above leaves it null and registers
// itself in the program's context (ObjectClasses::Register). Records of a tag without a
// class are skipped like unknown ones.
constexpr ObjectTagEntry Entry(ObjectTag tag, const char* className,
                               std::unique_ptr<TGObjeto> (*create)(), bool hasBody = true) {
  return {tag, ObjectTagName(tag), className, create, hasBody};
}

constexpr ObjectTagEntry kObjectTags[] = {
    Entry(ObjectTag::NewPag, "TGNewPag", &Build<TGNewPag>, false),
    Entry(ObjectTag::Punto, "TGPunto", &Build<TGPunto>),
    Entry(ObjectTag::Linea, "TGLinea", &Build<TGLinea>),
    Entry(ObjectTag::Polilinea, "TGPolilinea", &Build<TGPolilinea>),
    Entry(ObjectTag::Poligono, "TGPoligono", &Build<TGPoligono>),
    Entry(ObjectTag::Rectangulo, "TGRectangulo", &Build<TGRectangulo>),
    Entry(ObjectTag::Texto, "TGTexto", &Build<TGTexto>),
    Entry(ObjectTag::Memo, "TGMemo", &Build<TGMemo>),
    Entry(ObjectTag::Parabola, "TGParabola", &Build<TGParabola>),
    Entry(ObjectTag::Grupo, "TGGrupo", &Build<TGGrupo>),
    Entry(ObjectTag::Ole, "TGOle", &Build<TGOle>),
    Entry(ObjectTag::BitMap, "TGBitMap", &Build<TGBitMap>),
    Entry(ObjectTag::Spline, "TGSpline", &Build<TGSpline>),
    Entry(ObjectTag::Circulo, "TGCirculo", &Build<TGCirculo>),
    Entry(ObjectTag::Calc, "TGCalc", nullptr),
    Entry(ObjectTag::Recta, "TGRecta", &Build<TGRecta>),
    Entry(ObjectTag::Tabla, "TGTabla", &Build<TGTabla>),
    Entry(ObjectTag::Celda, "TGCelda", &Build<TGCelda>),
    Entry(ObjectTag::Grafica, "TGGrafica", &Build<TGGrafica>),
    Entry(ObjectTag::Funcion, "TGFuncion", &Build<TGFuncion>),
};

constexpr size_t kTagCount = sizeof kObjectTags / sizeof kObjectTags[0];
static_assert(kTagCount == static_cast<size_t>(ObjectTag::Unknown),
              "every ObjectTag has exactly one table entry");

constexpr bool TableInEnumOrder() {
  for (size_t i = 0; i < kTagCount; ++i)
    if (static_cast<size_t>(kObjectTags[i].tag) != i) return false;
  return true;
}
static_assert(TableInEnumOrder(), "the table is indexed by ObjectTag");

// Whether `line` is exactly "[" name "]".
bool IsTagLine(std::string_view line, std::string_view name) {
  return line.size() == name.size() + 2 && line.front() == '[' && line.back() == ']' &&
         line.compare(1, name.size(), name) == 0;
}

const ObjectClasses& BuiltInClasses() {
  static const ObjectClasses classes;
  return classes;
}

// Depth of the runs being read, so that runs nested within runs cannot exhaust the stack.
int gRunDepth = 0;

// Raised past the nesting limit; it crosses the inner factory calls so that one message
// reports the outermost record instead of one per level.
class NestingTooDeep : public EVXException {
 public:
  NestingTooDeep() : EVXException("Anidamiento de objetos excesivo") {}
};

// Skips the body of a record whose tag line was just read, up to its own closing line
// (records of the same tag may nest, groups in groups).
void SkipRecord(TStream& s, std::string_view name) {
  int depth = 1;
  while (depth > 0 && !AtEndOfStream(s)) {
    const std::string line = ReadLine(s);
    if (IsTagLine(line, name)) ++depth;
    else if (line.size() == name.size() + 3 && line.starts_with("[/") && line.back() == ']' &&
             line.compare(2, name.size(), name) == 0)
      --depth;
  }
}

}  // namespace

std::span<const ObjectTagEntry> ObjectTagTable() { return {kObjectTags, kTagCount}; }

std::unique_ptr<TGObjeto> ReadObject(TStream& s, ObjectOwner* owner, std::string* endLine) {
  const ObjectClasses& classes = owner ? owner->Context().classes : BuiltInClasses();
  for (;;) {
    const std::string line = ReadLine(s);
    if ((line.empty() || line[0] != '[') && !AtEndOfStream(s)) continue;
    if (line == "[/OBJECTS]" || line == "[/GRUPO]" || AtEndOfStream(s)) {
      if (endLine) *endLine = line == "[/OBJECTS]" || line == "[/GRUPO]" ? line : std::string();
      return nullptr;
    }

    const ObjectTagEntry* entry = nullptr;
    for (const ObjectTagEntry& e : kObjectTags) {
      if (IsTagLine(line, e.name)) {
        entry = &e;
        break;
      }
    }
    const ObjectClasses::Constructor create = entry ? classes.Find(entry->tag) : nullptr;
    if (create && entry->hasBody && !DocumentReadLimits::TakeObject()) {
      SkipRecord(s, entry->name);
      continue;
    }
    if (create) {
      try {
        std::unique_ptr<TGObjeto> object = create();
        object->SetOwner(owner);
        if (entry->hasBody) object->CreateFromStream(s);
        return object;
      } catch (const NestingTooDeep&) {
        if (gRunDepth > 0) throw;
        ShowMessage("Objeto tipo " + NoTr(Cp1252ToUtf8(line)) + " descartado por error en el fichero.");
        DocumentReadLimits::RecordDamaged();
      } catch (...) {
        ShowMessage("Objeto tipo " + NoTr(Cp1252ToUtf8(line)) + " descartado por error en el fichero.");
        DocumentReadLimits::RecordDamaged();
      }
      // The rest of the abandoned record is skipped by the next turn: its lines are no
      // known tag lines.
      continue;
    }
    if (AtEndOfStream(s)) {
      if (endLine) endLine->clear();
      return nullptr;
    }
  }
}

void ReadObjectRun(TStream& s, TGObjectList& out, ObjectOwner* owner) {
  if (gRunDepth >= kMaxObjectNesting) throw NestingTooDeep();
  struct DepthGuard {
    DepthGuard() { ++gRunDepth; }
    ~DepthGuard() { --gRunDepth; }
  } guard;
  for (;;) {
    const int64_t start = s.Position();
    std::unique_ptr<TGObjeto> object = ReadObject(s, owner);
    if (!object) {
      s.SetPosition(start);
      return;
    }
    out.push_back(std::move(object));
  }
}

std::unique_ptr<TGObjeto> CloneObject(TGObjeto& object) {
  TStream s;
  object.SaveToStream(s);
  s.SetPosition(0);
  std::unique_ptr<TGObjeto> copy = ReadObject(s, object.Owner);
  if (copy) copy->SetOwner(nullptr);
  return copy;
}

}  // namespace pel
