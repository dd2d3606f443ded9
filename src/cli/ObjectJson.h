#pragma once
// The JSON form of one graphic object in `vxg info`, written in this key order:
//   {"tag": "LINEA", "class": "TGLinea", "layer": 0, "no_print": false,
//    "bounds": [minX, minY, maxX, maxY], "points": [[x, y], ...],
//    "pen": [width, colour], "fill": [colour, style], ...class fields}
// Coordinates in cm, colours 0x00BBGGRR as integers, texts UTF-8. "tag" is the record tag
// without brackets ("UNKNOW" for classes that are never stored). Expressions appear as
// "expressions": [points, width, colour, fill] only when the object has any.

namespace pel {

class JsonWriter;
class TGObjeto;

// Writes the object as the next value of `out`. Without `points`, every point list
// ("points" of objects and chart functions, "outline" of cells) is left out. A dirty
// object recalculates its derived geometry first, as drawing does.
void WriteObjectJson(JsonWriter& out, const TGObjeto& object, bool points);

}  // namespace pel
