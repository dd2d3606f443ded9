// The drawing library's tables: cells placed by row and column, and the table's own frame
// and font.
#include <algorithm>

#include "objects/GTabla.h"
#include "scripting/Calculator.h"
#include "scripting/DrawingLibFunctions.h"
#include "support/Messages.h"

namespace pel::drawlib {

namespace {

// The cell m of table `table` for ModCelda and GiraCelda, showing the function's messages
// when the object is no table or the table has no cell m.
TGCelda* CellFor(ScriptEngine& e, TGCalc* calc, const Value& table, const Value& m, const std::string& function) {
  auto* t = dynamic_cast<TGTabla*>(ObjectAt(calc, table));
  if (!t) {
    Show(e, "Has usado " + function + " pero el parametro segundo no es una tabla!");
    return nullptr;
  }
  const int count = t->MemberGroup->ChildCount();
  if (m.i < 0 || m.i >= count) {
    Show(e, function + ": Intentas cambiar la celda Nº" + std::to_string(m.i + 1) + " pero la tabla solo tiene " +
         std::to_string(count) + " celdas.");
    return nullptr;
  }
  return dynamic_cast<TGCelda*>(t->MemberGroup->Child(static_cast<int>(m.i)));
}

}  // namespace

void PonCelda(ScriptEngine& e, Args a, Value& r) {
  TGCalc* calc = CalcOf(e, a[0], "PonCelda");
  r = Value::Integer(0);
  if (!calc) return;
  auto* table = dynamic_cast<TGTabla*>(ObjectAt(calc, a[1]));
  if (!table) {
    Show(e, "Intentas añadir una nueva celda\ra un objeto que no es una Tabla.\rRevisa las instrucciones "
         "\"PonCelda\"\rdentro de la calculadora \"" + NoTr(NameOf(calc)) + "\".");
    return;
  }
  if (!TakeObject(e, a[6].s.size())) return;
  const int32_t row = Int32(a[2].i), col = Int32(a[3].i), rowSpan = Int32(a[4].i), colSpan = Int32(a[5].i);
  TGCelda* cell = table->AddCell(row, col, rowSpan, colSpan);
  cell->SetText(a[6].s);
  cell->Memo->SetAlignment(Int32(a[7].i));
  // A colour that is no integer ends the run here, the cell made so far staying.
  if (!a[8].s.empty()) cell->SetColor(StrictInteger(a[8].s));
  if (!a[9].s.empty()) {
    cell->SetFilled(true);
    cell->SetFillColor(StrictInteger(a[9].s));
  }
  const int64_t lastRow = static_cast<int64_t>(row) + rowSpan - 1;
  const int64_t lastCol = static_cast<int64_t>(col) + colSpan - 1;
  if (lastRow > table->Rows) table->SetRows(Int32(lastRow));
  if (lastCol > table->Columns) table->SetColumns(Int32(lastCol));
  r = Value::Integer(table->MemberGroup->ChildCount() - 1);
}

void ModCelda(ScriptEngine& e, Args a, Value&) {
  TGCalc* calc = CalcOf(e, a[0], "ModCelda");
  if (!calc) return;
  TGCelda* cell = CellFor(e, calc, a[1], a[2], "ModCelda");
  if (!cell) return;
  const FontArg font = ParseFontArg(a[3].s);
  cell->SetFontName(font.name);
  cell->SetFontSize(Int32(a[4].i));
  cell->SetBold(font.bold);
}

void GiraCelda(ScriptEngine& e, Args a, Value&) {
  TGCalc* calc = CalcOf(e, a[0], "GiraCelda");
  if (!calc) return;
  TGCelda* cell = CellFor(e, calc, a[1], a[2], "GiraCelda");
  if (!cell) return;
  cell->Vertical = !cell->Vertical;
  cell->SetDirty(true);
}

void ModTabla(ScriptEngine& e, Args a, Value&) {
  TGCalc* calc = CalcOf(e, a[0], "ModTabla");
  if (!calc) return;
  auto* table = dynamic_cast<TGTabla*>(ObjectAt(calc, a[1]));
  if (!table) {
    Show(e, "Has usado ModTabla pero el parametro segundo no es una tabla!");
    return;
  }
  table->DoubleFrame = a[2].i != 0;
  const FontArg font = ParseFontArg(a[3].s);
  table->SetFontName(font.name);
  table->SetFontSize(Int32(a[4].i));
  table->SetBold(font.bold);
  table->SetDirty(true);
}

}  // namespace pel::drawlib
