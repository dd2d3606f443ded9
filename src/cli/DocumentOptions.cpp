#include "cli/DocumentOptions.h"

#include <QFile>
#include <cstdio>

#include "document/ProgramContexts.h"

namespace vxg {

const char* DocumentOptionsUsage() {
  return "  --trust-dir DIR      documents stored below DIR read and write files as they name them (repeatable)\n"
         "  --scratch-dir DIR    where documents' scripts write (default: a private folder removed at exit)\n"
         "  --timeout SECONDS    time for all scripts of a document together (default 30; 0: no limit)\n";
}

bool TakeDocumentOptions(QStringList& args, DocumentOptions& options, QString& error) {
  QStringList rest;
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (a == QLatin1String("--")) {
      // Everything after "--" is a file name, whatever it looks like.
      rest += args.mid(i);
      break;
    }
    const bool takesValue = a == QLatin1String("--trust-dir") || a == QLatin1String("--scratch-dir") ||
                            a == QLatin1String("--timeout");
    if (!takesValue) {
      rest << a;
      continue;
    }
    if (i + 1 >= args.size()) {
      error = a + QStringLiteral(" needs a value");
      return false;
    }
    const QString value = args[++i];
    if (a == QLatin1String("--trust-dir")) {
      options.trustDirs.push_back(QFile::encodeName(value).toStdString());
    } else if (a == QLatin1String("--scratch-dir")) {
      options.scratchDir = QFile::encodeName(value).toStdString();
    } else {
      bool ok = false;
      const double seconds = value.toDouble(&ok);
      if (!ok || !(seconds >= 0)) {
        error = QStringLiteral("--timeout needs a number of seconds");
        return false;
      }
      options.timeoutSeconds = seconds;
    }
  }
  args = rest;
  return true;
}

QStringList DocumentOptionsArgs(const DocumentOptions& options) {
  QStringList args;
  for (const std::string& dir : options.trustDirs)
    args << QStringLiteral("--trust-dir") << QFile::decodeName(QByteArray::fromStdString(dir));
  if (!options.scratchDir.empty())
    args << QStringLiteral("--scratch-dir") << QFile::decodeName(QByteArray::fromStdString(options.scratchDir));
  args << QStringLiteral("--timeout") << QString::number(options.timeoutSeconds, 'g', 17);
  return args;
}

void ApplyDocumentOptions(const DocumentOptions& options, pel::ProgramContext& context) {
  context.fileRoots.trustedFolders = options.trustDirs;
  context.fileRoots.scratchFolder = options.scratchDir;
  context.runLimits.scriptSeconds = options.timeoutSeconds;
}

bool DocumentContextFromArgs(const char* command, QStringList& args, pel::ProgramContext& context) {
  DocumentOptions options;
  QString error;
  if (!TakeDocumentOptions(args, options, error)) {
    std::fprintf(stderr, "vxg %s: %s\n", command, error.toUtf8().constData());
    return false;
  }
  context = pel::DesktopContext();
  ApplyDocumentOptions(options, context);
  return true;
}

}  // namespace vxg
