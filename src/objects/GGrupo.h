#pragma once
// A group: an ordered list of child objects handled as one. It draws them in order, moves,
// scales and turns them together, forwards style changes to them and keeps a frame, the
// union of their bounding boxes. A group whose name begins with "BLO-" is a block: the
// document finds blocks by name to place, replace or fill them, signature fields are
// blocks, and calculators collect what their scripts draw in a group.
//
// Coordinates in cm. The group's four points mirror its frame: point 0 (min x, min y),
// point 1 (min x, max y), point 2 (max x, min y), point 3 (max x, max y). Moving a point
// directly resizes the group at its next Recalculate; a points expression gives a single
// point, the new top-left corner, and moves the group as a whole.
#include <memory>
#include <string>
#include <vector>

#include "objects/GObjeto.h"

namespace pel {

// The prefix that makes a group a block.
inline constexpr std::string_view kBlockPrefix = "BLO-";

class TGGrupo : public TGObjeto {
 public:
  // No children, empty name, four points at (0, 0); moves as a whole.
  TGGrupo();
  // Destroys the children, last first.
  ~TGGrupo() override;

  // "BLO-" + block name for a block; usually empty otherwise. Windows-1252.
  std::string Name;
  // The members, owned, drawn in list order. Code that adds children directly must give
  // them the group's owner (SetOwner, or AddChild which does it).
  TGObjectList Children;
  // Union of the children's bounding boxes as of the last UpdateFrame, in cm.
  double FrameMinX = 0;
  double FrameMaxX = 0;
  double FrameMinY = 0;
  double FrameMaxY = 0;

  // ---- Overridden operations.
  int32_t GetColor() override;
  void SetColor(int32_t color) override;
  int32_t GetFillColor() override;
  void SetFillColor(int32_t color) override;
  bool IsFilled() override;
  void SetFilled(bool on) override;
  int32_t GetPenWidth() override;
  void SetPenWidth(int32_t width) override;
  std::string GetFontName() override;
  void SetFontName(const std::string& name) override;
  int32_t GetFontSize() override;
  void SetFontSize(int32_t size) override;
  void SetOwner(ObjectOwner* owner) override;
  // Draws every child in order; a child that fails to draw does not stop the others.
  void Draw(TGLaser& surface) override;
  void SaveToStream(TStream& s) override;
  // Reads the name, the optional points expression and the children (nested groups to
  // any depth, bounded by the factory's nesting limit), then the trailer.
  void CreateFromStream(TStream& s) override;
  void Recalculate() override;
  void Move(double dx, double dy) override;
  // Blocks never turn (the angle is taken as 0). Nothing happens when the scale would
  // shrink the frame to 1 mm or less. Rectangles and other shapes that cannot turn are
  // replaced by their converted form before a rotation.
  void Transform(double cx, double cy, double angle, double sx, double sy) override;
  bool ApplyVariables(const std::vector<std::string>& names, const std::vector<std::string>& values,
                      bool useTemplate, bool ignoreCase) override;
  bool StripPlaceholders() override;
  void SnapToGrid(double stepX, double stepY) override;
  void Fade(bool on) override;
  ObjectTag Tag() const override { return ObjectTag::Grupo; }
  const char* ClassName() const override { return "TGGrupo"; }

  // ---- Group operations.
  bool IsBlock() const;
  // The name without every leading "BLO-" for a block; empty for any other group.
  std::string BlockName() const;
  // Empty name: Name becomes empty. Otherwise Name := "BLO-" + name without its leading
  // "BLO-" prefixes.
  void SetBlockName(const std::string& name);

  // Null when i is out of range.
  TGObjeto* Child(int i) const;
  TGObjeto* LastChild() const;
  int ChildCount() const { return static_cast<int>(Children.size()); }
  // Appends a child (taking ownership), gives it the group's owner and returns it.
  TGObjeto* AddChild(std::unique_ptr<TGObjeto> child);
  // Destroys the children from the last to the first.
  void ClearChildren();

  double FrameWidth() const { return FrameMaxX - FrameMinX; }
  double FrameHeight() const { return FrameMaxY - FrameMinY; }

  // Recomputes the frame from the children (recalculating dirty ones; a child that fails
  // is reported and counted as it stands) and sets the four points from it. An empty group
  // has the frame (0, 0, 0, 0).
  void UpdateFrame();
  // Scales the children so that the frame follows points that were moved directly; the
  // corner opposite to what moved stays put.
  void FitChildrenToPoints();
  // Scales and moves the group into the box (corners in any order). The name is kept.
  void FitToBox(double minX, double minY, double maxX, double maxY);
  // Whether the box grown by marginMm millimetres on every side overlaps the frame; when
  // it does, `shift` is how far right the box must move to clear the group (else 0).
  bool OverlapsBox(double x1, double y1, double x2, double y2, double marginMm, double& shift) const;

 private:
  void SetPointsFromFrame();
  bool PointsMatchFrame() const;
};

}  // namespace pel
