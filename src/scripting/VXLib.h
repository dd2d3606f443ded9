#pragma once
// The utility library of document scripts: messages, conditional choice, rounding,
// statistics and curve fitting on point lists, lenient number reading, money and date
// texts, amounts in words, simple text files and spreadsheet cells. Every calculator run
// and every template block has it, after the engine's standard library.
//
// Per-run state (the cached text file, the open workbook) belongs to the engine and goes
// with it. Files are reached through the document's run (ConfinedFiles): below the
// program's folder, the scratch folder and the trusted folders, written to the scratch
// folder only; a document stored below a trusted folder names files as it likes. A "\"
// in a name counts as a folder separator, since documents were written on Windows.
#include "objects/Context.h"
#include "scripting/engine/ScriptEngine.h"

namespace pel {

// The library table (built once; outlives every engine).
const script::Library& UtilityLibrary();

// The libraries every document script sees, in their order: the engine's standard library,
// then the utility library. Calculators attach their drawing library after this call.
// The run's files and message boxes go through `settings` (not owned; it outlives the
// engine). Without settings, or without a document run in them, only the program's folder
// is read, writes go to a private folder that goes with the engine and every message is
// shown.
void AttachUtilityLibraries(script::ScriptEngine& engine, const ScriptSettings* settings = nullptr);
// The settings given to AttachUtilityLibraries; null when none were.
const ScriptSettings* RunSettings(script::ScriptEngine& engine);

}  // namespace pel
