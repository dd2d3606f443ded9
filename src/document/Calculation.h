#pragma once
// The calculation pass of a document: calculators run and publish their variables, then
// the expression strings of the objects (points, pen width, pen colour, fill colour) are
// resolved against those variables and the objects' own values. TGPagina::RunCalculations
// is the entry point; calculators run through the document's context (its calculator
// runner). The pieces below are shared with the calculator object and tests.
#include <optional>
#include <string>
#include <vector>

#include "scripting/Templates.h"

namespace pel {

class TGObjeto;

// The names an object's expressions may use about the object itself, with their values:
// "[OBJ.NPUNTOS]" (number of points), "[OBJ.GROSOR]" (pen width), "[OBJ.COLOR]" (pen
// colour), "[OBJ.INTERIOR]" (fill colour), all decimal integers, then "[P(1)X]",
// "[P(1)Y]", "[P(2)X]"... the coordinates in cm in the general real format with ".".
// Clears both lists first.
void ObjectVariables(TGObjeto& object, std::vector<std::string>& names,
                     std::vector<std::string>& values);

// The text an expression stands for: upper-cased (ASCII letters), evaluated against the
// calculators' variables and then against the object's own names (ignoring case, numeric
// block results with "."). Nothing for an empty expression and for a result that still
// holds "[" or "{" (something unknown): the property then keeps its value. Throws
// ECircularReplacement for a circular replacement value.
// Blocks run under `settings`.
std::optional<std::string> ResolveExpression(const std::string& expression,
                                             const TemplateLists& calculatorVariables,
                                             const TemplateLists& objectVariables,
                                             const ScriptSettings& settings = {});

}  // namespace pel
