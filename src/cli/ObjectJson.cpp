#include "cli/ObjectJson.h"

#include <QJsonArray>
#include <QString>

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
#include "support/Numbers.h"

namespace pel {

namespace {

QString Text(const std::string& cp1252) { return QString::fromStdString(Cp1252ToUtf8(cp1252)); }

void LineFields(TGObjeto& object, QJsonObject& json) {
  if (auto* line = dynamic_cast<TGLinea*>(&object)) json["line_style"] = line->LineStyle;
}

void SplineFields(TGObjeto& object, QJsonObject& json) {
  if (auto* spline = dynamic_cast<TGSpline*>(&object)) json["spline_type"] = spline->SplineType;
}

// A picture's file name, whether it is linked, and its size in pixels (null: no picture).
void BitmapFields(TGObjeto& object, QJsonObject& json) {
  auto* bitmap = dynamic_cast<TGBitMap*>(&object);
  if (!bitmap) return;
  json["file_name"] = Text(bitmap->FileName);
  json["linked"] = bitmap->Linked;
  json["picture"] = bitmap->Picture.Empty() ? QJsonValue() : QJsonValue(QJsonArray{bitmap->Picture.Width(), bitmap->Picture.Height()});
}

// The container's state and the size of its serialised object in bytes.
void OleFields(TGObjeto& object, QJsonObject& json) {
  auto* ole = dynamic_cast<TGOle*>(&object);
  if (!ole) return;
  json["state"] = QString::fromLatin1(OleStateName(ole->State()));
  json["object_bytes"] = static_cast<qint64>(ole->ContainerBytes().size());
}

// A group's name and its members, each in full (nested groups to any depth).
void GroupFields(TGObjeto& object, QJsonObject& json) {
  auto* group = dynamic_cast<TGGrupo*>(&object);
  if (!group) return;
  json["name"] = Text(group->Name);
  QJsonArray children;
  for (const auto& child : group->Children)
    if (child) children.append(ObjectToJson(*child));
  json["children"] = children;
}

// What every text shows: its text (lines of a memo joined with CR LF), font (name, whole
// size, bold), angle in radians and alignment; a memo also its box settings.
void TextFields(TGObjeto& object, QJsonObject& json) {
  auto* text = dynamic_cast<TGTextoObj*>(&object);
  if (!text) return;
  json["text"] = Text(text->GetText());
  json["font"] = QJsonArray{Text(text->GetFontName()), text->GetFontSize(), text->Bold};
  json["angle"] = text->Angle;
  json["alignment"] = text->Alignment;
  if (auto* memo = dynamic_cast<TGMemo*>(&object)) {
    json["valign"] = memo->VAlign;
    json["autosize"] = memo->AutoSize;
    json["barcode"] = memo->Barcode;
  }
}

// A cell's place on the grid, its text and its derived geometry, brought up to date
// first (cm, as the document stores them; the memo box from its top-left corner, which
// for a vertical cell is the bottom-left corner of the cell's inner box).
// Derived lengths at the resolution of the file (0.0001 cm), so that values the document
// would store read as such and not with the noise of the arithmetic.
double Cm(double v) { return static_cast<double>(RoundHalfEven(v * 10000)) / 10000; }

QJsonObject CellJson(TGCelda& cell) {
  cell.Recalculate();
  cell.Memo->Recalculate();
  QJsonObject json;
  json["row"] = cell.Row;
  json["col"] = cell.Col;
  json["row_span"] = cell.RowSpan;
  json["col_span"] = cell.ColSpan;
  json["text"] = Text(cell.GetText());
  json["vertical"] = cell.Vertical;
  json["framed"] = cell.Framed;
  json["margins"] = QJsonArray{cell.MarginX, cell.MarginY};
  QJsonArray outline;
  for (const TGPoint& p : cell.Outline) outline.append(QJsonArray{Cm(p.X), Cm(p.Y)});
  json["outline"] = outline;
  const TGPoint& box = cell.Memo->Points[0];
  json["memo_box"] = QJsonArray{Cm(box.X), Cm(box.Y), Cm(cell.Memo->BoxWidth), Cm(cell.Memo->BoxHeight)};
  return json;
}

void CellFields(TGObjeto& object, QJsonObject& json) {
  auto* cell = dynamic_cast<TGCelda*>(&object);
  if (!cell) return;
  const QJsonObject fields = CellJson(*cell);
  for (auto it = fields.begin(); it != fields.end(); ++it) json[it.key()] = it.value();
}

// A table's grid and its cells in member order.
void TableFields(TGObjeto& object, QJsonObject& json) {
  auto* table = dynamic_cast<TGTabla*>(&object);
  if (!table) return;
  TextFields(object, json);
  table->Recalculate();
  json["rows"] = table->Rows;
  json["columns"] = table->Columns;
  json["cell_margin"] = table->CellMargin;
  json["x_length"] = Cm(table->XLength);
  json["y_length"] = Cm(table->YLength);
  QJsonArray cells;
  for (TGCelda* cell : table->Cells()) cells.append(CellJson(*cell));
  json["cells"] = cells;
}

// A chart's layout after its recalculation: the plot area [left, top, width, height], the
// data ranges the mapping uses, each axis's grading with the tick label texts it draws
// (overlaps removed), and each function's kind and data points.
void ChartFields(TGObjeto& object, QJsonObject& json) {
  auto* chart = dynamic_cast<TGGrafica*>(&object);
  if (!chart) return;
  TextFields(object, json);
  json["title"] = Text(chart->Title);
  chart->Recalculate();
  const TPlotArea area = chart->PlotArea();
  json["plot_area"] = QJsonArray{Cm(area.Left), Cm(area.Top), Cm(area.Width()), Cm(area.Height())};
  json["x_range"] = QJsonArray{chart->XMin, chart->XMax};
  json["y_range"] = QJsonArray{chart->YMin, chart->YMax};
  if (TGEscala* scale = chart->Scale()) {
    scale->Build(nullptr);
    auto axis = [&](int which, bool log) {
      QJsonArray labels;
      for (const std::string& t : scale->Labels->Texts(which)) labels.append(Text(t));
      return QJsonObject{{"log", log}, {"step", scale->Grading(which).Step}, {"labels", labels}};
    };
    json["x_axis"] = axis(kAxisX, chart->XLog);
    json["y_axis"] = axis(kAxisY, chart->YLog);
  }
  QJsonArray functions;
  for (TGFuncion* f : chart->Functions()) {
    QJsonArray points;
    for (const TGPoint& p : f->Data) points.append(QJsonArray{p.X, p.Y});
    functions.append(QJsonObject{{"kind", QString::fromLatin1(f->GetKind().c_str())}, {"points", points}});
  }
  json["functions"] = functions;
}

// A calculator's name, script length and variables, with the values they hold now (the
// calculator does not run here: after the calculation pass they are its results).
void CalcFields(TGObjeto& object, QJsonObject& json) {
  auto* calc = dynamic_cast<TGCalc*>(&object);
  if (!calc) return;
  json["name"] = Text(calc->CalcName);
  json["script_lines"] = static_cast<int>(ScriptLines(calc->Script).size());
  QJsonArray vars;
  for (const auto& var : calc->Vars)
    vars.append(QJsonObject{{"name", Text(var->VarName)},
                            {"kind", Text(var->Kind)},
                            {"value", Text(var->CurrentStoredText())},
                            {"comment", Text(var->Comment)}});
  json["vars"] = vars;
}

// The fields a class adds to the common ones: one line per class.
struct ClassFields {
  ObjectTag tag;
  void (*add)(TGObjeto& object, QJsonObject& json);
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

}  // namespace

QJsonObject ObjectToJson(const TGObjeto& constObject) {
  // Bounding boxes of some classes are derived lazily; asking for them may recalculate.
  TGObjeto& object = const_cast<TGObjeto&>(constObject);
  QJsonObject json;
  json["tag"] = QString::fromLatin1(ObjectTagName(object.Tag()));
  json["class"] = QString::fromLatin1(object.ClassName());
  json["layer"] = object.Layer;
  json["no_print"] = object.NoPrint;
  if (object.MarkCorners) json["mark_corners"] = true;
  // The bounds before the points: asking for them brings a dirty object up to date, and a
  // text computes its box corners (every point after its anchor) only then.
  json["bounds"] = QJsonArray{object.MinX(), object.MinY(), object.MaxX(), object.MaxY()};
  QJsonArray points;
  for (const TGPoint& p : object.Points) points.append(QJsonArray{p.X, p.Y});
  json["points"] = points;
  json["pen"] = QJsonArray{object.Pen.Width, object.Pen.Color};
  json["fill"] = QJsonArray{object.Brush.Color, object.Brush.Style};
  if (object.HasExpressions()) {
    json["expressions"] = QJsonArray{Text(object.PointsExpr), Text(object.WidthExpr),
                                     Text(object.ColorExpr), Text(object.FillExpr)};
  }
  for (const ClassFields& c : kClassFields)
    if (c.tag == object.Tag()) c.add(object, json);
  return json;
}

}  // namespace pel
