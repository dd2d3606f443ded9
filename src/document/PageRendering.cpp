// Turning the current sheet into drawing calls, and the calculation pass that brings
// computed content (calculator results, object expressions) up to date before drawing.
#include <string>
#include <vector>

#include "document/GPagina.h"
#include "drawing/Glaser.h"
#include "objects/GObjeto.h"
#include "support/Encoding.h"
#include "support/Numbers.h"
#include "support/UserLocale.h"

namespace pel {

namespace {

// A real as the user reads it: the file format's text with the locale's decimal separator.
std::string LocaleReal(double value) {
  std::string text = FloatToText(value);
  const char separator = CurrentLocale().decimalSeparator;
  if (separator != '.') {
    for (char& c : text)
      if (c == '.') c = separator;
  }
  return text;
}

// The names an object's own expressions may use, with their values.
void ObjectNames(TGObjeto& object, std::vector<std::string>& names, std::vector<std::string>& values) {
  names.clear();
  values.clear();
  names.reserve(4 + 2 * object.Points.size());
  values.reserve(names.capacity());
  names.emplace_back("[OBJ.NPUNTOS]");
  values.push_back(std::to_string(object.Points.size()));
  names.emplace_back("[OBJ.GROSOR]");
  values.push_back(std::to_string(object.GetPenWidth()));
  names.emplace_back("[OBJ.COLOR]");
  values.push_back(std::to_string(object.GetColor()));
  names.emplace_back("[OBJ.INTERIOR]");
  values.push_back(std::to_string(object.GetFillColor()));
  for (size_t i = 0; i < object.Points.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    names.push_back("[P(" + n + ")X]");
    values.push_back(LocaleReal(object.Points[i].X));
    names.push_back("[P(" + n + ")Y]");
    values.push_back(LocaleReal(object.Points[i].Y));
  }
}

// The text an expression stands for, or false when it is empty or still refers to
// something unknown (the property then keeps its value).
bool ResolveExpression(const std::string& expression, const std::vector<std::string>& calcNames,
                       const std::vector<std::string>& calcValues,
                       const std::vector<std::string>& objectNames,
                       const std::vector<std::string>& objectValues, std::string& result) {
  if (expression.empty()) return false;
  result = UpperAscii(expression);
  EvaluateObjectTemplate(result, calcNames, calcValues, true);
  EvaluateObjectTemplate(result, objectNames, objectValues, true);
  return result.find('[') == std::string::npos && result.find('{') == std::string::npos;
}

// Runs every calculator of the document and collects its variables as names
// "[CALC.VAR]" with their value texts. Calculator objects arrive with the scripting
// layer; until then a document has none and the lists stay empty.
void RunCalculators(TGPagina&, std::vector<std::string>&, std::vector<std::string>&) {}

struct CalculatingScope {
  explicit CalculatingScope(TGPagina& d) : document(d) { document.Calculating = true; }
  ~CalculatingScope() { document.Calculating = false; }
  TGPagina& document;
};

}  // namespace

void TGPagina::RunCalculations() {
  CalculatingScope scope(*this);
  NeedsRecalc = false;
  std::vector<std::string> calcNames, calcValues;
  RunCalculators(*this, calcNames, calcValues);

  // Calculators may have added sheets and objects: counts are taken afresh.
  std::vector<std::string> objectNames, objectValues;
  std::string text;
  const int sheetCount = SheetCount();
  for (int si = 0; si < sheetCount; ++si) {
    TGHoja* sheet = Sheet(si);
    if (!sheet) continue;
    for (int oi = 0; oi < sheet->ObjectCount(); ++oi) {
      TGObjeto* object = sheet->Object(oi);
      if (!object || !object->HasExpressions()) continue;
      ObjectNames(*object, objectNames, objectValues);
      const auto resolve = [&](const std::string& expression) {
        return ResolveExpression(expression, calcNames, calcValues, objectNames, objectValues, text) &&
               !text.empty();
      };
      if (resolve(object->PointsExpr)) {
        object->SetPointsFromText(text, kKeepExpression);
        object->SetDirty(true);
      }
      if (resolve(object->WidthExpr)) {
        object->SetPenWidth(RoundHalfEven32(ParseNumber(text)));
        object->SetDirty(true);
      }
      if (resolve(object->ColorExpr)) {
        object->SetColor(RoundHalfEven32(ParseNumber(text)));
        object->SetDirty(true);
      }
      if (resolve(object->FillExpr)) {
        object->SetFilled(true);
        object->SetFillColor(RoundHalfEven32(ParseNumber(text)));
        object->SetDirty(true);
      }
    }
  }
}

void TGPagina::DrawSheet(TGLaser& surface) {
  if (surface.PageWidth != PageWidth()) surface.Create(nullptr, PageWidth(), PageHeight());
  if (NeedsRecalc) RunCalculations();
  surface.ClearPage();

  TGHoja& sheet = CurrentSheet();
  // Indexes, not iterators: nothing may add objects while drawing, but a stale iterator
  // would be a crash where a fresh count is merely a different picture.
  for (int i = 0; i < sheet.ObjectCount(); ++i) {
    TGObjeto* object = sheet.Object(i);
    if (!object || object->Hidden) continue;
    if (!surface.IsScreen && object->NoPrint) continue;
    try {
      object->Draw(surface);
    } catch (...) {
      // One broken object must not cost the reader the rest of the page.
    }
    if (surface.IsScreen) {
      try {
        object->DrawMarks(surface);
      } catch (...) {
      }
    }
  }

  // The copyright block is drawn over everything here once the header block can draw
  // itself.
}

}  // namespace pel
