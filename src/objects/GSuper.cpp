/*
 * Implements the composite base: the geometry of a rotated rectangle, its frame, and forwarding to
 * the two owned groups. Recalculate derives the side lengths from the points and places P1 and P2
 * square to P0. BuildFrame reads those stored lengths, so a frame built before a recalculation
 * uses the previous sides. Style setters, ownership, variables, fading and drawing pass through to
 * GeneratedGroup and MemberGroup, with style gated by PropagateStyle. Hit testing projects the
 * pointer onto the rectangle's rotated axes.
 */
#include "objects/GSuper.h"

#include <cmath>

#include "drawing/Glaser.h"
#include "objects/GPrimitives.h"

namespace pel {

namespace {

// How far the outer frame stands outside the rectangle, cm.
constexpr double kOuterFrameGap = 0.08;

double Distance(const TGPoint& a, const TGPoint& b) { return std::hypot(b.X - a.X, b.Y - a.Y); }

// A frame polygon: the rectangle from `origin` spanning `a` along e1 and `b` along e2.
std::unique_ptr<TGPoligono> FramePolygon(TGPoint origin, double a, double b, double c, double s) {
  auto polygon = std::make_unique<TGPoligono>();
  // e1 points along the angle and e2 a quarter turn from it. With c = 1, s = 0, origin (0, 0), a =
  // 3 and b = 2, the corners are (0, 0), (3, 0), (3, 2), (0, 2).
  const TGPoint e1{c, s}, e2{-s, c};
  polygon->Points = {origin,
                     {origin.X + a * e1.X, origin.Y + a * e1.Y},
                     {origin.X + a * e1.X + b * e2.X, origin.Y + a * e1.Y + b * e2.Y},
                     {origin.X + b * e2.X, origin.Y + b * e2.Y}};
  return polygon;
}

// Puts the surface's pen back to solid however the drawing of the generated objects ends.
class SolidPenOnExit {
 public:
  explicit SolidPenOnExit(TGLaser& surface) : surface_(surface) {}
  // Because it runs in the destructor, the reset happens even when a group's Draw throws.
  ~SolidPenOnExit() { surface_.SetPenStyle(kPenSolid); }
  SolidPenOnExit(const SolidPenOnExit&) = delete;
  SolidPenOnExit& operator=(const SolidPenOnExit&) = delete;

 private:
  TGLaser& surface_;
};

}  // namespace

TGSuper::TGSuper(double x0, double y0, double x1, double y1)
    : GeneratedGroup(std::make_unique<TGGrupo>()), MemberGroup(std::make_unique<TGGrupo>()) {
  SetFontName("Arial");
  Points = {{x0, y0}, {x1, y0}, {x0, y1}};
}

TGSuper::~TGSuper() {
  // Resetting here fixes the destruction order explicitly instead of leaving it to the members'
  // declaration order.
  MemberGroup.reset();
  GeneratedGroup.reset();
}

double TGSuper::OriginX() const { return Points.empty() ? 0 : Points[0].X; }
double TGSuper::OriginY() const { return Points.empty() ? 0 : Points[0].Y; }

// ---------------------------------------------------------------------------------------
// Geometry

void TGSuper::Recalculate() {
  while (Points.size() < 3) Points.push_back({0, 0});
  // Example: P0 (0, 0), P1 (3, 4), P2 (0, 2) give XLength 5 and YLength 2. At θ 0, P1 then moves
  // to (5, 0) and P2 stays at (0, 2).
  XLength = Distance(Points[0], Points[1]);
  YLength = Distance(Points[0], Points[2]);
  const double theta = RoundedAngle();
  const double c = std::cos(theta), s = std::sin(theta);
  const TGPoint p0 = Points[0];
  Points[1] = {p0.X + XLength * c, p0.Y + XLength * s};
  Points[2] = {p0.X - YLength * s, p0.Y + YLength * c};
  SyncFontSize();
  SetDirty(false);
  // The generated objects no longer match the new geometry; ClearGenerated decides whether they
  // are emptied or only flagged.
  if (ClearGenerated) GeneratedGroup->ClearChildren();
  else GeneratedGroup->SetDirty(true);
  MemberGroup->SetDirty(true);
}

void TGSuper::BuildFrame() {
  // Clearing comes first, so a zero pen width leaves the group empty rather than keeping an old
  // frame.
  GeneratedGroup->ClearChildren();
  if (GetPenWidth() <= 0 || Points.empty()) return;
  const double theta = RoundedAngle();
  const double c = std::cos(theta), s = std::sin(theta);
  const TGPoint p0 = Points[0];

  auto frame = FramePolygon(p0, XLength, YLength, c, s);
  CopyStyle(*this, *frame);
  frame->SetFilled(IsFilled());
  GeneratedGroup->AddChild(std::move(frame));

  if (DoubleFrame) {
    const double g = kOuterFrameGap;
    // q0 is P0 moved g back along e1 and g back along e2. At θ 0 it is (x - 0.08, y - 0.08), and
    // each side is 0.16 longer.
    const TGPoint q0{p0.X - g * c + g * s, p0.Y - g * s - g * c};
    auto outer = FramePolygon(q0, XLength + 2 * g, YLength + 2 * g, c, s);
    CopyStyle(*this, *outer);
    // The outer frame is unfilled whatever IsFilled returns.
    outer->SetFilled(false);
    GeneratedGroup->AddChild(std::move(outer));
  }
}

void TGSuper::Transform(double cx, double cy, double angle, double sx, double sy) {
  TGTextoObj::Transform(cx, cy, angle, sx, sy);
  MemberGroup->Transform(cx, cy, angle, sx, sy);
}

// ---------------------------------------------------------------------------------------
// Style and ownership, passed on to the groups

void TGSuper::SetColor(int32_t color) {
  TGTextoObj::SetColor(color);
  // The object's own change has already been applied when PropagateStyle stops the forwarding.
  if (!PropagateStyle) return;
  GeneratedGroup->SetColor(color);
  MemberGroup->SetColor(color);
}

void TGSuper::SetFillColor(int32_t color) {
  TGTextoObj::SetFillColor(color);
  if (!PropagateStyle) return;
  GeneratedGroup->SetFillColor(color);
  MemberGroup->SetFillColor(color);
}

void TGSuper::SetFilled(bool on) {
  TGTextoObj::SetFilled(on);
  if (!PropagateStyle) return;
  GeneratedGroup->SetFilled(on);
  MemberGroup->SetFilled(on);
}

void TGSuper::SetPenWidth(int32_t width) {
  TGTextoObj::SetPenWidth(width);
  if (!PropagateStyle) return;
  GeneratedGroup->SetPenWidth(width);
  MemberGroup->SetPenWidth(width);
}

void TGSuper::SetFontName(const std::string& name) {
  TGTextoObj::SetFontName(name);
  if (!PropagateStyle) return;
  GeneratedGroup->SetFontName(name);
  MemberGroup->SetFontName(name);
}

void TGSuper::SetFontSize(int32_t size) {
  TGTextoObj::SetFontSize(size);
  if (!PropagateStyle) return;
  GeneratedGroup->SetFontSize(size);
  MemberGroup->SetFontSize(size);
}

void TGSuper::SetOwner(ObjectOwner* owner) {
  TGTextoObj::SetOwner(owner);
  // Ownership is forwarded unconditionally; PropagateStyle does not apply here.
  GeneratedGroup->SetOwner(owner);
  MemberGroup->SetOwner(owner);
}

bool TGSuper::ApplyVariables(const std::vector<std::string>& names,
                             const std::vector<std::string>& values, bool useTemplate, bool ignoreCase) {
  bool changed = TGTextoObj::ApplyVariables(names, values, useTemplate, ignoreCase);
  // Separate ifs, instead of ||, keep each group's ApplyVariables running after an earlier one
  // reports a change.
  if (MemberGroup->ApplyVariables(names, values, useTemplate, ignoreCase)) changed = true;
  if (GeneratedGroup->ApplyVariables(names, values, useTemplate, ignoreCase)) changed = true;
  return changed;
}

void TGSuper::Fade(bool on) {
  // The composite's own colours fade once; the groups fade their objects themselves, so
  // passing the composite's faded colour on as well would fade them twice.
  PropagateStyle = false;
  TGTextoObj::Fade(on);
  // Restored before the groups fade, so later style setters forward again.
  PropagateStyle = true;
  MemberGroup->Fade(on);
  GeneratedGroup->Fade(on);
  SetDirty(true);
}

// ---------------------------------------------------------------------------------------
// Drawing

void TGSuper::Draw(TGLaser& surface) {
  TGTextoObj::Draw(surface);
  if (Hidden) return;
  {
    // The guard's scope ends before the members are drawn, so the members draw with a solid pen.
    SolidPenOnExit solid(surface);
    if (surface.FastDraw) surface.SetPenStyle(kPenDotted);
    GeneratedGroup->Draw(surface);
  }
  if (surface.FastDraw) return;
  MemberGroup->Draw(surface);
}

void TGSuper::DrawSelection(TGLaser& surface) { DrawHandles(surface); }

int TGSuper::HitDistance(TGLaser& surface, int px, int py) {
  if (Points.empty()) return 100;
  const double dx = surface.PaperX(px) - Points[0].X, dy = surface.PaperY(py) - Points[0].Y;
  const double theta = RoundedAngle();
  const double c = std::cos(theta), s = std::sin(theta);
  // along and across are the projections onto e1 and e2. At θ 0, with XLength 5 and YLength 2, an
  // offset of dx 2, dy 1 gives along 2 and across 1, which is inside, so the result is 4.
  const double along = dx * c + dy * s;
  const double across = -dx * s + dy * c;
  return along >= 0 && along <= XLength && across >= 0 && across <= YLength ? 4 : 100;
}

TGObjeto* TGSuper::Resolve(int) { return this; }

TGObjeto* TGSuper::ResolveAt(TGLaser& surface, int px, int py) {
  TGObjeto* best = this;
  // The composite's own distance is the starting best; the strict < keeps the composite on ties.
  int bestDistance = HitDistance(surface, px, py);
  for (auto& member : MemberGroup->Children) {
    // Null children are skipped.
    if (!member) continue;
    const int d = member->HitDistance(surface, px, py);
    if (d < bestDistance) {
      best = member.get();
      bestDistance = d;
    }
  }
  return best;
}

}  // namespace pel
