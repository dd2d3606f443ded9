#pragma once
// The record tags of the object classes, in the order the object factory tries them, with
// their names. The classes behind them are in the factory's table (ObjectFactory.h); the
// base class writes its tag lines from here without knowing the factory.
#include <cstddef>
#include <iterator>
#include <string>

namespace pel {

// Every record tag, in table order. Unknown stands for classes that are never stored.
enum class ObjectTag : int {
  NewPag,
  Punto,
  Linea,
  Polilinea,
  Poligono,
  Rectangulo,
  Texto,
  Memo,
  Parabola,
  Grupo,
  Ole,
  BitMap,
  Spline,
  Circulo,
  Calc,
  Recta,
  Tabla,
  Celda,
  Grafica,
  Funcion,
  Unknown
};

// Tag names without brackets, indexed by ObjectTag.
inline constexpr const char* kObjectTagNames[] = {
    "NEWPAG", "PUNTO",  "LINEA",   "POLILINEA", "POLIGONO", "RECTANGULO", "TEXTO",
    "MEMO",   "PARABOLA", "GRUPO", "OLE",       "BITMAP",   "SPLINE",     "CIRCULO",
    "CALC",   "RECTA",  "TABLA",   "CELDA",     "GRAFICA",  "FUNCION"};
static_assert(std::size(kObjectTagNames) == static_cast<size_t>(ObjectTag::Unknown),
              "every ObjectTag has exactly one name");

// The tag name of a tag ("LINEA"); "UNKNOW" for ObjectTag::Unknown.
constexpr const char* ObjectTagName(ObjectTag tag) {
  const auto i = static_cast<size_t>(tag);
  return i < std::size(kObjectTagNames) ? kObjectTagNames[i] : "UNKNOW";
}

// The tag line ("[LINEA]").
inline std::string ObjectTagLine(ObjectTag tag) {
  std::string line = "[";
  line += ObjectTagName(tag);
  line += ']';
  return line;
}

}  // namespace pel
