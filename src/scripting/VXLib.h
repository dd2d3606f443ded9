#pragma once
// The utility library of document scripts: messages, conditional choice, rounding,
// statistics and curve fitting on point lists, lenient number reading, money and date
// texts, amounts in words, simple text files and spreadsheet cells. Every calculator run
// and every template block has it, after the engine's standard library.
//
// Per-run state (the cached text file, the open workbook) belongs to the engine and goes
// with it. Files named without a folder are looked for in the program's folder
// (support/ProgramFolder.h); a "\" in a name counts as a folder separator, since
// documents were written on Windows.
#include "scripting/engine/ScriptEngine.h"

namespace pel {

// The library table (built once; outlives every engine).
const script::Library& UtilityLibrary();

// The libraries every document script sees, in their order: the engine's standard library,
// then the utility library. Calculators attach their drawing library after this call.
void AttachUtilityLibraries(script::ScriptEngine& engine);

}  // namespace pel
