#pragma once
// The contexts programs start from. A program owns its context and may change it before
// handing it to documents (a window adds a stop button, a test a stand-in service).
#include "objects/Context.h"

namespace pel {

// Templates and the script classes, no devices: texts estimate their size and memos do not
// grow to fit a printer. What a bare document and most tests use.
ProgramContext CoreContext();
// One CoreContext for the life of the program, for documents made without a context.
const ProgramContext& SharedCoreContext();
// CoreContext with the platform's devices: texts measured with real fonts, memos fit to
// the default printer (both need a QGuiApplication; without one they are absent). What
// `pelmora` and `vxg` use.
ProgramContext DesktopContext();

}  // namespace pel
