#pragma once
// The drawing library of calculator scripts: creates graphic objects (texts, paragraphs,
// shapes, curves, pictures, tables, charts) in the running calculator's Block, changes
// their style and content, reads their geometry, and hands them to the document as placed
// blocks (PasaPag). Only calculator runs attach it (AttachCalculatorLibraries).
//
// Every function but ColorRGB takes the calculator handle first: scripts pass the global
// "CALC". 0 names no calculator (Dibuja then shows its own message, the others do
// nothing); any other value that does not name the running calculator ends the run with a
// message, so a script can never reach another calculator's block or a finished run.
//
// Objects are addressed by their index in Block, from 0; an index outside the block names
// nothing and the function does nothing (functions with a message show it). Colours are
// 0x00BBGGRR integers; colours, widths and fills given as text must be integers or the run
// ends (except in ModColorGraf, which reads them leniently). Texts are Windows-1252.
#include "scripting/engine/ScriptEngine.h"

namespace pel {

// The library table (built once; outlives every engine).
const script::Library& DrawingLibrary();

}  // namespace pel
