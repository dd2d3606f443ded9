#pragma once
// The JSON form of one graphic object in `vxg info`:
//   {"tag": "LINEA", "class": "TGLinea", "layer": 0, "no_print": false,
//    "points": [[x, y], ...], "bounds": [minX, minY, maxX, maxY],
//    "pen": [width, colour], "fill": [colour, style], ...class fields}
// Coordinates in cm, colours 0x00BBGGRR as integers, texts UTF-8. "tag" is the record tag
// without brackets ("UNKNOW" for classes that are never stored). Expressions appear as
// "expressions": [points, width, colour, fill] only when the object has any.
#include <QJsonObject>

namespace pel {

class TGObjeto;

// Bounds may make a dirty object recalculate its derived geometry (as drawing does).
QJsonObject ObjectToJson(const TGObjeto& object);
inline QJsonObject ObjectJson(const TGObjeto& object) { return ObjectToJson(object); }

}  // namespace pel
