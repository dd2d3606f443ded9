/*
 * Builds the program contexts: a core one with scripting and calculator services, a single shared
 * copy of it, and a desktop one adding screen and printer targets.
 */
#include "document/ProgramContexts.h"

#include "drawing/Glaser.h"
#include "scripting/Calculator.h"
#include "scripting/Templates.h"

namespace pel {

ProgramContext CoreContext() {
  ProgramContext context;
  AddScriptingServices(context);
  AddCalculatorServices(context);
  return context;
}

const ProgramContext& SharedCoreContext() {
  // Built on the first call and kept for the program's life; every caller gets this same object.
  static const ProgramContext shared = CoreContext();
  return shared;
}

ProgramContext DesktopContext() {
  ProgramContext context = CoreContext();
  context.measureTarget = &CreateScreenMeasureQtTarget;
  context.printerTarget = &CreateDefaultPrinterQtTarget;
  return context;
}

}  // namespace pel
