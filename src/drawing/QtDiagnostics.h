#pragma once
// Qt's own diagnostics ("QStandardPaths: XDG_RUNTIME_DIR not set...", "QPainter::begin():
// Returned false", font fallbacks) are notes for the program's developers: on a reader's
// terminal, in cron mail or in a batch's failure list they crowd out the one line that
// says what went wrong. The programs keep them out of sight unless PELMORA_DEBUG=1.

namespace pel {

// Installs the filter for the whole process; call first thing in main, before the
// application object (Qt speaks while it starts). Fatal messages always get through.
void KeepQtDiagnosticsQuiet();

}  // namespace pel
