#pragma once
// TGSuper: the base of the composite objects (tables, charts, function plots, chart
// scales). A composite is a text object (for its font, bold flag and angle) that owns a
// rotated rectangle and two groups of ordinary objects: the objects it generates from its
// own settings (its frame, a chart's scale), rebuilt whenever it recalculates, and its
// member objects (a table's cells, a chart's functions). Drawing, ownership, style,
// variable substitution and transformations are forwarded to both groups. TGSuper itself
// is never stored; each descendant writes its own record.
//
// Geometry: exactly three points. P0 is the origin corner of the rectangle; P1 ends the x
// side, XLength from P0 along the rounded angle θ: P1 = P0 + XLength (cos θ, sin θ); P2
// ends the y side, a quarter turn clockwise on the page: P2 = P0 + YLength (−sin θ, cos θ).
// Recalculate takes the lengths from the points and places P1 and P2 again, so moving or
// scaling the points keeps a true rectangle at the current angle. Lengths in cm.
#include <memory>

#include "objects/GGrupo.h"
#include "objects/GTexto.h"

namespace pel {

class TGSuper : public TGTextoObj {
 public:
  // A rectangle from (x0, y0) to (x1, y1) at angle 0 (once recalculated): P0 = (x0, y0),
  // P1 = (x1, y0), P2 = (x0, y1). Font Arial, both groups empty, single frame, style
  // propagated to the groups.
  TGSuper(double x0, double y0, double x1, double y1);
  // Destroys the member objects first, then the generated ones.
  ~TGSuper() override;

  // Side lengths in cm, set by Recalculate.
  double XLength = 0;
  double YLength = 0;
  // Objects generated from the composite's settings (frame polygons, scales); owned and
  // never null. Not transformed with the composite: rebuilt by the descendants.
  std::unique_ptr<TGGrupo> GeneratedGroup;
  // true: Recalculate destroys the generated objects (the descendant builds them again);
  // false: it only marks them dirty.
  bool ClearGenerated = true;
  // true: colour, fill, pen width, font name and font size changes reach both groups.
  bool PropagateStyle = true;
  // The composite's members (cells, functions); owned and never null.
  std::unique_ptr<TGGrupo> MemberGroup;
  // BuildFrame adds a second frame 0.08 cm outside the rectangle, all round.
  bool DoubleFrame = false;

  // P0 (0 while the object has no points).
  double OriginX() const;
  double OriginY() const;
  // Fills GeneratedGroup with the frame polygon of the rectangle (the composite's style and
  // fill) and, with DoubleFrame, an unfilled outer frame. Nothing when the pen width is 0
  // or less. Uses the lengths of the last Recalculate.
  void BuildFrame();

  // ---- Overridden operations.
  // Style setters: the object's own change, then (with PropagateStyle) the same change on
  // the generated objects and then on the members.
  void SetColor(int32_t color) override;
  void SetFillColor(int32_t color) override;
  void SetFilled(bool on) override;
  void SetPenWidth(int32_t width) override;
  void SetFontName(const std::string& name) override;
  void SetFontSize(int32_t size) override;
  void SetOwner(ObjectOwner* owner) override;
  // The generated objects, then the members; during a fast redraw only the generated
  // objects, dotted.
  void Draw(TGLaser& surface) override;
  void DrawSelection(TGLaser& surface) override;
  // Editor hit test: 4 when the paper point under the pixel lies inside the rectangle, 100
  // otherwise.
  int HitDistance(TGLaser& surface, int px, int py) override;
  // The composite itself: the operation carries no pixel to choose a member by (see
  // ResolveAt).
  TGObjeto* Resolve(int value) override;
  // Lengths and points as described above; the generated objects are emptied (or marked
  // dirty) and the members marked dirty. Does not raise the owner's NeedsRecalc.
  void Recalculate() override;
  // Points, angle and font size as for every text, then the members; the generated
  // objects are rebuilt at the next recalculation instead.
  void Transform(double cx, double cy, double angle, double sx, double sy) override;
  // The composite's own text, then the members, then the generated objects; true when any
  // of them changed.
  bool ApplyVariables(const std::vector<std::string>& names, const std::vector<std::string>& values,
                      bool useTemplate, bool ignoreCase) override;
  // The composite fades its own colours without passing them on, then each group fades its
  // objects. Leaves PropagateStyle true.
  void Fade(bool on) override;
  const char* ClassName() const override { return "TGSuper"; }

  // Editor selection: of the composite and its members, the one with the smallest
  // HitDistance at the pixel; the composite when no member is nearer.
  TGObjeto* ResolveAt(TGLaser& surface, int px, int py);
};

}  // namespace pel
