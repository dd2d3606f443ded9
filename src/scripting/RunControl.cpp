#include "scripting/RunControl.h"

namespace pel {

void ControlRun(script::ScriptEngine& engine, const ScriptSettings& settings) {
  if (settings.StopRequested()) engine.RequestStop();
  if (!settings.idle) {
    engine.SetBlocking(true);
    engine.SetIdleCallback(nullptr);
    return;
  }
  engine.SetBlocking(false);
  // The stop request is asked here rather than polled by the engine: the engine knows
  // nothing of its host, and the hook is where the host learns of a click.
  engine.SetIdleCallback([&engine, &settings] {
    settings.idle();
    if (settings.StopRequested()) engine.RequestStop();
  });
}

}  // namespace pel
