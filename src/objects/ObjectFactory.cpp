#include "objects/ObjectFactory.h"

#include <exception>

#include "document/VXStreams.h"
#include "objects/GBitMap.h"
#include "objects/GCurves.h"
#include "objects/GGrupo.h"
#include "objects/GMemo.h"
#include "objects/GPrimitives.h"
#include "objects/GTexto.h"
#include "support/Encoding.h"
#include "support/Errors.h"
#include "support/Messages.h"

namespace pel {

namespace {

template <typename T>
std::unique_ptr<TGObjeto> Build() {
  return std::make_unique<T>();
}

// The one table of record tags, in the order the reader tries them. A class that is not
// available yet has a null constructor and its records are skipped like unknown ones;
// adding a class is filling in its constructor here.
constexpr ObjectTagEntry kObjectTags[] = {
    {ObjectTag::NewPag, "NEWPAG", "TGNewPag", &Build<TGNewPag>, false},
    {ObjectTag::Punto, "PUNTO", "TGPunto", &Build<TGPunto>, true},
    {ObjectTag::Linea, "LINEA", "TGLinea", &Build<TGLinea>, true},
    {ObjectTag::Polilinea, "POLILINEA", "TGPolilinea", &Build<TGPolilinea>, true},
    {ObjectTag::Poligono, "POLIGONO", "TGPoligono", &Build<TGPoligono>, true},
    {ObjectTag::Rectangulo, "RECTANGULO", "TGRectangulo", &Build<TGRectangulo>, true},
    {ObjectTag::Texto, "TEXTO", "TGTexto", &Build<TGTexto>, true},
    {ObjectTag::Memo, "MEMO", "TGMemo", &Build<TGMemo>, true},
    {ObjectTag::Parabola, "PARABOLA", "TGParabola", &Build<TGParabola>, true},
    {ObjectTag::Grupo, "GRUPO", "TGGrupo", &Build<TGGrupo>, true},
    {ObjectTag::Ole, "OLE", "TGOle", nullptr, true},
    {ObjectTag::BitMap, "BITMAP", "TGBitMap", &Build<TGBitMap>, true},
    {ObjectTag::Spline, "SPLINE", "TGSpline", &Build<TGSpline>, true},
    {ObjectTag::Circulo, "CIRCULO", "TGCirculo", &Build<TGCirculo>, true},
    {ObjectTag::Calc, "CALC", "TGCalc", nullptr, true},
    {ObjectTag::Recta, "RECTA", "TGRecta", &Build<TGRecta>, true},
    {ObjectTag::Tabla, "TABLA", "TGTabla", nullptr, true},
    {ObjectTag::Celda, "CELDA", "TGCelda", nullptr, true},
    {ObjectTag::Grafica, "GRAFICA", "TGGrafica", nullptr, true},
    {ObjectTag::Funcion, "FUNCION", "TGFuncion", nullptr, true},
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

// Depth of the runs being read, so that runs nested within runs cannot exhaust the stack.
int gRunDepth = 0;

// Raised past the nesting limit; it crosses the inner factory calls so that one message
// reports the outermost record instead of one per level.
class NestingTooDeep : public EVXException {
 public:
  NestingTooDeep() : EVXException("Anidamiento de objetos excesivo") {}
};

}  // namespace

std::span<const ObjectTagEntry> ObjectTagTable() { return {kObjectTags, kTagCount}; }

const char* ObjectTagName(ObjectTag tag) {
  const auto i = static_cast<size_t>(tag);
  return i < kTagCount ? kObjectTags[i].name : "UNKNOW";
}

std::string ObjectTagLine(ObjectTag tag) {
  std::string line = "[";
  line += ObjectTagName(tag);
  line += ']';
  return line;
}

std::unique_ptr<TGObjeto> ReadObject(TStream& s) {
  for (;;) {
    const std::string line = ReadLine(s);
    if ((line.empty() || line[0] != '[') && !AtEndOfStream(s)) continue;
    if (line == "[/OBJECTS]" || line == "[/GRUPO]" || AtEndOfStream(s)) return nullptr;

    const ObjectTagEntry* entry = nullptr;
    for (const ObjectTagEntry& e : kObjectTags) {
      if (IsTagLine(line, e.name)) {
        entry = &e;
        break;
      }
    }
    if (entry && entry->create) {
      try {
        std::unique_ptr<TGObjeto> object = entry->create();
        if (entry->hasBody) object->CreateFromStream(s);
        return object;
      } catch (const NestingTooDeep&) {
        if (gRunDepth > 0) throw;
        ShowMessage("Objeto tipo " + NoTr(Cp1252ToUtf8(line)) + " descartado por error en el fichero.");
      } catch (...) {
        ShowMessage("Objeto tipo " + NoTr(Cp1252ToUtf8(line)) + " descartado por error en el fichero.");
      }
      // The rest of the abandoned record is skipped by the next turn: its lines are no
      // known tag lines.
      continue;
    }
    if (AtEndOfStream(s)) return nullptr;
  }
}

void ReadObjectRun(TStream& s, TGObjectList& out) {
  if (gRunDepth >= kMaxObjectNesting) throw NestingTooDeep();
  struct DepthGuard {
    DepthGuard() { ++gRunDepth; }
    ~DepthGuard() { --gRunDepth; }
  } guard;
  for (;;) {
    const int64_t start = s.Position();
    std::unique_ptr<TGObjeto> object = ReadObject(s);
    if (!object) {
      s.SetPosition(start);
      return;
    }
    out.push_back(std::move(object));
  }
}

}  // namespace pel
