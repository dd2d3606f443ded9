#pragma once
// Internal: the native functions of the drawing library, one group per source file, and
// the helpers they share. The table that registers them is in DrawingLib.cpp.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "objects/GSuper.h"
#include "scripting/engine/ScriptEngine.h"

namespace pel {
class TGCalc;
}  // namespace pel

namespace pel::drawlib {

using script::ScriptEngine;
using script::Value;
using Args = std::span<Value>;

// DrawingLib.cpp: creating, placing and reading objects; debugging; colours.
void Dibuja(ScriptEngine&, Args, Value&);
void AddPto(ScriptEngine&, Args, Value&);
void PonLinea(ScriptEngine&, Args, Value&);
void PasaPag(ScriptEngine&, Args, Value&);
void Debug(ScriptEngine&, Args, Value&);
void ColorRGB(ScriptEngine&, Args, Value&);
void SplineX(ScriptEngine&, Args, Value&);
void SplineY(ScriptEngine&, Args, Value&);
void RegresionX(ScriptEngine&, Args, Value&);
void RegresionY(ScriptEngine&, Args, Value&);
void ObjetoMaxX(ScriptEngine&, Args, Value&);
void ObjetoMinX(ScriptEngine&, Args, Value&);
void ObjetoMaxY(ScriptEngine&, Args, Value&);
void ObjetoMinY(ScriptEngine&, Args, Value&);
void GiraObjeto(ScriptEngine&, Args, Value&);
void MemoAlign(ScriptEngine&, Args, Value&);

// DrawingLibTables.cpp: cells and tables.
void PonCelda(ScriptEngine&, Args, Value&);
void ModCelda(ScriptEngine&, Args, Value&);
void GiraCelda(ScriptEngine&, Args, Value&);
void ModTabla(ScriptEngine&, Args, Value&);

// DrawingLibCharts.cpp: charts and their functions.
void AddPtoFun(ScriptEngine&, Args, Value&);
void PonFuncion(ScriptEngine&, Args, Value&);
void ModGrafica(ScriptEngine&, Args, Value&);
void ModColorGraf(ScriptEngine&, Args, Value&);
void ModEscala(ScriptEngine&, Args, Value&);
void ModGrafMarg(ScriptEngine&, Args, Value&);
void ModGrafMargX(ScriptEngine&, Args, Value&);
void ModGrafMargY(ScriptEngine&, Args, Value&);
void ModFuncion(ScriptEngine&, Args, Value&);

// DrawingLibStyles.cpp: pen, fill and font of any object.
void ModColor(ScriptEngine&, Args, Value&);
void ModColorRGB(ScriptEngine&, Args, Value&);
void ModInterior(ScriptEngine&, Args, Value&);
void ModGrosor(ScriptEngine&, Args, Value&);
void ModLetra(ScriptEngine&, Args, Value&);

// ---- Shared helpers.

// The calculator that handle `c` names in this run: null for 0; any other value that does
// not name the running calculator ends the run with a message naming `function`.
TGCalc* CalcOf(ScriptEngine& engine, const Value& c, std::string_view function);
// Object n of the calculator's Block; null for a null calculator or an index outside it.
TGObjeto* ObjectAt(TGCalc* calc, const Value& n);
// Member m of the MemberGroup of a composite; null when `object` is no composite or m is
// outside its members.
TGObjeto* MemberAt(TGObjeto* object, const Value& m);
// The calculator's name as UTF-8, for messages (empty without a calculator).
std::string NameOf(const TGCalc* calc);

// A colour, width or fill given as text: blanks around it are allowed, anything else that
// is not a 32-bit integer ends the run with the "no es un valor entero válido" message.
int32_t StrictInteger(const std::string& text);
// A whole value saturated to 32 bits (sizes, widths, alignments from script integers).
int32_t Int32(int64_t value);
// Red + 256 green + 65536 blue, as the platform's 32-bit integer arithmetic gives it (no
// clamping: out-of-range channels spill into the next).
int32_t RgbSum(int64_t red, int64_t green, int64_t blue);

// A font argument: "[N]" at its start (any case) is removed, the rest trimmed, and the font
// is bold; otherwise the name is used as given and the font is not bold.
struct FontArg {
  std::string name;
  bool bold = false;
};
FontArg ParseFontArg(const std::string& text);

// Counts an object a script is about to make (and `textBytes` of its texts) against what
// the run may hold and the objects the document's scripts may make; false when the object
// must not be made (the reader is told once).
bool TakeObject(ScriptEngine& engine, size_t textBytes);

// Shows a message of the library (UTF-8) through the shared message box, within the boxes
// the run may show.
void Show(ScriptEngine& engine, const std::string& utf8);

// Runs `change` on `object` with PropagateStyle off when it is a composite, so that only
// the composite's own style changes; restores the flag afterwards (also when it throws).
template <class F>
void OwnStyleOnly(TGObjeto& object, F change) {
  auto* composite = dynamic_cast<TGSuper*>(&object);
  if (!composite) {
    change(object);
    return;
  }
  const bool saved = composite->PropagateStyle;
  composite->PropagateStyle = false;
  try {
    change(object);
  } catch (...) {
    composite->PropagateStyle = saved;
    throw;
  }
  composite->PropagateStyle = saved;
}

}  // namespace pel::drawlib
