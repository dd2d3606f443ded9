// The drawing library's table, its shared helpers, and the functions that create, place
// and read objects.
#include "scripting/DrawingLib.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "objects/GBitMap.h"
#include "objects/GCurves.h"
#include "objects/GGrafica.h"
#include "objects/GGrupo.h"
#include "objects/GMemo.h"
#include "objects/GObjeto.h"
#include "objects/GPrimitives.h"
#include "objects/GTabla.h"
#include "objects/GTexto.h"
#include "objects/ObjectFactory.h"
#include "objects/ReadLimits.h"
#include "scripting/Calculator.h"
#include "scripting/DrawingLibFunctions.h"
#include "scripting/VXLib.h"
#include "support/Encoding.h"
#include "support/Errors.h"
#include "support/Messages.h"
#include "support/NumberReading.h"
#include "support/Numbers.h"

namespace pel::drawlib {

// ---- Shared helpers ---------------------------------------------------------------------

TGCalc* CalcOf(ScriptEngine& engine, const Value& c, std::string_view function) {
  if (c.i == 0) return nullptr;
  if (TGCalc* calc = RunningCalculator(engine, c.i)) return calc;
  // A made-up or kept handle must never reach another calculator or a finished run.
  throw script::ScriptError(Doc("\"" + std::string(function) + "\": " + std::to_string(c.i) +
                                " no es la calculadora en ejecución (el primer parámetro debe ser CALC)"));
}

TGObjeto* ObjectAt(TGCalc* calc, const Value& n) {
  if (!calc || n.i < 0 || n.i >= calc->Block->ChildCount()) return nullptr;
  return calc->Block->Child(static_cast<int>(n.i));
}

TGObjeto* MemberAt(TGObjeto* object, const Value& m) {
  auto* composite = dynamic_cast<TGSuper*>(object);
  if (!composite || m.i < 0 || m.i >= composite->MemberGroup->ChildCount()) return nullptr;
  return composite->MemberGroup->Child(static_cast<int>(m.i));
}

std::string NameOf(const TGCalc* calc) { return calc ? Cp1252ToUtf8(calc->CalcName) : std::string(); }

int32_t StrictInteger(const std::string& text) {
  const std::optional<int64_t> v = ParseStrictInteger(TrimBlanks(text));
  if (!v || *v < INT32_MIN || *v > INT32_MAX) throw script::ScriptError(Doc(NotAnIntegerMessage(text)));
  return static_cast<int32_t>(*v);
}

int32_t Int32(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

int32_t RgbSum(int64_t red, int64_t green, int64_t blue) {
  const uint64_t sum = static_cast<uint64_t>(red) + 256u * static_cast<uint64_t>(green) +
                       65536u * static_cast<uint64_t>(blue);
  return static_cast<int32_t>(static_cast<uint32_t>(sum));
}

FontArg ParseFontArg(const std::string& text) {
  if (text.size() >= 3 && UpperAscii(text.substr(0, 3)) == "[N]")
    return {std::string(TrimBlanks(std::string_view(text).substr(3))), true};
  return {text, false};
}

bool TakeObject(ScriptEngine& engine, size_t textBytes) {
  // What the script made counts against what its run may hold.
  engine.ChargeHostMemory(sizeof(TGObjeto) + textBytes);
  const ScriptSettings* settings = RunSettings(engine);
  DocumentRun* run = settings ? settings->run : nullptr;
  if (!run || run->budget.TakeScriptObject(kMaxDocumentObjects)) return true;
  if (run->budget.TakeNotice(RunBudget::Bound::Objects))
    Show(engine, "Los cálculos del documento crean más de " + std::to_string(kMaxDocumentObjects) +
                     " objetos: los demás no se dibujan.");
  return false;
}

void Show(ScriptEngine& engine, const std::string& utf8) {
  if (const ScriptSettings* settings = RunSettings(engine)) settings->Inform(utf8);
  else ShowMessage(utf8);
}

namespace {

// ---- Dibuja -----------------------------------------------------------------------------

// "the integer value" of Dibuja's text and number arguments: these never end the run, so
// they are read leniently (either decimal separator, rounded), 0 when they hold no number.
int32_t LenientInteger(const std::string& text) {
  return RoundHalfEven32(ReadNumber(TrimBlanks(text)).value_or(0));
}

struct DibujaArgs {
  const TGPointList& points;
  const std::string& text;
  const std::string& number;
  // The files the document reaches (pictures); null outside a document.
  const ConfinedFiles* files;
};

using Builder = std::unique_ptr<TGObjeto> (*)(const DibujaArgs&);

std::unique_ptr<TGObjeto> Texto(const DibujaArgs& a) {
  auto t = std::make_unique<TGTexto>(LenientInteger(a.number), 0, 0, a.text);
  t->SetFontName("Arial");
  return t;
}

std::unique_ptr<TGObjeto> Parrafo(const DibujaArgs& a) {
  auto m = std::make_unique<TGMemo>();
  m->SetAlignment(LenientInteger(a.number));
  m->SetFontName("Arial");
  m->AutoSize = kAutoSizeShrink;
  // Every part counts, the last one too: "a<SALTO>" is "a" and an empty paragraph.
  const std::string_view marker = "<SALTO>";
  size_t start = 0;
  for (size_t at = a.text.find(marker); at != std::string::npos; at = a.text.find(marker, start)) {
    m->Paragraphs.push_back(a.text.substr(start, at - start));
    start = at + marker.size();
  }
  m->Paragraphs.push_back(a.text.substr(start));
  return m;
}

std::unique_ptr<TGObjeto> Imagen(const DibujaArgs& a) {
  auto b = std::make_unique<TGBitMap>();
  b->FileName = a.text;
  // Looked for where the document's names may reach; a picture that is not found leaves
  // the placeholder (on screen) rather than ending the report.
  b->FindLinkedFile(a.files);
  return b;
}

std::unique_ptr<TGObjeto> Spline(const DibujaArgs& a) {
  auto s = std::make_unique<TGSpline>();
  s->SplineType = LenientInteger(a.text);
  return s;
}

std::unique_ptr<TGObjeto> Circulo(const DibujaArgs& a) {
  if (a.points.size() < 2)
    throw script::ScriptError(Doc("\"Dibuja\": un CIRCULO necesita dos puntos, las esquinas opuestas "
                                  "del rectángulo que lo contiene, y se han dado ") +
                              std::to_string(a.points.size()));
  const TGPoint p = a.points[0], q = a.points[1];
  return std::make_unique<TGCirculo>(p.X, p.Y, q.X, q.Y);
}

std::unique_ptr<TGObjeto> Grafica(const DibujaArgs& a) {
  auto g = std::make_unique<TGGrafica>(0, 0, 1, 1);
  g->SetTitle(a.text);
  return g;
}

std::unique_ptr<TGObjeto> Tabla(const DibujaArgs& a) {
  auto t = std::make_unique<TGTabla>(0, 0, 1, 1);
  t->SetRows(LenientInteger(a.text));
  t->SetColumns(LenientInteger(a.number));
  return t;
}

template <class T>
std::unique_ptr<TGObjeto> Plain(const DibujaArgs&) {
  return std::make_unique<T>();
}

// The kinds Dibuja knows (compared upper-cased) and what each builds.
struct DibujaKind {
  const char* name;
  Builder build;
};
const DibujaKind kDibujaKinds[] = {
    {"LINEA", Plain<TGLinea>},
    {"POLILINEA", Plain<TGPolilinea>},
    {"POLIGONO", Plain<TGPoligono>},
    {"RECTANGULO", Plain<TGRectangulo>},
    {"RECTA", Plain<TGRecta>},
    {"TEXTO", Texto},
    {"PARRAFO", Parrafo},
    {"IMAGEN", Imagen},
    {"PARABOLA", Plain<TGParabola>},
    {"SPLINE", Spline},
    {"CIRCULO", Circulo},
    {"GRAFICA", Grafica},
    {"TABLA", Tabla},
};

}  // namespace

void Dibuja(ScriptEngine& e, Args a, Value& r) {
  TGCalc* calc = CalcOf(e, a[0], "Dibuja");
  r = Value::Integer(0);
  const std::string& kind = a[1].s;
  const std::string upper = UpperAscii(kind);
  const DibujaKind* found = nullptr;
  for (const DibujaKind& k : kDibujaKinds)
    if (upper == k.name) found = &k;
  if (!found) {
    const std::string written = NoTr(Cp1252ToUtf8(kind));
    if (calc)
      Show(e, "Error en calculadora " + NoTr(NameOf(calc)) + ", llama a\rDibuja() con el segundo parametro "
           "(tipo de objeto)\rerroneo: " + written);
    else
      Show(e, "Error en codígo, se llama a Dibuja() \rcon el segundo parametro (tipo de objeto)\rerroneo: " +
           written);
    return;
  }
  if (calc && !TakeObject(e, a[3].s.size())) return;
  const ScriptSettings* settings = RunSettings(e);
  DocumentRun* run = settings ? settings->run : nullptr;
  TGPointList points;
  ParsePoints(a[2].s, points);
  std::unique_ptr<TGObjeto> object = found->build({points, a[3].s, a[4].s, run ? &run->files : nullptr});
  if (found->build != Circulo) object->Points = points;
  // Without a calculator the object belongs to nothing and goes (nothing reaches the
  // document).
  if (!calc) return;
  e.ChargeHostMemory(object->Points.size() * sizeof(TGPoint));
  TGObjeto* added = calc->Block->AddChild(std::move(object));
  added->SetOwner(calc->Owner);
  added->SetDirty(true);
  r = Value::Integer(calc->Block->ChildCount() - 1);
}

// ---- Points, paragraphs, hand-over ------------------------------------------------------

void AddPto(ScriptEngine& e, Args a, Value&) {
  if (TGObjeto* o = ObjectAt(CalcOf(e, a[0], "AddPto"), a[1])) {
    e.ChargeHostMemory(sizeof(TGPoint));
    o->Points.push_back({a[2].f, a[3].f});
  }
}

void PonLinea(ScriptEngine& e, Args a, Value&) {
  TGCalc* calc = CalcOf(e, a[0], "PonLinea");
  if (!calc) return;
  auto* memo = dynamic_cast<TGMemo*>(ObjectAt(calc, a[1]));
  if (!memo) {
    Show(e, "Intentas añadir una linea de texto\ra un objeto que no es un parrafo.\rRevisa las instrucciones "
         "\"PonLinea\"\rdentro de la calculadora \"" + NoTr(NameOf(calc)) + "\".");
    return;
  }
  e.ChargeHostMemory(a[2].s.size());
  memo->Paragraphs.push_back(a[2].s);
  memo->SetDirty(true);
}

void PasaPag(ScriptEngine& e, Args a, Value&) {
  TGCalc* calc = CalcOf(e, a[0], "PasaPag");
  if (!calc || calc->Block->ChildCount() == 0) return;
  const std::string& name = a[1].s;
  if (!name.empty()) {
    calc->Block->SetBlockName(calc->CalcName + "." + name);
    std::unique_ptr<TGObjeto> copy = CloneObject(*calc->Block);
    if (copy && calc->Owner)
      calc->Owner->PlaceBlock(std::unique_ptr<TGGrupo>(static_cast<TGGrupo*>(copy.release())), true);
  }
  // Passed on or discarded, the block starts empty again: indices restart at 0.
  calc->Block->ClearChildren();
}

void Debug(ScriptEngine& e, Args a, Value&) {
  TGCalc* calc = CalcOf(e, a[0], "Debug");
  const std::string text = "Linea de Debug de la calculadora \"" + NoTr(NameOf(calc)) + "\"\r\r" +
                           NoTr(Cp1252ToUtf8(a[1].s));
  // Cancel ends the run at its next call, as a stop from outside would. Past the boxes a
  // run may show, the question is not asked and the run goes on.
  const ScriptSettings* settings = RunSettings(e);
  if (settings && settings->run && !settings->run->budget.TakeMessageBox(text)) return;
  if (!Messages().AskOkCancel("Advertencia", text, true)) e.RequestStop();
}

void ColorRGB(ScriptEngine&, Args a, Value& r) {
  auto channel = [](const Value& v) { return std::clamp<int64_t>(v.i, 0, 255); };
  r = Value::String(std::to_string(channel(a[0]) + 256 * channel(a[1]) + 65536 * channel(a[2])));
}

// ---- Reading geometry -------------------------------------------------------------------

void SplineX(ScriptEngine& e, Args a, Value& r) {
  auto* s = dynamic_cast<TGSpline*>(ObjectAt(CalcOf(e, a[0], "SplineX"), a[1]));
  r = Value::Float(s ? s->ValueAtX(a[2].f) : 0.0);
}

void SplineY(ScriptEngine& e, Args a, Value& r) {
  auto* s = dynamic_cast<TGSpline*>(ObjectAt(CalcOf(e, a[0], "SplineY"), a[1]));
  r = Value::Float(s ? s->ValueAtY(a[2].f) : 0.0);
}

void RegresionX(ScriptEngine& e, Args a, Value& r) {
  auto* s = dynamic_cast<TGRecta*>(ObjectAt(CalcOf(e, a[0], "RegresionX"), a[1]));
  r = Value::Float(s ? s->ValueAtX(a[2].f) : 0.0);
}

void RegresionY(ScriptEngine& e, Args a, Value& r) {
  auto* s = dynamic_cast<TGRecta*>(ObjectAt(CalcOf(e, a[0], "RegresionY"), a[1]));
  r = Value::Float(s ? s->XAtValue(a[2].f) : 0.0);
}

namespace {
// The bound of object n, 0 for an index that names no object.
template <double (TGObjeto::*Bound)()>
void ObjectBound(ScriptEngine& e, Args a, Value& r, std::string_view function) {
  TGObjeto* o = ObjectAt(CalcOf(e, a[0], function), a[1]);
  r = Value::Float(o ? (o->*Bound)() : 0.0);
}
}  // namespace

void ObjetoMaxX(ScriptEngine& e, Args a, Value& r) { ObjectBound<&TGObjeto::MaxX>(e, a, r, "ObjetoMaxX"); }
void ObjetoMinX(ScriptEngine& e, Args a, Value& r) { ObjectBound<&TGObjeto::MinX>(e, a, r, "ObjetoMinX"); }
void ObjetoMaxY(ScriptEngine& e, Args a, Value& r) { ObjectBound<&TGObjeto::MaxY>(e, a, r, "ObjetoMaxY"); }
void ObjetoMinY(ScriptEngine& e, Args a, Value& r) { ObjectBound<&TGObjeto::MinY>(e, a, r, "ObjetoMinY"); }

void GiraObjeto(ScriptEngine& e, Args a, Value&) {
  if (TGObjeto* o = ObjectAt(CalcOf(e, a[0], "GiraObjeto"), a[1]))
    o->Transform(a[2].f, a[3].f, a[4].f * std::numbers::pi / 180, 1, 1);
}

void MemoAlign(ScriptEngine& e, Args a, Value&) {
  auto* memo = dynamic_cast<TGMemo*>(ObjectAt(CalcOf(e, a[0], "MemoAlign"), a[1]));
  if (!memo) return;
  memo->SetAlignment(Int32(a[2].i));
  int32_t vertical = Int32(a[3].i);
  if (vertical == 4) {
    // 4: the box height follows the text (laid out as on paper), placed at the top.
    memo->AutoSize = kAutoSizeGrow;
    memo->AutoSizeNow();
    vertical = 0;
  }
  memo->VAlign = vertical;
  memo->SetDirty(true);
}

namespace {

// Errors of the document layer raised while a function works on objects (a picture or
// printer that fails) end the run with their message instead of leaving the engine.
template <script::NativeFunction F>
void Guarded(ScriptEngine& e, Args a, Value& r) {
  try {
    F(e, a, r);
  } catch (const script::ScriptError&) {
    throw;
  } catch (const EVXException& ex) {
    throw script::ScriptError(Doc(ex.what()));
  }
}

// Registration order and kinds are part of the library's face. The first parameter of every
// function but ColorRGB is the calculator handle.
const script::FunctionReg kDrawing[] = {
    {"Dibuja", Guarded<Dibuja>, "I,S,S,S,S", "I"},
    {"AddPto", Guarded<AddPto>, "I,I,F,F", "V"},
    {"AddPtoFun", Guarded<AddPtoFun>, "I,I,I,F,F", "V"},
    {"PonLinea", Guarded<PonLinea>, "I,I,S", "V"},
    {"PonFuncion", Guarded<PonFuncion>, "I,I,S,S,S,S,S", "I"},
    {"PonCelda", Guarded<PonCelda>, "I,I,I,I,I,I,S,I,S,S", "I"},
    {"ModCelda", Guarded<ModCelda>, "I,I,I,S,I", "V"},
    {"GiraCelda", Guarded<GiraCelda>, "I,I,I", "V"},
    {"ModTabla", Guarded<ModTabla>, "I,I,I,S,I", "V"},
    {"PasaPag", Guarded<PasaPag>, "I,S", "V"},
    {"ModColor", Guarded<ModColor>, "I,I,I,I,I", "V"},
    {"ModColorRGB", Guarded<ModColorRGB>, "I,I,S", "V"},
    {"ModInterior", Guarded<ModInterior>, "I,I,I,I,I", "V"},
    {"ModGrosor", Guarded<ModGrosor>, "I,I,I", "V"},
    {"ModLetra", Guarded<ModLetra>, "I,I,S,I", "V"},
    {"ModGrafica", Guarded<ModGrafica>, "I,I,S,S,S,S,B,B,B,B", "V"},
    {"ModColorGraf", Guarded<ModColorGraf>, "I,I,S,S,S,S,S,S", "V"},
    {"ModEscala", Guarded<ModEscala>, "I,I,F,F", "V"},
    {"ModGrafMarg", Guarded<ModGrafMarg>, "I,I,I", "V"},
    {"ModGrafMargX", Guarded<ModGrafMargX>, "I,I,I", "V"},
    {"ModGrafMargY", Guarded<ModGrafMargY>, "I,I,I", "V"},
    {"ModFuncion", Guarded<ModFuncion>, "I,I,I,S,B,B,B,S,B", "V"},
    {"Debug", Guarded<Debug>, "I,S", "V"},
    {"ColorRGB", Guarded<ColorRGB>, "I,I,I", "S"},
    {"SplineX", Guarded<SplineX>, "I,I,F", "F"},
    {"SplineY", Guarded<SplineY>, "I,I,F", "F"},
    {"RegresionX", Guarded<RegresionX>, "I,I,F", "F"},
    {"RegresionY", Guarded<RegresionY>, "I,I,F", "F"},
    {"ObjetoMaxX", Guarded<ObjetoMaxX>, "I,I", "F"},
    {"ObjetoMinX", Guarded<ObjetoMinX>, "I,I", "F"},
    {"ObjetoMaxY", Guarded<ObjetoMaxY>, "I,I", "F"},
    {"ObjetoMinY", Guarded<ObjetoMinY>, "I,I", "F"},
    {"GiraObjeto", Guarded<GiraObjeto>, "I,I,F,F,F", "V"},
    {"MemoAlign", Guarded<MemoAlign>, "I,I,I,I", "V"},
};

}  // namespace
}  // namespace pel::drawlib

namespace pel {

const script::Library& DrawingLibrary() {
  static const script::Library lib("TdwsLaser", drawlib::kDrawing);
  return lib;
}

}  // namespace pel
