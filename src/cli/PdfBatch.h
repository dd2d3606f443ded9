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
};

// Converts every input, `jobs` at a time; every other file is still converted when one
// fails. A progress bar goes to the standard error when it is a terminal, and a summary of
// the failures (each naming its file and the reason the worker gave) at the end. Returns
// 0 when every file was converted, 1 otherwise.
int RunPdfBatch(const PdfBatch& batch);

}  // namespace vxg
