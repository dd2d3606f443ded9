// The script engine with the utility libraries: compiled, and run under a small budget of
// time, depth and memory.
#include "FuzzSupport.h"
#include "scripting/VXLib.h"
#include "scripting/engine/ScriptEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pel::fuzz::Init(false);
  pel::script::ScriptEngine engine;
  pel::AttachUtilityLibraries(engine);
  engine.SetProgram(pel::fuzz::Bytes(data, size));
  if (!engine.Compile()) return 0;
  engine.SetBlocking(true);
  engine.SetTimeout(0.25);
  engine.SetRecursionLimit(200);
  engine.SetMemoryLimit(16u << 20);
  engine.SetHeldMemoryLimit(64u << 20);
  engine.Execute();
  return 0;
}
