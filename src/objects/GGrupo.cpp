/*
 * Implements a group object that owns a list of children and forwards style, owner, drawing,
 * moves, transforms and variables to them. It tracks a frame, the union of the children's boxes,
 * and mirrors it as four corner points. Recalculate compares those points with the frame and, when
 * a corner was moved, rescales the children to follow it. Drawing and recalculation catch each
 * child's exceptions, so one failing child does not stop the others. The record holds the tag, the
 * name, an optional EXPR line with the points expression, the children, then the record end.
 */
#include "objects/GGrupo.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "format/VXStreams.h"
#include "objects/ObjectFactory.h"
#include "support/Messages.h"

namespace pel {

namespace {

constexpr std::string_view kExprLine = "EXPR";


// Strips every leading copy of the block prefix, not just one.
std::string_view StripBlockPrefixes(std::string_view name) {
  while (name.starts_with(kBlockPrefix)) name.remove_prefix(kBlockPrefix.size());
  return name;
}

// A scale factor from a target size and a current size; a size that cannot be divided by
// counts as 1, so that a flat group is moved rather than blown up to infinity.
double ScaleTo(double target, double current) {
  // A zero current size gives an infinite reciprocal, as does one too small to invert; either is
  // treated as 1. Example: target 4 with current 2 gives 2; with current 0 it gives 4.
  const double reciprocal = 1.0 / current;
  if (current == 0 || !std::isfinite(reciprocal)) current = 1;
  return target / current;
}

}  // namespace

TGGrupo::TGGrupo() {
  // A group always has exactly four corner points, in the order set by SetPointsFromFrame.
  MaxPoints = 4;
  MinPoints = 4;
  MovesAsWhole = true;
  Points.assign(4, TGPoint{});
}

// ClearChildren destroys the children from last to first.
TGGrupo::~TGGrupo() { ClearChildren(); }

// ---------------------------------------------------------------------------------------
// Style, forwarded to the children

int32_t TGGrupo::GetColor() {
  // The first non-null child's colour stands for the group; an empty group reports its own pen
  // colour.
  for (auto& child : Children)
    if (child) return child->GetColor();
  return Pen.Color;
}

void TGGrupo::SetColor(int32_t color) {
  for (auto& child : Children)
    if (child) child->SetColor(color);
}

int32_t TGGrupo::GetFillColor() {
  // The last filled child gives the fill colour; with none, the group's own brush colour.
  for (auto it = Children.rbegin(); it != Children.rend(); ++it)
    if (*it && (*it)->IsFilled()) return (*it)->GetFillColor();
  return Brush.Color;
}

void TGGrupo::SetFillColor(int32_t color) {
  for (auto& child : Children)
    if (child) child->SetFillColor(color);
}

bool TGGrupo::IsFilled() {
  return std::any_of(Children.begin(), Children.end(),
                     [](const auto& child) { return child && child->IsFilled(); });
}

void TGGrupo::SetFilled(bool on) {
  for (auto& child : Children)
    if (child) child->SetFilled(on);
}

int32_t TGGrupo::GetPenWidth() {
  // The widest child pen, never below 1.
  int32_t width = 1;
  for (auto& child : Children)
    if (child) width = std::max(width, child->GetPenWidth());
  return width;
}

void TGGrupo::SetPenWidth(int32_t width) {
  for (auto& child : Children)
    if (child) child->SetPenWidth(width);
}

std::string TGGrupo::GetFontName() {
  // The last child with a non-empty font name; empty when no child has one.
  for (auto it = Children.rbegin(); it != Children.rend(); ++it) {
    if (!*it) continue;
    std::string name = (*it)->GetFontName();
    if (!name.empty()) return name;
  }
  return {};
}

void TGGrupo::SetFontName(const std::string& name) {
  for (auto& child : Children)
    if (child) child->SetFontName(name);
}

int32_t TGGrupo::GetFontSize() {
  // The largest child font size, or 0 for a group without children.
  int32_t size = 0;
  for (auto& child : Children)
    if (child) size = std::max(size, child->GetFontSize());
  return size;
}

void TGGrupo::SetFontSize(int32_t size) {
  for (auto& child : Children)
    if (child) child->SetFontSize(size);
}

void TGGrupo::SetOwner(ObjectOwner* owner) {
  TGObjeto::SetOwner(owner);
  for (auto& child : Children)
    if (child) child->SetOwner(owner);
}

// ---------------------------------------------------------------------------------------
// Drawing

void TGGrupo::Draw(TGLaser& surface) {
  // A hidden group still runs the base draw, but none of its children are drawn.
  TGObjeto::Draw(surface);
  if (Hidden) return;
  for (auto& child : Children) {
    if (!child) continue;
    try {
      child->Draw(surface);
    } catch (...) {
      // As on the sheet: one broken member must not blank out the rest of the group.
    }
  }
}

// ---------------------------------------------------------------------------------------
// Record

void TGGrupo::SaveToStream(TStream& s) {
  // Children are written in list order; null entries are left out.
  WriteLine(s, ObjectTagLine(Tag()));
  WriteLine(s, Name);
  if (!PointsExpr().empty()) {
    WriteLine(s, kExprLine);
    WriteLine(s, PointsExpr());
  }
  for (auto& child : Children)
    if (child) child->SaveToStream(s);
  WriteRecordEnd(s);
}

void TGGrupo::CreateFromStream(TStream& s) {
  // Cleared first, so reloading a group replaces its children instead of appending.
  ClearChildren();
  // The tag line is optional because ReadGroup only peeks at it without consuming it.
  if (PeekLine(s).starts_with(ObjectTagLine(Tag()))) ReadLine(s);
  Name = ReadLine(s);
  if (PeekLine(s) == kExprLine) {
    ReadLine(s);
    SetPointsExpr(ReadLine(s));
  }
  // Leaves the stream on the line that ended the run, so that our own trailer and closing
  // line are read below and not taken for the end of an enclosing group.
  ReadObjectRun(s, Children, Owner);
  // UpdateFrame recalculates the dirty children and rebuilds the frame and corners before the
  // trailer is read.
  SetDirty(true);
  UpdateFrame();
  ReadTrailer(s, true);
}

// ---------------------------------------------------------------------------------------
// Geometry

void TGGrupo::Recalculate() {
  TGObjeto::Recalculate();
  for (auto& child : Children) {
    if (!child) continue;
    try {
      child->Recalculate();
    } catch (...) {
      // Left dirty: UpdateFrame tries it once more and tells the user what went wrong.
      child->SetDirty(true);
    }
  }
  // Corners still on the frame mean nothing was dragged, so only the frame is refreshed. A moved
  // corner rescales the children first.
  if (PointsMatchFrame()) {
    UpdateFrame();
    return;
  }
  FitChildrenToPoints();
  UpdateFrame();
}

void TGGrupo::Move(double dx, double dy) {
  for (auto& child : Children)
    if (child) child->Move(dx, dy);
  // The frame is not recomputed here; the dirty flag leaves that to the next recalculation.
  SetDirty(true);
}

void TGGrupo::Transform(double cx, double cy, double angle, double sx, double sy) {
  // Blocks are scaled but never rotated.
  if (IsBlock()) angle = 0;
  // Shrinks that would leave a side at or below 0.1 cm, with a factor of 0.8 or less, are refused.
  // Example: width 0.2 with sx 0.5 gives 0.1, so nothing changes. Growing is always allowed.
  if ((FrameWidth() * sx <= 0.1 && sx <= 0.8) || (FrameHeight() * sy <= 0.1 && sy <= 0.8)) return;
  if (angle != 0) ReplaceConverted(Children);
  for (auto& child : Children) {
    if (!child) continue;
    // Each child gets the group's owner again before it is transformed.
    child->SetOwner(Owner);
    child->Transform(cx, cy, angle, sx, sy);
  }
  UpdateFrame();
  SetDirty(true);
}

bool TGGrupo::ApplyVariables(const std::vector<std::string>& names,
                             const std::vector<std::string>& values, bool useTemplate, bool ignoreCase) {
  // The result reports only changes in the children; a child change also recalculates the whole
  // group.
  bool changed = false;
  SetOwner(Owner);
  TGObjeto::ApplyVariables(names, values, useTemplate, ignoreCase);
  if (Dirty) UpdateFrame();
  if (ApplyVariablesToList(Children, names, values, useTemplate, ignoreCase)) {
    changed = true;
    Recalculate();
  }
  return changed;
}

bool TGGrupo::StripPlaceholders() {
  TGObjeto::StripPlaceholders();
  // The base placeholders are stripped too, but the result comes from the children alone.
  return StripPlaceholdersInList(Children);
}

void TGGrupo::SnapToGrid(double stepX, double stepY) {
  for (auto& child : Children)
    if (child) child->SnapToGrid(stepX, stepY);
  SetDirty(true);
}

void TGGrupo::Fade(bool on) {
  for (auto& child : Children)
    if (child) child->Fade(on);
  SetDirty(true);
}

// ---------------------------------------------------------------------------------------
// Blocks and children

bool TGGrupo::IsBlock() const { return Name.starts_with(kBlockPrefix); }

// Example: a name of two prefixes followed by "A" gives "A".
std::string TGGrupo::BlockName() const {
  if (!IsBlock()) return {};
  return std::string(StripBlockPrefixes(Name));
}

void TGGrupo::SetBlockName(const std::string& name) {
  if (name.empty()) {
    Name.clear();
    return;
  }
  // Exactly one prefix is kept, however many the given name had; an empty name clears the name
  // entirely, so the group stops being a block.
  Name = std::string(kBlockPrefix) + std::string(StripBlockPrefixes(name));
}

TGObjeto* TGGrupo::Child(int i) const {
  if (i < 0 || i >= ChildCount()) return nullptr;
  return Children[static_cast<size_t>(i)].get();
}

TGObjeto* TGGrupo::LastChild() const { return Children.empty() ? nullptr : Children.back().get(); }

TGObjeto* TGGrupo::AddChild(std::unique_ptr<TGObjeto> child) {
  // A null child is ignored and null is returned. Otherwise the child takes the group's owner
  // before it is stored.
  if (!child) return nullptr;
  child->SetOwner(Owner);
  Children.push_back(std::move(child));
  SetDirty(true);
  return Children.back().get();
}

void TGGrupo::ClearChildren() {
  while (!Children.empty()) Children.pop_back();
}

// ---------------------------------------------------------------------------------------
// Frame

void TGGrupo::UpdateFrame() {
  // A group without measurable children ends up with an all-zero frame at the origin.
  FrameMinX = FrameMaxX = FrameMinY = FrameMaxY = 0;
  const size_t n = Children.size();
  bool first = true;
  for (size_t i = 0; i < n; ++i) {
    TGObjeto* child = Children[i].get();
    if (!child) continue;
    // A dirty child is recalculated, and a failure is reported with its position (for example 2/5)
    // and its class name.
    if (child->Dirty) {
      try {
        child->Recalculate();
      } catch (const std::exception& e) {
        ShowMessage("Problemas en el objeto " + NoTr(std::to_string(i + 1)) + "/" +
                    NoTr(std::to_string(n)) + " del grupo que es un " + NoTr(child->ClassName()) +
                    "\n\n" + NoTr(e.what()));
      } catch (...) {
        ShowMessage("Problemas en el objeto " + NoTr(std::to_string(i + 1)) + "/" +
                    NoTr(std::to_string(n)) + " del grupo que es un " + NoTr(child->ClassName()) +
                    "\n\n");
      }
    }
    double minX, maxX, minY, maxY;
    try {
      minX = child->MinX();
      maxX = child->MaxX();
      minY = child->MinY();
      maxY = child->MaxY();
    } catch (...) {
      // Already reported above; a box that cannot be had does not count.
      continue;
    }
    // The frame is the union of the boxes of all children that could be measured.
    if (first) {
      FrameMinX = minX;
      FrameMaxX = maxX;
      FrameMinY = minY;
      FrameMaxY = maxY;
      first = false;
    } else {
      FrameMinX = std::min(FrameMinX, minX);
      FrameMaxX = std::max(FrameMaxX, maxX);
      FrameMinY = std::min(FrameMinY, minY);
      FrameMaxY = std::max(FrameMaxY, maxY);
    }
  }
  SetPointsFromFrame();
}

void TGGrupo::SetPointsFromFrame() {
  // The corner order (min,min), (min,max), (max,min), (max,max) is what PointsMatchFrame and
  // FitChildrenToPoints rely on.
  Points.assign({{FrameMinX, FrameMinY}, {FrameMinX, FrameMaxY}, {FrameMaxX, FrameMinY}, {FrameMaxX, FrameMaxY}});
}

bool TGGrupo::PointsMatchFrame() const {
  // Anything but the four corners cannot say how to resize; it is put back in line.
  if (Points.size() != 4) return true;
  return Points[0].X == FrameMinX && Points[0].Y == FrameMinY && Points[1].X == FrameMinX &&
         Points[1].Y == FrameMaxY && Points[2].X == FrameMaxX && Points[2].Y == FrameMinY &&
         Points[3].X == FrameMaxX && Points[3].Y == FrameMaxY;
}

// Example: frame x 0..10, y 0..4, with Points[3].X dragged to 15. Then maxX is 15 and minX stays
// 0, so the anchor is x 0 and sx = 15 / 10 = 1.5, while sy stays 1.
void TGGrupo::FitChildrenToPoints() {
  if (Points.size() != 4) return;
  double minX = FrameMinX, maxX = FrameMaxX, minY = FrameMinY, maxY = FrameMaxY;
  // Each corner only speaks for the coordinates it moved; later corners win.
  if (Points[0].X != FrameMinX) minX = Points[0].X;
  if (Points[0].Y != FrameMinY) minY = Points[0].Y;
  if (Points[1].X != FrameMinX) minX = Points[1].X;
  if (Points[1].Y != FrameMaxY) maxY = Points[1].Y;
  if (Points[2].X != FrameMaxX) maxX = Points[2].X;
  if (Points[2].Y != FrameMinY) minY = Points[2].Y;
  if (Points[3].X != FrameMaxX) maxX = Points[3].X;
  if (Points[3].Y != FrameMaxY) maxY = Points[3].Y;

  // When a minimum side moved, the opposite maximum side stays put, and the other way round.
  const double fixedX = minX != FrameMinX ? FrameMaxX : FrameMinX;
  const double fixedY = minY != FrameMinY ? FrameMaxY : FrameMinY;
  const double oldWidth = FrameWidth(), oldHeight = FrameHeight();
  // A frame of zero width or height cannot be scaled from, so the points are left as they are.
  if (oldWidth != 0 && oldHeight != 0)
    Transform(fixedX, fixedY, 0, (maxX - minX) / oldWidth, (maxY - minY) / oldHeight);
}

void TGGrupo::FitToBox(double minX, double minY, double maxX, double maxY) {
  // Reversed box corners are accepted and put in order first.
  if (minX > maxX) std::swap(minX, maxX);
  if (minY > maxY) std::swap(minY, maxY);
  // The whole name is kept, not only a block name, so that fitting never renames a group.
  const std::string savedName = Name;
  Name.clear();
  Recalculate();
  const double boxWidth = maxX - minX, boxHeight = maxY - minY;
  // Rescales about the origin only when a side differs from the box by more than 0.0001. The move
  // that follows then puts the top-left corner on the box.
  if (std::fabs(boxWidth - FrameWidth()) > 0.0001 || std::fabs(boxHeight - FrameHeight()) > 0.0001)
    Transform(0, 0, 0, ScaleTo(boxWidth, FrameWidth()), ScaleTo(boxHeight, FrameHeight()));
  const double left = MinX(), top = MinY();
  if (left != minX || top != minY) Move(minX - left, minY - top);
  // A second recalculation settles the frame after the move, before the name is put back.
  Recalculate();
  Name = savedName;
}

bool TGGrupo::OverlapsBox(double x1, double y1, double x2, double y2, double marginMm,
                          double& shift) const {
  // The margin is given in mm and converted to cm. The overlap test is strict, so touching edges
  // do not count.
  const double m = marginMm / 10;
  if (x1 - m < FrameMaxX && x2 + m > FrameMinX && y1 - m < FrameMaxY && y2 + m > FrameMinY) {
    // How far the box would move right to clear the frame. Example: frame x 0..5, x1 3 and a 5 mm
    // margin give 5 - 2.5 = 2.5.
    shift = FrameMaxX - (x1 - m);
    return true;
  }
  shift = 0;
  return false;
}

// Owners without pages have nowhere to put a block.
void ObjectOwner::PlaceBlock(std::unique_ptr<TGGrupo> block, bool pageBreakAfter) {
  (void)block;
  (void)pageBreakAfter;
}

}  // namespace pel
