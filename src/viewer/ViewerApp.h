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

// What the print mode did with its files.
struct PrintModeOutcome {
  int printed = 0;     // jobs completed
  int failed = 0;      // files that could not be loaded or printed
  int incomplete = 0;  // printed from a document that was not read whole
  // 0 only when every file printed whole; 1 when any file failed; 4 when all printed but
  // some from incomplete documents (the statuses `vxg` gives).
  int ExitStatus() const;
};

// The print mode: every file is loaded into one reused document and printed, all sheets,
// without a dialog, each as its own job on a printer from `makePrinter` (the system's
// default queue when empty). Problems are shown and the next file follows; a document not
// read whole is printed as far as it was read and said so, naming the file. The documents
// are served by `context` (SharedCoreContext without one).
PrintModeOutcome RunPrintMode(const ProgramContext& context, const QStringList& files,
                              const PrinterFactory& makePrinter = {});
PrintModeOutcome RunPrintMode(const QStringList& files, const PrinterFactory& makePrinter = {});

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

// The whole program: `argv` as main receives it. In the print mode every message goes to
// the standard error (display or not: unattended printing must never wait on a box) and
// the exit code is PrintModeOutcome::ExitStatus; the viewer's exit code otherwise.
int PelmoraMain(int argc, char** argv);

}  // namespace pel
