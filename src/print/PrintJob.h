#pragma once
// Printing a document on a QPrinter: one job per call, one sheet per printed page, each
// sheet drawn by the page renderer on a surface bound to the printer. No widgets here, so
// `vxg pdf` prints through the same road as the viewer and the `/p` mode.
#include <QString>
#include <memory>

class QPrinter;

namespace pel {

class TGPagina;

// Sheet numbers, 1-based and inclusive.
struct SheetRange {
  int first = 1;
  int last = 1;
};

// The start of every printer error message; the reason follows after two line feeds.
inline constexpr char kPrinterProblem[] = "Problemas con la impresora seleccionada";

// Landscape when the printer's page is less high than wide, in device pixels. A printer
// that cannot be measured counts as portrait.
bool PrinterIsLandscape(const QPrinter& printer);

// Sorts every sheet into draw order and turns the printer to the document's orientation
// (landscape when PageWidth > PageHeight) when the two differ.
void PreparePrinter(TGPagina& document, QPrinter& printer);

// "Pelmora " and the version: the creator and producer named in the PDF files printed.
QString PdfCreator();

// The title of a PDF printed from the document: the text of the first element of its
// header tree named "titulo", "título" or "title" (in any case, at any depth), else its
// file name without the folder, else "Documento VXG sin nombre".
QString PdfTitle(const TGPagina& document);

// The job title: the document's file name (full path as loaded) or "Documento VXG sin
// nombre", cut to 255 characters and trimmed.
QString JobTitle(const TGPagina& document);
// The same rules for a file name (UTF-8 path; empty when the document has none).
QString JobTitleFor(const QString& fileName);

// Throws EVXException (kPrinterProblem, two line feeds, the reason) when the printer
// leads nowhere: a queue the print system does not know, or a PDF printer without a file,
// which is what QPrinter quietly becomes when no queue is installed at all.
void CheckPrinter(const QPrinter& printer);

// Prints sheets range.first..range.last (clamped to the document) as one job and gives
// the document its current sheet back, also on failure. A PDF file gets the PDF title
// and names this program as its creator and producer; a print queue gets the job title. Throws EVXException when the
// printer cannot be used or the job cannot be completed; the caller shows it.
void PrintSheets(TGPagina& document, QPrinter& printer, SheetRange range);

// Every sheet as one job, without a dialog. Problems are shown through the message
// service; true when the job was completed.
bool PrintAllSheets(TGPagina& document, QPrinter& printer);

// A printer on the print system's default queue, at the printer's own resolution. When no
// queue is installed it is the file-less PDF printer that CheckPrinter refuses.
std::unique_ptr<QPrinter> CreateSystemPrinter();

}  // namespace pel
