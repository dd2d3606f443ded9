#include "document/Calculation.h"

#include <exception>
#include <optional>

#include "document/GPagina.h"
#include "objects/GObjeto.h"
#include "support/Encoding.h"
#include "support/Messages.h"
#include "support/Numbers.h"

namespace pel {

namespace {

// Calculators on one sheet are stacked this far apart (cm), the first at the top.
constexpr double kCalculatorSpacing = 1.5;

// Clears Calculating however the pass ends.
class CalculatingScope {
 public:
  explicit CalculatingScope(TGPagina& document) : document_(document) { document_.Calculating = true; }
  ~CalculatingScope() { document_.Calculating = false; }
  CalculatingScope(const CalculatingScope&) = delete;
  CalculatingScope& operator=(const CalculatingScope&) = delete;

 private:
  TGPagina& document_;
};

// Keeps the first error of the pass; the pass itself goes on with the next object.
class PassErrors {
 public:
  void Note(const std::exception& e) {
    if (first_.empty()) first_ = e.what();
  }
  void Report() const {
    if (!first_.empty()) ShowMessage(first_);
  }

 private:
  std::string first_;
};

// A number from an expression: nothing when it resolved to no text at all (a text block
// that assigned nothing). Read as 0 such a result would make the object vanish: a pen of
// width 0, black on black, a black fill; leaving the property as it was is what the
// author of the expression can have meant.
std::optional<int32_t> ResolvedNumber(const std::optional<std::string>& text) {
  if (!text || TrimBlanks(*text).empty()) return std::nullopt;
  return RoundHalfEven32(ParseNumber(*text));
}

// Applies the resolved expressions of one object, in the order points, width, colour, fill.
void ResolveObject(TGObjeto& object, const TemplateLists& calculatorVariables,
                   const ScriptSettings& settings) {
  std::vector<std::string> names, values;
  ObjectVariables(object, names, values);
  const TemplateLists own = TemplateLists::Build(names, values);

  if (const auto text = ResolveExpression(object.PointsExpr(), calculatorVariables, own, settings);
      text && !text->empty()) {
    object.SetPointsFromText(*text, kKeepExpression);
    object.SetDirty(true);
  }
  if (const auto width = ResolvedNumber(ResolveExpression(object.WidthExpr(), calculatorVariables, own, settings))) {
    object.SetPenWidth(*width);
    object.SetDirty(true);
  }
  if (const auto color = ResolvedNumber(ResolveExpression(object.ColorExpr(), calculatorVariables, own, settings))) {
    object.SetColor(*color);
    object.SetDirty(true);
  }
  if (const auto fill = ResolvedNumber(ResolveExpression(object.FillExpr(), calculatorVariables, own, settings))) {
    object.SetFilled(true);
    object.SetFillColor(*fill);
    object.SetDirty(true);
  }
}

}  // namespace

void ObjectVariables(TGObjeto& object, std::vector<std::string>& names,
                     std::vector<std::string>& values) {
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
  // Coordinates go in with "." whatever the locale: they end up in point lists, which a
  // "," would cut in two, and "1,234" would read back as a thousand.
  for (size_t i = 0; i < object.Points.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    names.push_back("[P(" + n + ")X]");
    values.push_back(FloatToText(object.Points[i].X));
    names.push_back("[P(" + n + ")Y]");
    values.push_back(FloatToText(object.Points[i].Y));
  }
}

std::optional<std::string> ResolveExpression(const std::string& expression,
                                             const TemplateLists& calculatorVariables,
                                             const TemplateLists& objectVariables,
                                             const ScriptSettings& settings) {
  if (expression.empty()) return std::nullopt;
  std::string text = UpperAscii(expression);
  // The variables' values stay data from the first evaluation to the end of the second.
  EvaluateTemplateKeepingData(text, calculatorVariables, true, BlockNumbers::Point, settings);
  EvaluateTemplateKeepingData(text, objectVariables, true, BlockNumbers::Point, settings);
  if (text.find_first_of("[{") != std::string::npos) return std::nullopt;
  ReleaseTemplateData(text);
  return text;
}

void TGPagina::RunCalculations() {
  CalculatingScope calculating(*this);
  NeedsRecalc = false;
  PassErrors errors;

  // Calculators first: their variables feed every expression of the document. They may
  // add sheets and objects while they run; those wait for the next pass.
  const ProgramContext& context = Context();
  ScriptSettings settings = context.scripts;
  settings.run = run_.get();
  run_->budget.StartPass();
  std::vector<std::string> calcNames, calcValues;
  if (context.calculators) {
    const int sheetCount = SheetCount();
    for (int si = 0; si < sheetCount; ++si) {
      TGHoja* sheet = Sheet(si);
      if (!sheet) continue;
      const int objectCount = sheet->ObjectCount();
      int stacked = 0;
      for (int oi = 0; oi < objectCount; ++oi) {
        TGObjeto* object = sheet->Object(oi);
        if (!object) continue;
        try {
          if (!context.RunCalculator(*object, calcNames, calcValues, &settings)) continue;
          settings.Progress();
          if (TGPoint* first = object->Point(0)) first->Y = stacked * kCalculatorSpacing;
          ++stacked;
        } catch (const std::exception& e) {
          errors.Note(e);
        }
      }
    }
  }
  const TemplateLists calculatorVariables = TemplateLists::Build(calcNames, calcValues);

  for (int si = 0; si < SheetCount(); ++si) {
    TGHoja* sheet = Sheet(si);
    if (!sheet) continue;
    for (int oi = 0; oi < sheet->ObjectCount(); ++oi) {
      TGObjeto* object = sheet->Object(oi);
      if (!object || !object->HasExpressions()) continue;
      // One object's broken expression must not keep the others from their values.
      try {
        ResolveObject(*object, calculatorVariables, settings);
      } catch (const std::exception& e) {
        errors.Note(e);
      }
    }
  }
  errors.Report();
  // The boxes the pass held back are summed up in its last one.
  if (const std::optional<std::string> summary = run_->budget.TakeSummary()) ShowMessage(*summary);
}

}  // namespace pel
