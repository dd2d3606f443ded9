#include "objects/GTabla.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "drawing/Glaser.h"
#include "format/VXStreams.h"
#include "objects/ObjectFactory.h"
#include "support/TextLines.h"

namespace pel {

namespace {

constexpr std::string_view kBoldMarker = "<BOLD>";
constexpr std::string_view kNoFrame = "RECUADRO NO";
constexpr std::string_view kClosingPrefix = "[/";
// The bottom and top margins of a cell are this share of the side margins until the
// record says otherwise.
constexpr double kMarginYShare = 0.2;
// A cell's point 1 stands this far to the right of its centre, cm.
constexpr double kSecondPointOffset = 0.01;


// A field line follows: the record has not reached its closing line.
bool FieldFollows(TStream& s) {
  return !AtEndOfStream(s) && !PeekLine(s).starts_with(kClosingPrefix);
}

// Reads the group record that comes next. A record cut short before its group gives an
// empty group rather than a group that would swallow the objects after the table.
std::unique_ptr<TGGrupo> ReadGroup(TStream& s, ObjectOwner* owner) {
  auto group = std::make_unique<TGGrupo>();
  group->SetOwner(owner);
  if (PeekLine(s) == ObjectTagLine(ObjectTag::Grupo)) group->CreateFromStream(s);
  return group;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TGTabla

TGTabla::TGTabla() : TGSuper(0, 0, 1, 1) {}

TGTabla::TGTabla(double x0, double y0, double x1, double y1) : TGSuper(x0, y0, x1, y1) {
  DoubleFrame = true;
  SetPenWidth(4);
  Angle = 0;
  CellMargin = 0.1;
  Rows = 10;
  Columns = 10;
  SetDirty(true);
}

TGTabla::~TGTabla() {
  for (TGCelda* cell : Cells())
    if (cell->Table == this) cell->Table = nullptr;
}

void TGTabla::SetRows(int32_t rows) {
  Rows = rows;
  SetDirty(true);
}

void TGTabla::SetColumns(int32_t columns) {
  Columns = columns;
  SetDirty(true);
}

void TGTabla::SetCellMargin(double margin) {
  CellMargin = std::max(0.0, margin);
  SetDirty(true);
}

double TGTabla::ColumnWidth() const { return XLength / std::max(1, Columns); }
double TGTabla::RowHeight() const { return YLength / std::max(1, Rows); }

TGCelda* TGTabla::AddCell(int32_t row, int32_t col, int32_t rowSpan, int32_t colSpan) {
  auto cell = std::make_unique<TGCelda>(row, col, rowSpan, colSpan);
  TGCelda* added = cell.get();
  added->SetTable(this);
  MemberGroup->AddChild(std::move(cell));
  return added;
}

void TGTabla::DestroyCell(TGCelda* cell) {
  auto& members = MemberGroup->Children;
  const auto it = std::find_if(members.begin(), members.end(),
                               [cell](const auto& member) { return member.get() == cell; });
  if (!cell || it == members.end()) return;
  // Out of the list first, so that nothing can reach the cell while it goes.
  std::unique_ptr<TGObjeto> leaving = std::move(*it);
  members.erase(it);
  MemberGroup->SetDirty(true);
  SetDirty(true);
}

std::vector<TGCelda*> TGTabla::Cells() const {
  std::vector<TGCelda*> cells;
  for (const auto& member : MemberGroup->Children)
    if (auto* cell = dynamic_cast<TGCelda*>(member.get())) cells.push_back(cell);
  return cells;
}

void TGTabla::Recalculate() {
  TGSuper::Recalculate();
  BuildFrame();
  MemberGroup->SetDirty(true);
}

void TGTabla::SaveToStream(TStream& s) {
  WriteLine(s, ObjectTagLine(Tag()));
  WriteCommon(s);
  WriteInteger(s, Rows);
  WriteInteger(s, Columns);
  WriteFloat(s, CellMargin);
  WriteFloat(s, RoundedAngle());
  WriteInteger(s, GetFontSize());
  WriteInteger(s, GetColor());
  WriteLine(s, GetFontName());
  WriteLine(s, kBoldMarker);
  WriteBool(s, Bold);
  GeneratedGroup->SaveToStream(s);
  MemberGroup->SaveToStream(s);
  WriteBool(s, DoubleFrame);
  WriteLine(s, "[/" + std::string(ObjectTagName(Tag())) + "]");
}

void TGTabla::CreateFromStream(TStream& s) {
  ReadCommon(s);
  // Every field waits for its line: a record cut short must not take the lines of the
  // records after it.
  if (FieldFollows(s)) Rows = ReadInteger(s);
  if (FieldFollows(s)) Columns = ReadInteger(s);
  if (FieldFollows(s)) SetCellMargin(ReadFloat(s));
  if (FieldFollows(s)) Angle = ReadFloat(s);
  if (FieldFollows(s)) SetFontSize(ReadInteger(s));
  if (FieldFollows(s)) SetColor(ReadInteger(s));
  if (FieldFollows(s)) SetFontName(ReadLine(s));
  if (PeekLine(s) == kBoldMarker) {
    ReadLine(s);
    SetBold(ReadBool(s));
  }
  GeneratedGroup = ReadGroup(s, Owner);
  MemberGroup = ReadGroup(s, Owner);
  for (TGCelda* cell : Cells()) cell->SetTable(this);
  if (!AtEndOfStream(s) && !PeekLine(s).starts_with("[")) DoubleFrame = ReadBool(s);
  SetDirty(true);
  SkipToLine(s, kClosingPrefix);
}

// ---------------------------------------------------------------------------------------
// TGCelda

TGCelda::TGCelda() : TGCelda(0, 0, 0, 0) {}

TGCelda::TGCelda(int32_t row, int32_t col, int32_t rowSpan, int32_t colSpan)
    : Row(row), Col(col), RowSpan(rowSpan), ColSpan(colSpan) {
  Loaded = false;
  SetDirty(true);
  Framed = true;
  Memo = std::make_unique<TGMemo>(0, 0, 0, 1, 1, nullptr);
  Memo->SetColor(GetColor());
  Memo->VAlign = 1;
  Memo->AutoSize = kAutoSizeShrink;
  Vertical = false;
  MarginX = 0.1;
  MarginY = 0.1;
  Points = {{0, 0}, {1, 1}};
}

TGCelda::~TGCelda() {
  if (Table) Table->SetDirty(true);
}

void TGCelda::SetTable(TGTabla* table) {
  if (!table) return;
  Table = table;
  Angle = table->RoundedAngle();
  // A vertical cell's memo stands a quarter back, as its recalculation leaves it; a table
  // read and saved without drawing keeps the angle its boxes were stored with.
  Memo->Angle = table->RoundedAngle() - (Vertical ? std::numbers::pi / 2 : 0);
  table->SetDirty(true);
  SetDirty(true);
  if (Loaded) return;
  SetMargin(table->CellMargin);
  CopyStyle(*table, *this);
  CopyStyle(*this, *Memo);
  Memo->SetFilled(false);
}

void TGCelda::SetMargin(double margin) {
  MarginX = std::max(0.0, margin);
  MarginY = std::max(0.0, kMarginYShare * margin);
  SetDirty(true);
}

void TGCelda::SetFilled(bool on) { TGObjeto::SetFilled(on); }

void TGCelda::SetFontName(const std::string& name) {
  TGTextoObj::SetFontName(name);
  Memo->SetFontName(name);
}

void TGCelda::SetFontSize(int32_t size) {
  TGTextoObj::SetFontSize(size);
  Memo->SetFontSize(size);
}

void TGCelda::SetAlignment(int32_t value) {
  TGTextoObj::SetAlignment(value);
  Memo->SetAlignment(value);
}

std::string TGCelda::GetText() {
  std::string text;
  for (const std::string& paragraph : Memo->Paragraphs) {
    text += paragraph;
    text += "\r\n";
  }
  return text;
}

void TGCelda::SetText(const std::string& text) {
  Memo->Paragraphs = SplitLineBreaks(text);
  // The wrapped lines belong to the old text.
  Memo->SetDirty(true);
}

// ---------------------------------------------------------------------------------------
// Geometry

void TGCelda::Recalculate() {
  Memo->SetDirty(true);
  SetDirty(false);
  if (!Table) return;
  // Every cell of a table asks for the table's lengths; they are current unless the table
  // changed since its last recalculation, and rebuilding its frame once per cell would
  // cost a table of many cells dearly on every redraw.
  if (Table->Dirty) Table->Recalculate();
  Memo->Angle = Table->RoundedAngle();

  const TGPoint p0 = Table->Points.empty() ? TGPoint{} : Table->Points[0];
  const double w = Table->ColumnWidth(), h = Table->RowHeight();
  const double theta = RoundedAngle();
  const double c = std::cos(theta), s = std::sin(theta);
  auto at = [&](double along, double across) {
    return TGPoint{p0.X + along * c - across * s, p0.Y + along * s + across * c};
  };
  auto corner = [&](int32_t i, int32_t j) { return at(i * w, j * h); };
  Outline[0] = corner(Col - 1, Row - 1);
  Outline[1] = corner(Col + ColSpan - 1, Row - 1);
  Outline[2] = corner(Col + ColSpan - 1, Row + RowSpan - 1);
  Outline[3] = corner(Col - 1, Row + RowSpan - 1);

  // Points 1 and 2 go along the paper axes: the memo keeps their distances as its box and
  // turns them to its own angle.
  const TGPoint box = at((Col - 1) * w + MarginX, (Row - 1) * h + MarginY);
  Memo->Points.resize(std::max<size_t>(Memo->Points.size(), 3));
  Memo->Points[0] = box;
  Memo->Points[1] = {box.X + ColSpan * w - 2 * MarginX, box.Y};
  Memo->Points[2] = {box.X, box.Y + RowSpan * h - 2 * MarginY};
  if (Vertical) Memo->RotateQuarter();

  const TGPoint centre{(Outline[0].X + Outline[2].X) / 2, (Outline[0].Y + Outline[2].Y) / 2};
  Points = {centre, {centre.X + kSecondPointOffset, centre.Y}};
}

void TGCelda::Transform(double cx, double cy, double angle, double sx, double sy) {
  TGTextoObj::Transform(cx, cy, angle, sx, sy);
  Memo->SetOwner(Owner);
  Memo->Transform(cx, cy, angle, sx, sy);
  if (Table) Angle = Table->RoundedAngle();
  SetDirty(true);
}

// ---------------------------------------------------------------------------------------
// Drawing

void TGCelda::Draw(TGLaser& surface) {
  TGTextoObj::Draw(surface);
  if (Hidden) return;
  if (Framed) {
    std::vector<TPoint> px;
    px.reserve(Outline.size());
    for (const TGPoint& p : Outline) px.push_back({surface.PixelX(p.X), surface.PixelY(p.Y)});
    // Without a pen the outline takes the fill colour and vanishes into it; otherwise the
    // grid lines of a table share the table's colour whatever the cell's text colour.
    int32_t color = GetColor();
    if (GetPenWidth() == 0) color = Brush.Color;
    else if (Table) color = Table->GetColor();
    surface.SetPen(color, GetPenWidth());
    surface.SetBrush(Brush.Style, Brush.Color);
    surface.PolygonPx(px);
  }
  Memo->SetColor(GetColor());
  Memo->SetBold(Bold);
  Memo->Draw(surface);
}

// ---------------------------------------------------------------------------------------
// Record

void TGCelda::SaveToStream(TStream& s) {
  // A cell only means something on its table's grid.
  if (!Table) return;
  WriteLine(s, ObjectTagLine(Tag()));
  WriteCommon(s);
  WriteInteger(s, Row);
  WriteInteger(s, Col);
  WriteInteger(s, RowSpan);
  WriteInteger(s, ColSpan);
  WriteFloat(s, MarginX);
  WriteInteger(s, GetFontSize());
  WriteInteger(s, GetColor());
  WriteLine(s, GetFontName());
  WriteLine(s, kBoldMarker);
  WriteBool(s, Bold);
  Memo->SaveBody(s);
  if (!Framed) WriteLine(s, kNoFrame);
  WriteFloat(s, MarginY);
  WriteInteger(s, Memo->VAlign);
  WriteBool(s, Vertical);
  WriteBool(s, true);
  WriteLine(s, "[/" + std::string(ObjectTagName(Tag())) + "]");
}

void TGCelda::CreateFromStream(TStream& s) {
  ReadCommon(s);
  if (FieldFollows(s)) Row = ReadInteger(s);
  if (FieldFollows(s)) Col = ReadInteger(s);
  if (FieldFollows(s)) RowSpan = ReadInteger(s);
  if (FieldFollows(s)) ColSpan = ReadInteger(s);
  // Until the record gives its own MarginY, the older rule derives it from MarginX.
  if (FieldFollows(s)) SetMargin(ReadFloat(s));
  if (FieldFollows(s)) SetFontSize(ReadInteger(s));
  if (FieldFollows(s)) SetColor(ReadInteger(s));
  if (FieldFollows(s)) SetFontName(ReadLine(s));
  if (PeekLine(s) == kBoldMarker) {
    ReadLine(s);
    SetBold(ReadBool(s));
  }
  if (PeekLine(s) == ObjectTagLine(ObjectTag::Memo)) {
    auto memo = std::make_unique<TGMemo>();
    memo->CreateFromStream(s);
    Memo = std::move(memo);
  }
  if (PeekLine(s) == kNoFrame) {
    ReadLine(s);
    Framed = false;
  }
  // Older records end right after the memo (or the frame marker).
  if (FieldFollows(s)) MarginY = ReadFloat(s);
  if (FieldFollows(s)) Memo->VAlign = ReadInteger(s);
  if (FieldFollows(s)) Vertical = ReadBool(s);
  if (FieldFollows(s)) ReadLine(s);
  SkipToLine(s, kClosingPrefix);
  Loaded = true;
}

}  // namespace pel
