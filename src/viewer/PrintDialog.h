#pragma once
// Printing from the viewer's print button: the system print dialog chooses the printer,
// the copies and the sheets, then the job runs through PrintSheets.
#include <QAbstractPrintDialog>
#include <optional>

#include "print/PrintJob.h"

class QPrinter;
class QWidget;

namespace pel {

// The sheets a dialog's choice means: the page range prints from..to, any other choice
// every sheet. Numbers are clamped to 1..sheetCount.
SheetRange RangeForChoice(QAbstractPrintDialog::PrintRange choice, int from, int to, int sheetCount);

// Shows the print dialog for `printer` (sheets 1..SheetCount, from and to preset to the
// current sheet). Empty when the user cancels.
std::optional<SheetRange> AskSheetRange(const TGPagina& document, QPrinter& printer, QWidget* parent);

// The whole print button: default printer, orientation, dialog, job. A cancelled dialog
// shows "Impresión cancelada por el usuario."; printer failures are shown as well. True
// when a job was completed.
bool PrintDocumentAsking(TGPagina& document, QWidget* parent);

}  // namespace pel
