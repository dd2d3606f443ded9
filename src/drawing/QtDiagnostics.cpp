/*
 * Installs a process-wide Qt message handler that prints messages to stderr in Qt's own format
 * only when PELMORA_DEBUG is exactly "1"; fatal messages always print.
 */
#include "drawing/QtDiagnostics.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pel {

namespace {

bool DebugWanted() {
  const char* value = std::getenv("PELMORA_DEBUG");
  return value && std::strcmp(value, "1") == 0;
}

void Filter(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // Read once, at the first message: later changes to PELMORA_DEBUG are not seen.
  static const bool debug = DebugWanted();
  if (!debug && type != QtFatalMsg) return;
  const QByteArray text = qFormatLogMessage(type, context, message).toLocal8Bit();
  std::fprintf(stderr, "%s\n", text.constData());
  std::fflush(stderr);
}

}  // namespace

void KeepQtDiagnosticsQuiet() { qInstallMessageHandler(&Filter); }

}  // namespace pel
