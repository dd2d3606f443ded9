#pragma once
// The calculation pass of a document: calculators run and publish their variables, then
// the expression strings of the objects (points, pen width, pen colour, fill colour) are
// resolved against those variables and the objects' own values. TGPagina::RunCalculations
// is the entry point; the pieces below are shared with the calculator object and tests.
#include <optional>
#include <string>
#include <vector>

#include "scripting/Templates.h"

namespace pel {

class TGObjeto;

// Runs `object` when it is a calculator (a calculator that has run and not changed since
// does nothing) and appends, for each of its variables in order, the name
// "[" CalcName "." VarName "]" to `names` and the variable's value text to `values`,
// making the calculator the owner of variables that have none. Returns false, touching
// nothing, for every other object. Script errors are the calculator's to report.
using CalculatorRunner = bool (*)(TGObjeto& object, std::vector<std::string>& names,
                                  std::vector<std::string>& values);
// Installs the runner of the calculator class and returns the one it replaces. Until one
// is installed no object is a calculator.
CalculatorRunner SetCalculatorRunner(CalculatorRunner runner);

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
std::optional<std::string> ResolveExpression(const std::string& expression,
                                             const TemplateLists& calculatorVariables,
                                             const TemplateLists& objectVariables);

}  // namespace pel
