#pragma once
// How a document's script run answers to its program while it runs. A window gives an
// idle hook: it stays alive through a long run and can end it. Programs without one (vxg,
// the print mode) are held by the run until it ends or times out, as before.
#include "objects/Context.h"
#include "scripting/engine/ScriptEngine.h"

namespace pel {

// Sets `engine` up to run under `settings`. Without an idle hook the run blocks. With one
// it does not: the hook runs at the engine's periodic checks, and a stop request seen
// right after it ends the run at that check. A stop requested already ends the run before
// its first statement. `settings` (not owned) must outlive the run.
void ControlRun(script::ScriptEngine& engine, const ScriptSettings& settings);

}  // namespace pel
