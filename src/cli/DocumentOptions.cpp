/*
 * Takes the options shared by document commands out of a command's arguments into a
 * DocumentOptions, turns them back into arguments for a worker process, and copies them onto a
 * ProgramContext. DocumentContextFromArgs chains these steps: take the options, start from the
 * desktop context, apply. Trust root files are read while the arguments are parsed, so an unusable
 * root fails before any document is opened; the paths are kept for DocumentOptionsArgs and the
 * certificates for the context.
 */
#include "cli/DocumentOptions.h"

#include <QFile>
#include <cstdio>

#include "document/ProgramContexts.h"
#include "signing/SignerTrust.h"

namespace vxg {

const char* DocumentOptionsUsage() {
  return "  --trust-dir DIR      documents stored below DIR read and write files as they name them (repeatable)\n"
         "  --scratch-dir DIR    where documents' scripts write (default: a private folder removed at exit)\n"
         "  --timeout SECONDS    time for all scripts of a document together (default 30; 0: no limit)\n"
         "  --trust-root FILE    trust signers whose certificates this root (DER or PEM) issued, besides the\n"
         "                       system's certificate store (repeatable)\n";
}

bool TakeDocumentOptions(QStringList& args, DocumentOptions& options, QString& error) {
  QStringList rest;
  // Every argument that is not one of the four options passes to rest in order; args is replaced
  // only at the end, so on failure it is left unchanged while options may already hold the options
  // read before the bad one.
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (a == QLatin1String("--")) {
      // Everything after "--" is a file name, whatever it looks like.
      rest += args.mid(i);
      break;
    }
    const bool takesValue = a == QLatin1String("--trust-dir") || a == QLatin1String("--scratch-dir") ||
                            a == QLatin1String("--timeout") || a == QLatin1String("--trust-root");
    if (!takesValue) {
      rest << a;
      continue;
    }
    if (i + 1 >= args.size()) {
      error = a + QStringLiteral(" needs a value");
      return false;
    }
    // The next argument is the value whatever it looks like: "--scratch-dir --timeout" makes
    // "--timeout" the folder.
    const QString value = args[++i];
    if (a == QLatin1String("--trust-dir")) {
      // Trust dirs and roots add up over repeats; a repeated --scratch-dir or --timeout keeps the
      // last value.
      options.trustDirs.push_back(QFile::encodeName(value).toStdString());
    } else if (a == QLatin1String("--trust-root")) {
      const std::string path = QFile::encodeName(value).toStdString();
      std::string why;
      const std::vector<std::string> roots = pel::ReadTrustRootFile(path, why);
      if (roots.empty()) {
        error = QStringLiteral("--trust-root ") + value + QStringLiteral(": ") + QString::fromUtf8(why.c_str());
        return false;
      }
      options.trustRoots.push_back(path);
      options.trustRootCertificates.insert(options.trustRootCertificates.end(), roots.begin(), roots.end());
    } else if (a == QLatin1String("--scratch-dir")) {
      options.scratchDir = QFile::encodeName(value).toStdString();
    } else {
      bool ok = false;
      const double seconds = value.toDouble(&ok);
      // The negated comparison also rejects a NaN, which fails every comparison; "0" passes and
      // means no limit.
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
  // The timeout is always written, default included, with 17 significant digits so that the worker
  // parses back the same double; 30 comes out as "30".
  args << QStringLiteral("--timeout") << QString::number(options.timeoutSeconds, 'g', 17);
  for (const std::string& root : options.trustRoots)
    args << QStringLiteral("--trust-root") << QFile::decodeName(QByteArray::fromStdString(root));
  return args;
}

void ApplyDocumentOptions(const DocumentOptions& options, pel::ProgramContext& context) {
  context.fileRoots.trustedFolders = options.trustDirs;
  context.fileRoots.scratchFolder = options.scratchDir;
  context.runLimits.scriptSeconds = options.timeoutSeconds;
  context.trust.roots = options.trustRootCertificates;
}

bool DocumentContextFromArgs(const char* command, QStringList& args, pel::ProgramContext& context) {
  DocumentOptions options;
  QString error;
  if (!TakeDocumentOptions(args, options, error)) {
    std::fprintf(stderr, "vxg %s: %s\n", command, error.toUtf8().constData());
    return false;
  }
  // The context is replaced whole before the options go onto it, so nothing it held before
  // survives.
  context = pel::DesktopContext();
  ApplyDocumentOptions(options, context);
  return true;
}

}  // namespace vxg
