// vxg pdf FILE OUT.pdf [--resolution DPI]: the document printed into a PDF file, one
// sheet per page, through the same print road as the viewer.
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <cstdio>

#include "cli/Commands.h"
#include "document/GPagina.h"
#include "document/ProgramContexts.h"
#include "print/PrintJob.h"

namespace vxg {
namespace {
constexpr int kDefaultResolution = 600;
constexpr int kMinResolution = 36;
constexpr int kMaxResolution = 4800;
constexpr int kExitPrintFailed = 2;

int Usage() {
  std::fprintf(stderr, "usage: vxg pdf FILE OUT.pdf [--resolution DPI]\n");
  return kExitUsage;
}
}  // namespace

int CmdPdf(const QStringList& args) {
  QStringList files;
  int resolution = kDefaultResolution;
  for (int i = 0; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--resolution")) {
      if (i + 1 >= args.size()) return Usage();
      bool ok = false;
      resolution = args[++i].toInt(&ok);
      if (!ok || resolution < kMinResolution || resolution > kMaxResolution) {
        std::fprintf(stderr, "vxg pdf: the resolution must be a whole number from %d to %d\n", kMinResolution,
                     kMaxResolution);
        return kExitUsage;
      }
    } else {
      files << args[i];
    }
  }
  if (files.size() != 2) return Usage();

  // Texts measure with real fonts and memos fit themselves to the default printer.
  const pel::ProgramContext context = pel::DesktopContext();
  pel::TGPagina document(context);
  if (!document.LoadFromFile(QFile::encodeName(files[0]).toStdString())) return kExitLoadFailed;

  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(files[1]);
  printer.setResolution(resolution);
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
  return kExitOk;
}

}  // namespace vxg
