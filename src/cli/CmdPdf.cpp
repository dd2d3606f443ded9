// vxg pdf FILE OUT.pdf [--resolution DPI] [--pdfa]: the document printed into a PDF file,
// one sheet per page, through the same print road as the viewer.
// vxg pdf FILE... --out-dir DIR [--jobs N]: many documents, each into DIR/NAME.pdf, by up to
// N worker processes at a time (see PdfBatch.h).
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryFile>
#include <QThread>
#include <cstdio>

#include "cli/CliFiles.h"
#include "cli/Commands.h"
#include "cli/DocumentOptions.h"
#include "cli/PdfBatch.h"
#include "document/GPagina.h"
#include "document/ProgramContexts.h"
#include "print/PrintJob.h"

namespace vxg {
namespace {
constexpr int kDefaultResolution = 600;
constexpr int kMinResolution = 36;
constexpr int kMaxResolution = 4800;
constexpr int kMaxJobs = 256;
constexpr int kExitPrintFailed = 2;

int Usage() {
  std::fprintf(stderr,
               "usage: vxg pdf FILE OUT.pdf [--resolution DPI] [--pdfa]\n"
               "       vxg pdf FILE... --out-dir DIR [--jobs N] [--kill-after SECONDS] [--resolution DPI] [--pdfa]\n");
  return kExitUsage;
}

bool ReadNumber(const QString& text, int low, int high, int& value) {
  bool ok = false;
  value = text.toInt(&ok);
  return ok && value >= low && value <= high;
}

// One document into one PDF file (`out` "-": the standard output).
int ConvertOne(const pel::ProgramContext& context, const QString& in, const QString& out, int resolution, bool pdfa) {
  pel::TGPagina document(context);
  if (!document.LoadFromFile(InputPath(in))) return kExitLoadFailed;

  // The printer writes to a named file; for the standard output that is a private
  // temporary one, copied out once the job is complete.
  QTemporaryFile temporary;
  if (IsStandardStream(out) && !temporary.open()) {
    std::fprintf(stderr, "vxg pdf: cannot create a temporary file: %s\n", temporary.errorString().toUtf8().constData());
    return kExitPrintFailed;
  }
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(IsStandardStream(out) ? temporary.fileName() : out);
  printer.setResolution(resolution);
  // PDF/A-1b: fonts embedded, colours device-independent, XMP metadata naming the level.
  if (pdfa) printer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
  // The paper is the document's own page, portrait side up and without margins, so the
  // sheet fills it; printing turns it for landscape documents.
  const double shortSide = std::min(document.PageWidth(), document.PageHeight());
  const double longSide = std::max(document.PageWidth(), document.PageHeight());
  if (shortSide > 0) {
    printer.setPageSize(QPageSize(QSizeF(shortSide * 10, longSide * 10), QPageSize::Millimeter));
  }
  printer.setPageOrientation(QPageLayout::Portrait);
  printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  printer.setFullPage(true);

  if (!pel::PrintAllSheets(document, printer)) return kExitPrintFailed;
  if (IsStandardStream(out)) {
    QFile written(temporary.fileName());
    QString error;
    if (!written.open(QIODevice::ReadOnly) || !WriteOutput(out, written.readAll(), error)) {
      std::fprintf(stderr, "vxg pdf: %s\n", error.isEmpty() ? "cannot read the printed file" : error.toUtf8().constData());
      return kExitPrintFailed;
    }
  }
  return CompletionStatus(document, in);
}
}  // namespace

int CmdPdf(const QStringList& givenArgs) {
  QStringList args = givenArgs;
  DocumentOptions options;
  QString error;
  if (!TakeDocumentOptions(args, options, error)) {
    std::fprintf(stderr, "vxg pdf: %s\n", error.toUtf8().constData());
    return kExitUsage;
  }
  QStringList files;
  int resolution = kDefaultResolution;
  int jobs = 0;
  bool pdfa = false;
  QString outDir;
  int killAfter = 0;
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == QLatin1String("--resolution")) {
      if (!hasValue) return Usage();
      if (!ReadNumber(args[++i], kMinResolution, kMaxResolution, resolution)) {
        std::fprintf(stderr, "vxg pdf: the resolution must be a whole number from %d to %d\n", kMinResolution,
                     kMaxResolution);
        return kExitUsage;
      }
    } else if (a == QLatin1String("--jobs")) {
      if (!hasValue || !ReadNumber(args[++i], 1, kMaxJobs, jobs)) {
        std::fprintf(stderr, "vxg pdf: --jobs needs a number of workers from 1 to %d\n", kMaxJobs);
        return kExitUsage;
      }
    } else if (a == QLatin1String("--out-dir")) {
      if (!hasValue || args[i + 1].isEmpty()) return Usage();
      outDir = args[++i];
    } else if (a == QLatin1String("--pdfa")) {
      pdfa = true;
    } else if (a == QLatin1String("--kill-after")) {
      if (!hasValue || !ReadNumber(args[++i], 1, 24 * 3600, killAfter)) {
        std::fprintf(stderr, "vxg pdf: --kill-after needs a number of seconds\n");
        return kExitUsage;
      }
    } else if (a.startsWith(QLatin1String("--"))) {
      std::fprintf(stderr, "vxg pdf: unknown option %s\n", a.toUtf8().constData());
      return Usage();
    } else {
      files << a;
    }
  }

  if (outDir.isEmpty()) {
    if (jobs != 0) {
      std::fprintf(stderr, "vxg pdf: --jobs goes with --out-dir\n");
      return kExitUsage;
    }
    if (files.size() != 2) return Usage();
    // Texts measure with real fonts and memos fit themselves to the default printer.
    pel::ProgramContext context = pel::DesktopContext();
    ApplyDocumentOptions(options, context);
    return ConvertOne(context, files[0], files[1], resolution, pdfa);
  }

  if (files.isEmpty()) return Usage();
  for (const QString& f : files)
    if (IsStandardStream(f)) {
      std::fprintf(stderr, "vxg pdf: the standard input (-) cannot be one of many files; convert it on its own\n");
      return kExitUsage;
    }
  PdfBatch batch;
  batch.inputs = files;
  batch.outDir = outDir;
  batch.jobs = jobs > 0 ? jobs : std::max(1, QThread::idealThreadCount());
  batch.workerOptions = {QStringLiteral("--resolution"), QString::number(resolution)};
  if (pdfa) batch.workerOptions << QStringLiteral("--pdfa");
  batch.workerOptions << DocumentOptionsArgs(options);
  // Longer than a document's scripts may take together, with room to print.
  batch.killAfterSeconds = killAfter > 0 ? killAfter : 60 + static_cast<int>(3 * options.timeoutSeconds);
  if (options.timeoutSeconds == 0 && killAfter == 0) batch.killAfterSeconds = 0;
#if defined(__SANITIZE_ADDRESS__)
  batch.addressSpaceBytes = 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  batch.addressSpaceBytes = 0;
#endif
#endif
  return RunPdfBatch(batch);
}

}  // namespace vxg
