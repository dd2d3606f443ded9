#pragma once
// The scale of a chart (TGEscala) and its tick labels (TGRotulos). Neither is stored: the
// chart makes its scale on its first recalculation and the scale produces the grid lines
// and the labels afresh every time it draws, from the chart's ranges and mapping. The
// label list drops labels that would overlap, keeping the one with the larger font.
//
// Lengths in cm in the chart's unrotated frame; grid lines and labels are turned by the
// chart's angle about its origin just before they are drawn.
#include <memory>
#include <string>
#include <vector>

#include "objects/GSuper.h"

namespace pel {

class TGGrafica;

// Axis numbers of the scale.
constexpr int kAxisX = 1;
constexpr int kAxisY = 2;

// An owning list of tick labels: single-line texts under the plot for x, right-aligned
// one-line memos left of it for y.
class TGRotulos {
 public:
  explicit TGRotulos(TGGrafica* chart) : Chart(chart) {}

  struct Label {
    std::unique_ptr<TGTextoObj> Object;
    int Axis = kAxisX;
  };
  // Not owned.
  TGGrafica* Chart;
  std::vector<Label> Items;

  void Clear() { Items.clear(); }
  // A label of kind 0 (tenth step), 1 (fifth step) or 2 (other lines) at `position`: the
  // paper x of an x tick or the paper y of a y tick. Measured at once.
  void Add(int axis, int kind, double position, const std::string& text);
  // Removes labels whose boxes come within 0.05 cm of an earlier one, the smaller font
  // going (the later label on equal fonts), until no pair overlaps.
  void RemoveOverlaps();
  // Each label, turned by the chart's angle about its origin.
  void Draw(TGLaser& surface);
  // The texts of one axis's labels, in list order.
  std::vector<std::string> Texts(int axis) const;
};

// How an axis is graded: the step the ticks start with (it grows tenfold at each tenth
// line of a logarithmic axis), the first tick and whether every line is labelled.
struct TAxisGrading {
  double Step = 1;
  double Start = 0;
  bool LabelsAll = false;
};

class TGEscala : public TGSuper {
 public:
  // The scale of `chart` (not owned): its font name, its grid colour as text colour.
  explicit TGEscala(TGGrafica* chart);

  std::unique_ptr<TGRotulos> Labels;
  TGGrafica* Chart;

  // The step and first tick of axis kAxisX or kAxisY for the chart's current layout.
  TAxisGrading Grading(int axis) const;
  // Makes the grid lines of both axes (appended to `lines` when not null, in drawing
  // order, in the unrotated frame) and the tick labels, overlaps removed.
  void Build(TGObjectList* lines);
  // The tick label text of `value` on an axis of step `step`: whole numbers from step 1
  // up, otherwise as many decimals as the step needs (the user's decimal separator).
  static std::string TickText(double value, double step);

  // Grid and labels (not during a fast redraw), then the plot frame.
  void Draw(TGLaser& surface) override;
  const char* ClassName() const override { return "TGEscala"; }

 private:
  void BuildAxis(int axis, TGObjectList* lines);
  void DrawFrame(TGLaser& surface);
};

}  // namespace pel
