#pragma once
// Internal: the native functions of the utility library, one group per source file, and
// the helpers they share. The table that registers them is in VXLib.cpp.
#include <span>
#include <string>
#include <string_view>

#include "scripting/engine/ScriptEngine.h"

namespace pel::vxlib {

using script::ScriptEngine;
using script::Value;
using Args = std::span<Value>;

// VXLib.cpp: messages, choice, maths, statistics, curves.
void Msg(ScriptEngine&, Args, Value&);
void Si(ScriptEngine&, Args, Value&);
void NoCero(ScriptEngine&, Args, Value&);
void ArcTan(ScriptEngine&, Args, Value&);
void ArcTan2(ScriptEngine&, Args, Value&);
void ArcSin(ScriptEngine&, Args, Value&);
void ArcCos(ScriptEngine&, Args, Value&);
void Max(ScriptEngine&, Args, Value&);
void Min(ScriptEngine&, Args, Value&);
void Mediana(ScriptEngine&, Args, Value&);
void RedondeaDec(ScriptEngine&, Args, Value&);
void RedondeaMult(ScriptEngine&, Args, Value&);
void RedondeaBaja(ScriptEngine&, Args, Value&);
void RedondeaAlza(ScriptEngine&, Args, Value&);
void Regresion(ScriptEngine&, Args, Value&);
void Parabola(ScriptEngine&, Args, Value&);
void SplineMaxY(ScriptEngine&, Args, Value&);
void SplineX2Y(ScriptEngine&, Args, Value&);
void SplineY2X(ScriptEngine&, Args, Value&);

// VXLibTexts.cpp: numbers and texts, money, dates, words, replacement, globals.
void StrToFloat(ScriptEngine&, Args, Value&);
void Trim(ScriptEngine&, Args, Value&);
void Len(ScriptEngine&, Args, Value&);
void LimpiaLNum(ScriptEngine&, Args, Value&);
void FormatMoney(ScriptEngine&, Args, Value&);
void LimpiaMoneda(ScriptEngine&, Args, Value&);
void QuotedStr(ScriptEngine&, Args, Value&);
void StrToDate(ScriptEngine&, Args, Value&);
void DateToTxt(ScriptEngine&, Args, Value&);
void DateToMes(ScriptEngine&, Args, Value&);
void EurosALetras(ScriptEngine&, Args, Value&);
void EurosALetrasCat(ScriptEngine&, Args, Value&);
void Reemplaza(ScriptEngine&, Args, Value&);
void VarTxt(ScriptEngine&, Args, Value&);
void VarCount(ScriptEngine&, Args, Value&);

// VXLibFiles.cpp: text files and spreadsheet cells.
void HayFichero(ScriptEngine&, Args, Value&);
void LeeFichero(ScriptEngine&, Args, Value&);
void LeeFicInicio(ScriptEngine&, Args, Value&);
void GrabaFichero(ScriptEngine&, Args, Value&);
void HCalcLeer(ScriptEngine&, Args, Value&);
void HCalcHoja(ScriptEngine&, Args, Value&);
void HCalcCelda(ScriptEngine&, Args, Value&);

// Ends the run with a message given as a UTF-8 literal.
[[noreturn]] void Fail(std::string_view utf8);

}  // namespace pel::vxlib
