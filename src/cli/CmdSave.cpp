// vxg save FILE OUT [--compress]: loads a document and writes it back as the viewer's
// own writer does, optionally as a compressed body.
#include <QCommandLineParser>
#include <QFile>
#include <QSaveFile>
#include <cstdio>

#include "cli/CliFiles.h"
#include "cli/Commands.h"
#include "cli/DocumentOptions.h"
#include "document/GPagina.h"
#include "document/ProgramContexts.h"
#include "format/VXStreams.h"
#include "support/Errors.h"
#include "support/Messages.h"

namespace vxg {

// Reads FILE with the context that DocumentContextFromArgs builds, saves the document into an
// in-memory stream, optionally compresses that stream, then writes OUT; a load, save or write
// failure all return kExitLoadFailed, and bad arguments return kExitUsage.
int CmdSave(const QStringList& givenArgs) {
  QStringList args = givenArgs;
  pel::ProgramContext context;
  // DocumentContextFromArgs runs first and takes its own options out of args, so the parser below
  // sees only FILE, OUT and --compress.
  if (!DocumentContextFromArgs("save", args, context)) return kExitUsage;
  QCommandLineParser parser;
  parser.setApplicationDescription("Load a VXG document and write it back.");
  parser.addPositionalArgument("FILE", "the document to read");
  parser.addPositionalArgument("OUT", "the file to write");
  parser.addOption({"compress", "write a compressed (#VXZ2#) body"});
  // The parser expects a program name as its first element; anything other than exactly two
  // positional arguments prints the parser's error, if any, and then the usage line.
  if (!parser.parse(QStringList{"vxg save"} + args) || parser.positionalArguments().size() != 2) {
    if (!parser.errorText().isEmpty()) std::fprintf(stderr, "vxg save: %s\n", parser.errorText().toUtf8().constData());
    std::fprintf(stderr, "usage: vxg save FILE OUT [--compress]\n");
    return kExitUsage;
  }
  const QString in = parser.positionalArguments()[0];
  const QString out = parser.positionalArguments()[1];

  pel::TGPagina document(context);
  if (!document.LoadFromFile(InputPath(in))) return kExitLoadFailed;

  pel::TStream stream;
  // A save error is shown as a warning through the message service and ends the command before
  // anything is written, so OUT is left untouched.
  try {
    document.SaveToStream(stream);
  } catch (const pel::EVXException& e) {
    pel::ShowWarning("Error al grabar fichero", e.what());
    return kExitLoadFailed;
  }
  // Compression works on the whole serialized stream after saving, so both branches below write
  // the compressed bytes.
  if (parser.isSet("compress")) pel::CompressStream(stream);

  // For "-", WriteOutput sends the bytes to standard output, and its error text goes to standard
  // error instead of a warning.
  if (IsStandardStream(out)) {
    QString error;
    if (WriteOutput(out, QByteArray::fromStdString(stream.Bytes()), error)) return kExitOk;
    std::fprintf(stderr, "vxg save: %s\n", error.toUtf8().constData());
    return kExitLoadFailed;
  }
  // Written to a temporary file and renamed, so that a failed write never leaves half a
  // document in place of a good one.
  QSaveFile file(out);
  const std::string& bytes = stream.Bytes();
  // A short write counts as a failure, and commit() is reached only after a complete write.
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
      !file.commit()) {
    pel::ShowWarning("Error al grabar fichero", "Error al grabar el fichero \"" + pel::NoTr(out.toStdString()) +
                                                    "\".\n\nEl error producido es:\n\n" +
                                                    pel::NoTr(file.errorString().toStdString()));
    return kExitLoadFailed;
  }
  return kExitOk;
}

}  // namespace vxg
