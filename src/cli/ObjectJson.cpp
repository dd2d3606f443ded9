#include "cli/ObjectJson.h"

#include <QJsonArray>
#include <QString>

#include "objects/GGrupo.h"
#include "objects/GObjeto.h"
#include "objects/GPrimitives.h"
#include "objects/ObjectFactory.h"
#include "support/Encoding.h"

namespace pel {

namespace {

QString Text(const std::string& cp1252) { return QString::fromStdString(Cp1252ToUtf8(cp1252)); }

void LineFields(TGObjeto& object, QJsonObject& json) {
  if (auto* line = dynamic_cast<TGLinea*>(&object)) json["line_style"] = line->LineStyle;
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

// The fields a class adds to the common ones: one line per class.
struct ClassFields {
  ObjectTag tag;
  void (*add)(TGObjeto& object, QJsonObject& json);
};
const ClassFields kClassFields[] = {
    {ObjectTag::Linea, &LineFields},
    {ObjectTag::Grupo, &GroupFields},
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
  QJsonArray points;
  for (const TGPoint& p : object.Points) points.append(QJsonArray{p.X, p.Y});
  json["points"] = points;
  json["bounds"] = QJsonArray{object.MinX(), object.MinY(), object.MaxX(), object.MaxY()};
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
