/*
 * Builds the argument list for another viewer instance from a file name and starts this executable
 * detached on it, working in the program's folder.
 */
#include "viewer/Launcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace pel {

QString AbsoluteFileName(const QString& fileName) {
  return fileName.isEmpty() ? fileName : QFileInfo(fileName).absoluteFilePath();
}

QStringList InstanceArguments(const QString& fileName) {
  QString name = AbsoluteFileName(fileName);
  // "/./p" names the same file, since "." in the root is the root itself.
  if (name == QLatin1String("/p")) name = QStringLiteral("/./p");
  return {name};
}

bool ProcessLauncher::Start(const QString& fileName) {
  return QProcess::startDetached(QCoreApplication::applicationFilePath(), InstanceArguments(fileName),
                                 QCoreApplication::applicationDirPath());
}

}  // namespace pel
