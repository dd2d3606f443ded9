#pragma once
// The record tags of the object classes, in the order the object factory tries them. The
// strings and the classes behind them are in the factory's one table (ObjectFactory.h).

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

}  // namespace pel
