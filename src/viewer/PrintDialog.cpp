/*
 * Runs the print button: PrintDocumentAsking makes the system printer, has PreparePrinter set it
 * up for the document, asks for the sheets through AskSheetRange and hands the answer to
 * PrintSheets. RangeForChoice turns the dialog's choice into sheet numbers clamped to the
 * document, so neither a number outside it nor an untouched field reaches the job.
 */
#include "viewer/PrintDialog.h"

#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>

#include "document/GPagina.h"
#include "support/Errors.h"
#include "support/Messages.h"

namespace pel {

SheetRange RangeForChoice(QAbstractPrintDialog::PrintRange choice, int from, int to, int sheetCount) {
  // A document without sheets counts as one, which keeps the clamp's bounds valid: sheetCount 0
  // with All pages gives {1, 1}.
  const int count = std::max(1, sheetCount);
  if (choice != QAbstractPrintDialog::PageRange) return {1, count};
  // A dialog may report 0 for an untouched field.
  if (from < 1) from = 1;
  // An untouched "to" means the last sheet: from 0, to 0 over 5 sheets gives {1, 5}; from 7, to 9
  // gives {5, 5}.
  if (to < 1) to = count;
  return {std::clamp(from, 1, count), std::clamp(to, 1, count)};
}

std::optional<SheetRange> AskSheetRange(const TGPagina& document, QPrinter& printer, QWidget* parent) {
  const int count = std::max(1, document.SheetCount());
  const int current = std::clamp(document.CurrentSheetNumber, 1, count);
  QPrintDialog dialog(&printer, parent);
  // Page numbers are offered; a selection means nothing for a document of sheets, so the
  // dialog does not offer it.
  dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintToFile |
                    QAbstractPrintDialog::PrintShowPageSize | QAbstractPrintDialog::PrintCollateCopies);
  dialog.setMinMax(1, count);
  // All pages stays chosen, but switching to a range starts at the sheet being read.
  dialog.setFromTo(current, current);
  dialog.setPrintRange(QAbstractPrintDialog::AllPages);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return RangeForChoice(dialog.printRange(), dialog.fromPage(), dialog.toPage(), count);
}

bool PrintDocumentAsking(TGPagina& document, QWidget* parent) {
  std::unique_ptr<QPrinter> printer = CreateSystemPrinter();
  PreparePrinter(document, *printer);
  const std::optional<SheetRange> range = AskSheetRange(document, *printer, parent);
  if (!range) {
    ShowMessage("Impresión cancelada por el usuario.");
    return false;
  }
  // Failures thrown as std::exception show as an untitled warning (the box then takes the
  // application title) and report no job.
  try {
    PrintSheets(document, *printer, *range);
    return true;
  } catch (const std::exception& e) {
    ShowWarning("", NoTr(e.what()));
    return false;
  }
}

}  // namespace pel
