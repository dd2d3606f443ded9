// The drawing library's style changes: pen colour, fill, pen width and font. On a composite
// (a table, a chart) they change only the composite's own style, not its members'.
#include "objects/GObjeto.h"
#include "objects/GTexto.h"
#include "scripting/Calculator.h"
#include "scripting/DrawingLibFunctions.h"

namespace pel::drawlib {

// The handle goes through CalcOf and the index through ObjectAt, which gives null for a 0 handle
// or an index outside the Block, so nothing changes then. The colour is red + 256·green +
// 65536·blue: 0, 1, 0 gives 256.
void ModColor(ScriptEngine& e, Args a, Value&) {
  TGObjeto* o = ObjectAt(CalcOf(e, a[0], "ModColor"), a[1]);
  if (!o) return;
  const int32_t colour = RgbSum(a[2].i, a[3].i, a[4].i);
  OwnStyleOnly(*o, [&](TGObjeto& x) { x.SetColor(colour); });
}

// The colour comes as text; text that is not an integer ends the run inside StrictInteger before
// the object is touched.
void ModColorRGB(ScriptEngine& e, Args a, Value&) {
  TGObjeto* o = ObjectAt(CalcOf(e, a[0], "ModColorRGB"), a[1]);
  if (!o) return;
  const int32_t colour = StrictInteger(a[2].s);
  OwnStyleOnly(*o, [&](TGObjeto& x) { x.SetColor(colour); });
}

// Filling is switched on and its colour set in the same pass, so a composite's members keep their
// own fill.
void ModInterior(ScriptEngine& e, Args a, Value&) {
  TGObjeto* o = ObjectAt(CalcOf(e, a[0], "ModInterior"), a[1]);
  if (!o) return;
  const int32_t colour = RgbSum(a[2].i, a[3].i, a[4].i);
  OwnStyleOnly(*o, [&](TGObjeto& x) {
    x.SetFilled(true);
    x.SetFillColor(colour);
  });
}

// Width is saturated to 32 bits before it is applied.
void ModGrosor(ScriptEngine& e, Args a, Value&) {
  TGObjeto* o = ObjectAt(CalcOf(e, a[0], "ModGrosor"), a[1]);
  if (!o) return;
  const int32_t width = Int32(a[2].i);
  OwnStyleOnly(*o, [&](TGObjeto& x) { x.SetPenWidth(width); });
}

// Only text objects take a font; any other object, or a missing one, leaves the cast null and the
// call does nothing. "[N]Arial" sets bold Arial.
void ModLetra(ScriptEngine& e, Args a, Value&) {
  auto* text = dynamic_cast<TGTextoObj*>(ObjectAt(CalcOf(e, a[0], "ModLetra"), a[1]));
  if (!text) return;
  const FontArg font = ParseFontArg(a[2].s);
  const int32_t size = Int32(a[3].i);
  OwnStyleOnly(*text, [&](TGObjeto&) {
    text->SetFontName(font.name);
    text->SetBold(font.bold);
    text->SetFontSize(size);
  });
}

}  // namespace pel::drawlib
