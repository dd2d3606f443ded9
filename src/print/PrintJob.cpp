/*
 * Prints a document's sheets on a QPrinter as one job. PrintSheets checks the printer, clamps the
 * range and binds a page-renderer surface to the printer target. It then updates calculations and
 * draws each sheet, closes the job, and for PDF output rewrites the producer through
 * SetPdfProducer. PreparePrinter runs first in PrintAllSheets, so sheets are sorted into draw
 * order and the paper is turned to the document's orientation. Printer failures reach callers as
 * an EVXException built by PrinterProblem, which PrintAllSheets turns into a warning and a false
 * result.
 */
#include "print/PrintJob.h"

#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>

#include "document/GPagina.h"
#include "drawing/Glaser.h"
#include "drawing/QtTargets.h"
#include "format/XMLArbol.h"
#include "print/PdfInfo.h"
#include "support/Encoding.h"
#include "support/Errors.h"
#include "support/Messages.h"

namespace pel {
namespace {

// The one cap shared by job titles and PDF titles.
constexpr int kMaxTitleLength = 255;
constexpr char kUnnamedDocument[] = "Documento VXG sin nombre";

// The first element of the subtree, in document order, whose name is a title's.
const TXMLEtiqueta* FindTitleElement(const TXMLEtiqueta& element) {
  // Depth-first in document order: a child is tested before its own subtree, and an earlier
  // sibling's whole subtree before any later sibling.
  for (const auto& child : element.Children) {
    const std::string name = LowerCaseCp1252(child->Name);
    if (name == "titulo" || name == "title" || name == Doc("título")) return child.get();
    if (const TXMLEtiqueta* found = FindTitleElement(*child)) return found;
  }
  return nullptr;
}

// Header texts are Windows-1252; QString is built from their UTF-8 conversion.
QString FromCp1252(const std::string& text) { return QString::fromStdString(Cp1252ToUtf8(text)); }

[[noreturn]] void PrinterProblem(const std::string& reason) {
  // The reason follows an empty line, after the common kPrinterProblem opening.
  throw EVXException(std::string(kPrinterProblem) + "\n\n" + reason);
}

}  // namespace

bool PrinterIsLandscape(const QPrinter& printer) {
  // The full paper rectangle in device pixels, margins included, at the printer's own resolution.
  const QRect page = printer.pageLayout().fullRectPixels(printer.resolution());
  // A page that cannot be measured counts as portrait rather than comparing zeros.
  if (page.width() <= 0 || page.height() <= 0) return false;
  return page.height() < page.width();
}

void PreparePrinter(TGPagina& document, QPrinter& printer) {
  // Sorting happens on every call, even when the orientation already matches and nothing is
  // turned.
  for (int i = 0; i < document.SheetCount(); ++i) document.Sheet(i)->SortObjects();
  const bool documentLandscape = document.PageWidth() > document.PageHeight();
  if (PrinterIsLandscape(printer) == documentLandscape) return;
  // Turning the paper: whichever way it stood, it now stands the way the document does.
  printer.setPageOrientation(PrinterIsLandscape(printer) ? QPageLayout::Portrait : QPageLayout::Landscape);
}

QString PdfCreator() { return QStringLiteral("Pelmora " PELMORA_VERSION_TEXT); }

QString PdfTitle(const TGPagina& document) {
  if (const TXMLEtiqueta* element = FindTitleElement(document.HeaderTree.Root())) {
    // Header text may run over lines (a CDATA section); a title is one line.
    const QString title = FromCp1252(element->Text).simplified();
    // A title element whose text simplifies to nothing falls through to the file name.
    if (!title.isEmpty()) return title.left(kMaxTitleLength);
  }
  // Unlike JobTitle, only the last path component is used here.
  const QString name = QFileInfo(QFile::decodeName(QByteArray::fromStdString(document.FileName()))).fileName();
  return JobTitleFor(name);
}

QString JobTitleFor(const QString& fileName) {
  const QString title = fileName.isEmpty() ? QString::fromLatin1(kUnnamedDocument) : fileName;
  // The cut comes before trimming, so a title cut at a blank can end up shorter than 255.
  return title.left(kMaxTitleLength).trimmed();
}

QString JobTitle(const TGPagina& document) {
  return JobTitleFor(QFile::decodeName(QByteArray::fromStdString(document.FileName())));
}

void CheckPrinter(const QPrinter& printer) {
  // PDF output never looks up a print queue; only the output file matters.
  if (printer.outputFormat() == QPrinter::PdfFormat) {
    // With no queue installed QPrinter falls back to PDF without a file: the job would
    // vanish and the user would believe it printed.
    if (printer.outputFileName().isEmpty()) PrinterProblem("No hay ninguna impresora instalada.");
    return;
  }
  const QString name = printer.printerName();
  // A queue removed from the print system since the printer was set up also fails here.
  if (name.isEmpty() || QPrinterInfo::printerInfo(name).isNull())
    PrinterProblem("La impresora \"" + NoTr(name.toStdString()) + "\" no está disponible.");
}

void PrintSheets(TGPagina& document, QPrinter& printer, SheetRange range) {
  CheckPrinter(printer);
  document.CurrentSheet();  // a document never loaded still prints its one empty sheet
  const int count = document.SheetCount();
  // Both ends are clamped. For example, {0, 99} on a 3-sheet document prints 1..3, and a first
  // beyond last prints nothing but still opens and ends a job.
  const int first = std::clamp(range.first, 1, count);
  const int last = std::clamp(range.last, 1, count);

  const bool toPdf = printer.outputFormat() == QPrinter::PdfFormat;
  // Qt writes this as the PDF creator; the producer it names itself is replaced after EndDoc.
  if (toPdf) printer.setCreator(PdfCreator());

  TPrinterTarget target(&printer);
  TGLaser surface;
  surface.Create(&target, document.PageWidth(), document.PageHeight());
  try {
    // A failure to start the job is reported with the same printer message as the other failures.
    target.BeginDoc((toPdf ? PdfTitle(document) : JobTitle(document)).toStdString());
  } catch (const std::exception& e) {
    PrinterProblem(e.what());
  }

  // Restores the document's current sheet when the function leaves, including through an
  // exception.
  CurrentSheetKeeper keeper(document);
  bool pageFailed = false;
  for (int n = first; n <= last; ++n) {
    // The first sheet uses the page BeginDoc opened; each later sheet needs a new one. A refused
    // page stops the loop, but the job is still ended.
    if (n > first && !target.NewPage()) {
      pageFailed = true;
      break;
    }
    document.SetCurrentSheet(n);
    BusyCursor busy;
    // Calculations run after the sheet becomes current and before it is drawn.
    document.UpdateCalculations();
    document.DrawSheet(surface);
  }
  // Ends the job even after a failed page; the PDF file is complete only after this, so the
  // producer rewrite must follow it.
  target.EndDoc();
  // Short-circuiting means the producer is rewritten only when nothing failed before it; the path
  // uses the file system encoding.
  if (pageFailed || printer.printerState() == QPrinter::Error ||
      (toPdf && !SetPdfProducer(QFile::encodeName(printer.outputFileName()).toStdString(),
                                PdfCreator().toStdString())))
    PrinterProblem("El trabajo de impresión no se ha podido completar.");
}

bool PrintAllSheets(TGPagina& document, QPrinter& printer) {
  PreparePrinter(document, printer);
  try {
    // max keeps the range {1, 1} for a document reporting no sheets; PrintSheets then provides its
    // empty sheet.
    PrintSheets(document, printer, {1, std::max(1, document.SheetCount())});
    return true;
  } catch (const std::exception& e) {
    ShowWarning("", NoTr(e.what()));
    return false;
  }
}

std::unique_ptr<QPrinter> CreateSystemPrinter() {
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  if (!info.isNull()) return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
  // Some systems name no default; the first queue is the one a user would expect.
  const QList<QPrinterInfo> all = QPrinterInfo::availablePrinters();
  if (!all.isEmpty()) return std::make_unique<QPrinter>(all.first(), QPrinter::HighResolution);
  // No queue at all: a default QPrinter, which CheckPrinter rejects as a PDF printer without a
  // file.
  return std::make_unique<QPrinter>(QPrinter::HighResolution);
}

}  // namespace pel
