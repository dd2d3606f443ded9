#pragma once
// The program's start: silent printing with "/p", or the viewer window.
#include <QStringList>
#include <functional>
#include <memory>

class QPrinter;

namespace pel {

class ProgramContext;
class ViewerMemory;

// Makes the printer of one job.
using PrinterFactory = std::function<std::unique_ptr<QPrinter>()>;

// The print mode: every file is loaded into one reused document and printed, all sheets,
// without a dialog, each as its own job on a printer from `makePrinter` (the system's
// default queue when empty). Problems are shown and the next file follows. Returns the
// number of jobs completed. The documents are served by `context` (SharedCoreContext
// without one).
int RunPrintMode(const ProgramContext& context, const QStringList& files,
                 const PrinterFactory& makePrinter = {});
int RunPrintMode(const QStringList& files, const PrinterFactory& makePrinter = {});

// Where the viewer's documents write: "pelmora/scratch" in the user's cache folder
// ($XDG_CACHE_HOME, or ~/.cache when that is unset, empty or not an absolute path). The
// folder is made (mode 0700) when a document first writes.
QString ViewerScratchFolder();

// The context of the viewer's documents: DesktopContext with the scratch folder above and
// the trusted folders and root certificates kept in `memory` (none without memory).
ProgramContext ViewerContext(const ViewerMemory* memory);

// Puts the viewer's script windows in `context`: script errors show in the code window
// and a calculator's properties open its dialog, each modal over the active window.
void AddScriptWindows(ProgramContext& context);

// Qt's own texts (dialog buttons, the file and print dialogs) in Spanish like the rest of
// the window, whatever the system's language: Qt's "qtbase_es" catalogue from Qt's
// translations folder is installed on the application. False, and Qt's English kept,
// when the catalogue is not installed. The translator is a child of the application.
bool InstallSpanishQtTexts();

// The whole program: `argv` as main receives it. Exit code 0 in the print mode whatever
// happened; the viewer's exit code otherwise.
int PelmoraMain(int argc, char** argv);

}  // namespace pel
