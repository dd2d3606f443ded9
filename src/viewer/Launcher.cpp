#include "viewer/Launcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace pel {

QStringList InstanceArguments(const QString& fileName) {
  QString name = fileName;
  if (!name.isEmpty()) name = QFileInfo(name).absoluteFilePath();
  if (name == QLatin1String("/p")) name = QStringLiteral("/./p");
  return {name};
}

bool ProcessLauncher::Start(const QString& fileName) {
  return QProcess::startDetached(QCoreApplication::applicationFilePath(), InstanceArguments(fileName),
                                 QCoreApplication::applicationDirPath());
}

}  // namespace pel
