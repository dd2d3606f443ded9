#include "cli/ObjectJson.h"

#include <exception>
#include <string>
#include <vector>

#include "objects/GBitMap.h"
#include "objects/GCurves.h"
#include "objects/GEscala.h"
#include "objects/GFuncion.h"
#include "objects/GGrafica.h"
#include "objects/GGrupo.h"
#include "objects/GMemo.h"
#include "objects/GObjeto.h"
#include "objects/GOle.h"
#include "objects/GPrimitives.h"
#include "objects/GTabla.h"
#include "objects/GTexto.h"
#include "objects/ObjectFactory.h"
#include "scripting/Calculator.h"
#include "support/Encoding.h"
#include "support/JsonWriter.h"
#include "support/Numbers.h"

namespace pel {

namespace {

// One writer and the settings of the summary, handed to every class's fields.
struct Out {
  JsonWriter& w;
  bool points;

  void Put(bool v) { w.Bool(v); }
  void Put(int32_t v) { w.Integer(v); }
  void Put(int64_t v) { w.Integer(v); }
  void Put(double v) { w.Number(v); }
  // Document text (Windows-1252).
  void Put(const std::string& cp1252) { w.String(Cp1252ToUtf8(cp1252)); }
  void Put(const char*) = delete;  // would read as a bool: say which text it is

  template <typename T>
  void Field(const char* key, const T& v) {
    w.Key(key);
    Put(v);
  }
  void Latin1(const char* key, const char* text) {
    w.Key(key);
    w.String(text);
  }
  // A short list of numbers on one line.
  template <typename... T>
  void Numbers(const char* key, T... v) {
    w.Key(key);
    w.BeginArray(true);
    (w.Number(static_cast<double>(v)), ...);
    w.EndArray();
  }
  // A point list, or nothing in the summary without points.
  template <typename List>
  void PointList(const char* key, const List& list, double (*round)(double)) {
    if (!points) return;
    w.Key(key);
    w.BeginArray(true);
    for (const TGPoint& p : list) {
      w.BeginArray(true);
      w.Number(round(p.X));
      w.Number(round(p.Y));
      w.EndArray();
    }
    w.EndArray();
  }
};

double AsIs(double v) { return v; }

void LineFields(TGObjeto& object, Out& o) {
  if (auto* line = dynamic_cast<TGLinea*>(&object)) o.Field("line_style", line->LineStyle);
}

void SplineFields(TGObjeto& object, Out& o) {
  if (auto* spline = dynamic_cast<TGSpline*>(&object)) o.Field("spline_type", spline->SplineType);
}

// A picture's file name, whether it is linked, and its size in pixels (null: no picture).
void BitmapFields(TGObjeto& object, Out& o) {
  auto* bitmap = dynamic_cast<TGBitMap*>(&object);
  if (!bitmap) return;
  o.Field("file_name", bitmap->FileName);
  o.Field("linked", bitmap->Linked);
  if (bitmap->Picture.Empty()) {
    o.w.Key("picture");
    o.w.Null();
  } else {
    o.Numbers("picture", bitmap->Picture.Width(), bitmap->Picture.Height());
  }
}

// The container's state and the size of its serialised object in bytes.
void OleFields(TGObjeto& object, Out& o) {
  auto* ole = dynamic_cast<TGOle*>(&object);
  if (!ole) return;
  o.Latin1("state", OleStateName(ole->State()));
  o.Field("object_bytes", static_cast<int64_t>(ole->ContainerBytes().size()));
}

void ObjectFields(TGObjeto& object, Out& o);

// A group's name and its members, each in full (nested groups to any depth).
void GroupFields(TGObjeto& object, Out& o) {
  auto* group = dynamic_cast<TGGrupo*>(&object);
  if (!group) return;
  o.Field("name", group->Name);
  o.w.Key("children");
  o.w.BeginArray();
  for (const auto& child : group->Children)
    if (child) ObjectFields(*child, o);
  o.w.EndArray();
}

// What every text shows: its text (lines of a memo joined with CR LF), font (name, whole
// size, bold), angle in radians and alignment; a memo also its box settings.
void TextFields(TGObjeto& object, Out& o) {
  auto* text = dynamic_cast<TGTextoObj*>(&object);
  if (!text) return;
  o.Field("text", text->GetText());
  o.w.Key("font");
  o.w.BeginArray(true);
  o.Put(text->GetFontName());
  o.Put(text->GetFontSize());
  o.Put(text->Bold);
  o.w.EndArray();
  o.Field("angle", text->Angle);
  o.Field("alignment", text->Alignment);
  if (auto* memo = dynamic_cast<TGMemo*>(&object)) {
    o.Field("valign", memo->VAlign);
    o.Field("autosize", memo->AutoSize);
    o.Field("barcode", memo->Barcode);
  }
}

// A cell's place on the grid, its text and its derived geometry, brought up to date
// first (cm, as the document stores them; the memo box from its top-left corner, which
// for a vertical cell is the bottom-left corner of the cell's inner box).
// Derived lengths at the resolution of the file (0.0001 cm), so that values the document
// would store read as such and not with the noise of the arithmetic.
double Cm(double v) { return static_cast<double>(RoundHalfEven(v * 10000)) / 10000; }

// The cell's own keys, written into the object that is open.
void CellKeys(TGCelda& cell, Out& o) {
  cell.Recalculate();
  cell.Memo->Recalculate();
  o.Field("row", cell.Row);
  o.Field("col", cell.Col);
  o.Field("row_span", cell.RowSpan);
  o.Field("col_span", cell.ColSpan);
  o.Field("text", cell.GetText());
  o.Field("vertical", cell.Vertical);
  o.Field("framed", cell.Framed);
  o.Numbers("margins", cell.MarginX, cell.MarginY);
  o.PointList("outline", cell.Outline, &Cm);
  const TGPoint& box = cell.Memo->Points[0];
  o.Numbers("memo_box", Cm(box.X), Cm(box.Y), Cm(cell.Memo->BoxWidth), Cm(cell.Memo->BoxHeight));
}

void CellFields(TGObjeto& object, Out& o) {
  if (auto* cell = dynamic_cast<TGCelda*>(&object)) CellKeys(*cell, o);
}

// A table's grid and its cells in member order.
void TableFields(TGObjeto& object, Out& o) {
  auto* table = dynamic_cast<TGTabla*>(&object);
  if (!table) return;
  TextFields(object, o);
  o.Field("rows", table->Rows);
  o.Field("columns", table->Columns);
  o.Field("cell_margin", table->CellMargin);
  o.Field("x_length", Cm(table->XLength));
  o.Field("y_length", Cm(table->YLength));
  o.w.Key("cells");
  o.w.BeginArray();
  for (TGCelda* cell : table->Cells()) {
    o.w.BeginObject();
    CellKeys(*cell, o);
    o.w.EndObject();
  }
  o.w.EndArray();
}

// A chart's layout after its recalculation: the plot area [left, top, width, height], the
// data ranges the mapping uses, each axis's grading with the tick label texts it draws
// (overlaps removed), and each function's kind and data points.
void ChartFields(TGObjeto& object, Out& o) {
  auto* chart = dynamic_cast<TGGrafica*>(&object);
  if (!chart) return;
  TextFields(object, o);
  o.Field("title", chart->Title);
  const TPlotArea area = chart->PlotArea();
  o.Numbers("plot_area", Cm(area.Left), Cm(area.Top), Cm(area.Width()), Cm(area.Height()));
  o.Numbers("x_range", chart->XMin, chart->XMax);
  o.Numbers("y_range", chart->YMin, chart->YMax);
  if (TGEscala* scale = chart->Scale()) {
    scale->Build(nullptr);
    auto axis = [&](const char* key, int which, bool log) {
      const std::vector<std::string> labels = scale->Labels->Texts(which);
      o.w.Key(key);
      o.w.BeginObject();
      o.Field("log", log);
      o.Field("step", scale->Grading(which).Step);
      o.w.Key("labels");
      o.w.BeginArray(true);
      for (const std::string& t : labels) o.Put(t);
      o.w.EndArray();
      o.w.EndObject();
    };
    axis("x_axis", kAxisX, chart->XLog);
    axis("y_axis", kAxisY, chart->YLog);
  }
  o.w.Key("functions");
  o.w.BeginArray();
  for (TGFuncion* f : chart->Functions()) {
    o.w.BeginObject();
    o.Latin1("kind", f->GetKind().c_str());
    o.PointList("points", f->Data, &AsIs);
    o.w.EndObject();
  }
  o.w.EndArray();
}

// A calculator's name, script length and variables, with the values they hold now (the
// calculator does not run here: after the calculation pass they are its results).
void CalcFields(TGObjeto& object, Out& o) {
  auto* calc = dynamic_cast<TGCalc*>(&object);
  if (!calc) return;
  o.Field("name", calc->CalcName);
  o.Field("script_lines", static_cast<int32_t>(ScriptLines(calc->Script).size()));
  o.w.Key("vars");
  o.w.BeginArray();
  for (const auto& var : calc->Vars) {
    o.w.BeginObject();
    o.Field("name", var->VarName);
    o.Field("kind", var->Kind);
    o.Field("value", var->CurrentStoredText());
    o.Field("comment", var->Comment);
    o.w.EndObject();
  }
  o.w.EndArray();
}

// The fields a class adds to the common ones: one line per class.
struct ClassFields {
  ObjectTag tag;
  void (*add)(TGObjeto& object, Out& o);
};
const ClassFields kClassFields[] = {
    {ObjectTag::Linea, &LineFields},
    {ObjectTag::Texto, &TextFields},
    {ObjectTag::Memo, &TextFields},
    {ObjectTag::Spline, &SplineFields},
    {ObjectTag::Circulo, &SplineFields},
    {ObjectTag::Grupo, &GroupFields},
    {ObjectTag::BitMap, &BitmapFields},
    {ObjectTag::Ole, &OleFields},
    {ObjectTag::Tabla, &TableFields},
    {ObjectTag::Celda, &CellFields},
    {ObjectTag::Grafica, &ChartFields},
    {ObjectTag::Calc, &CalcFields},
};

void ObjectFields(TGObjeto& object, Out& o) {
  o.w.BeginObject();
  o.Latin1("tag", ObjectTagName(object.Tag()));
  o.Latin1("class", object.ClassName());
  o.Field("layer", object.Layer);
  o.Field("no_print", object.NoPrint);
  if (object.MarkCorners) o.Field("mark_corners", true);
  // Brought up to date first, as drawing does, so that its points, bounds and derived
  // fields all come from the same geometry: a composite places its corners again from its
  // side lengths (and a chart grows to hold its plot), a text computes its box corners. A
  // group does so for its members too, nested composites included.
  if (object.Dirty) {
    try {
      object.Recalculate();
    } catch (const std::exception&) {
      // Drawing passes over an object that fails here; the summary shows it as it was read.
    }
  }
  o.Numbers("bounds", object.MinX(), object.MinY(), object.MaxX(), object.MaxY());
  o.PointList("points", object.Points, &AsIs);
  o.Numbers("pen", object.Pen.Width, object.Pen.Color);
  o.Numbers("fill", object.Brush.Color, object.Brush.Style);
  if (object.HasExpressions()) {
    o.w.Key("expressions");
    o.w.BeginArray();
    for (const std::string* e : {&object.PointsExpr(), &object.WidthExpr(), &object.ColorExpr(), &object.FillExpr()})
      o.Put(*e);
    o.w.EndArray();
  }
  for (const ClassFields& c : kClassFields)
    if (c.tag == object.Tag()) c.add(object, o);
  o.w.EndObject();
}

}  // namespace

void WriteObjectJson(JsonWriter& out, const TGObjeto& constObject, bool points) {
  // Bounding boxes of some classes are derived lazily; asking for them may recalculate.
  Out o{out, points};
  ObjectFields(const_cast<TGObjeto&>(constObject), o);
}

}  // namespace pel
