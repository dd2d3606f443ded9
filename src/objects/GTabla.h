#pragma once
// Tables and their cells. A table (TGTabla) is a composite whose rectangle is divided into
// Rows x Columns equal slots; it draws its own frame and holds its cells in its
// MemberGroup. A cell (TGCelda) stands on the grid by row and column, may span several
// rows and columns, draws its outline and shows its text through an embedded memo that
// fills the cell less its margins, centred vertically, the font shrinking until the text
// fits. Only cells that were created exist: empty slots draw nothing.
//
// Cell geometry is always derived from the table: moving, turning or re-dividing the table
// moves every cell at its next recalculation. Lengths in cm; rows and columns count from 1.
#include <array>
#include <memory>
#include <string>

#include "objects/GMemo.h"
#include "objects/GSuper.h"

namespace pel {

class TGCelda;

class TGTabla : public TGSuper {
 public:
  // The record constructor: the composite from (0, 0) to (1, 1), no grid yet.
  TGTabla();
  // A table from (x0, y0) to (x1, y1): 10 x 10 slots, cell margin 0.1, pen width 4, double
  // frame.
  TGTabla(double x0, double y0, double x1, double y1);
  // Cells still in the table forget it before they go with the member group.
  ~TGTabla() override;

  // Slots along the y side and along the x side.
  int32_t Rows = 0;
  int32_t Columns = 0;
  // Margin given to new cells, cm, never negative.
  double CellMargin = 0;

  void SetRows(int32_t rows);
  void SetColumns(int32_t columns);
  // Negative margins are stored as 0.
  void SetCellMargin(double margin);
  // XLength / max(1, Columns) and YLength / max(1, Rows), from the last Recalculate.
  double ColumnWidth() const;
  double RowHeight() const;

  // A new cell of this table (owned by its MemberGroup, appended last) at row and column,
  // spanning rowSpan rows and colSpan columns; it takes the table's margin and style.
  // Nothing checks that it lies inside the grid.
  TGCelda* AddCell(int32_t row, int32_t col, int32_t rowSpan, int32_t colSpan);
  // Destroys a cell of this table: it leaves the member group and the table is marked
  // dirty. Nothing when the cell is not a member.
  void DestroyCell(TGCelda* cell);
  // The members that are cells, in list order.
  std::vector<TGCelda*> Cells() const;

  // ---- Overridden operations.
  // The record holds the cells; there is no trailer.
  void SaveToStream(TStream& s) override;
  // Every cell read gets SetTable(this) and keeps its own margins and style.
  void CreateFromStream(TStream& s) override;
  // Lengths and points, the frame, and the cells marked for recalculation.
  void Recalculate() override;
  ObjectTag Tag() const override { return ObjectTag::Tabla; }
  const char* ClassName() const override { return "TGTabla"; }
};

class TGCelda : public TGTextoObj {
 public:
  // The record constructor: a cell without table at row 0, column 0, spans 0.
  TGCelda();
  // A cell without table; SetTable (or TGTabla::AddCell) places it. Framed, horizontal,
  // margins 0.1, an empty memo centred vertically that shrinks its font to fit.
  TGCelda(int32_t row, int32_t col, int32_t rowSpan, int32_t colSpan);
  // Marks the table (when it still has one) dirty: it lost a cell.
  ~TGCelda() override;

  // Read from a file: SetTable keeps the cell's own margins and style.
  bool Loaded = false;
  // Corners A, B, C, D (top-left, top-right, bottom-right, bottom-left in the table's
  // frame), set by Recalculate.
  std::array<TGPoint, 4> Outline{};
  // The owning table, or null. Not owned; the table clears it when it goes.
  TGTabla* Table = nullptr;
  int32_t Row = 0;
  int32_t Col = 0;
  int32_t RowSpan = 0;
  int32_t ColSpan = 0;
  // Inner margins, cm: left and right, top and bottom.
  double MarginX = 0.1;
  double MarginY = 0.1;
  // Draws its outline and fill.
  bool Framed = true;
  // The text turned a quarter, reading upward.
  bool Vertical = false;
  // Holds the text and its layout; owned, never null.
  std::unique_ptr<TGMemo> Memo;

  // Joins the table (nothing for null): angles follow the table (the memo of a vertical
  // cell a quarter back); unless Loaded, the cell takes the table's cell margin and style
  // and passes its style to the memo, unfilled.
  void SetTable(TGTabla* table);
  // MarginX := max(0, margin); MarginY := max(0, 0.2 x margin).
  void SetMargin(double margin);

  // ---- Overridden operations.
  // Plain fill switch (a cell's fill is its background, wanted).
  void SetFilled(bool on) override;
  // The cell's own change, then the memo's.
  void SetFontName(const std::string& name) override;
  void SetFontSize(int32_t size) override;
  // Outline (when Framed) and the memo with the cell's text colour and bold flag.
  void Draw(TGLaser& surface) override;
  // Writes nothing for a cell without table.
  void SaveToStream(TStream& s) override;
  // Also reads the older record that ends right after the memo.
  void CreateFromStream(TStream& s) override;
  // Outline, memo box and the cell's two points from the table's grid. Does not raise the
  // owner's NeedsRecalc.
  void Recalculate() override;
  void Transform(double cx, double cy, double angle, double sx, double sy) override;
  // The memo's paragraphs, each followed by CR LF.
  std::string GetText() override;
  // The memo's paragraphs := the text cut at its line breaks.
  void SetText(const std::string& text) override;
  void SetAlignment(int32_t value) override;
  ObjectTag Tag() const override { return ObjectTag::Celda; }
  const char* ClassName() const override { return "TGCelda"; }
};

}  // namespace pel
