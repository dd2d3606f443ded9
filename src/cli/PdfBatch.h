#pragma once
// Many documents into PDF files at once, for archives. Each document is printed by a
// worker process (this program's own `vxg pdf FILE OUT`): the print road goes through
// process-wide services (the message service, the user's locale, the default printer
// that memos fit themselves to) that are not made for several threads, and a document
// that brings its worker down takes no other document with it.
#include <QString>
#include <QStringList>

namespace vxg {

struct PdfBatch {
  QStringList inputs;          // document paths
  QString outDir;              // made when missing; each input goes to outDir/NAME.pdf
  int jobs = 1;                // workers at a time, at least 1
  QStringList workerOptions;   // passed on to every worker ("--resolution", "600", ...)
  // A worker still running after this many seconds is killed and its file counted as
  // failed (a document's scripts have their own budget; this catches everything else).
  int killAfterSeconds = 120;
  // The address space each worker may map, in bytes (0: no cap). Builds under the address
  // sanitizer map terabytes of shadow memory and go without.
  unsigned long long addressSpaceBytes = 4ull << 30;
};

// Converts every input, `jobs` at a time; every other file is still converted when one
// fails. A progress bar goes to the standard error when it is a terminal, and a summary of
// the failures (each naming its file and the reason the worker gave) at the end. Returns
// 0 when every file was converted, 1 otherwise.
int RunPdfBatch(const PdfBatch& batch);

}  // namespace vxg
