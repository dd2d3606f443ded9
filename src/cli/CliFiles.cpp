#include "cli/CliFiles.h"

#include <QFile>
#include <QSaveFile>
#include <cstdio>

namespace vxg {

bool IsStandardStream(const QString& arg) { return arg == QLatin1String("-"); }

std::string InputPath(const QString& file) {
  // The loader reads the whole file with the C library, which takes a pipe just as well.
  return IsStandardStream(file) ? std::string("/dev/stdin") : QFile::encodeName(file).toStdString();
}

bool WriteOutput(const QString& out, const QByteArray& bytes, QString& error) {
  if (IsStandardStream(out)) {
    std::fflush(stdout);
    QFile file;
    if (!file.open(stdout, QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
      error = QStringLiteral("cannot write to the standard output: ") + file.errorString();
      return false;
    }
    return true;
  }
  QSaveFile file(out);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    error = QStringLiteral("cannot write %1: %2").arg(out, file.errorString());
    return false;
  }
  return true;
}

}  // namespace vxg
