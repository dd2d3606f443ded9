// Printing through PDF printers: pages, orientation, ranges, job titles, missing printers
// and the silent print mode.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QPrintDialog>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "common/TestSupport.h"
#include "document/GPagina.h"
#include "support/Errors.h"
#include "viewer/PrintDialog.h"
#include "print/PrintJob.h"
#include "viewer/ViewerApp.h"
#include "viewer/PrivateCups.h"
#include "viewer/ViewerTestSupport.h"

namespace pel {
namespace {

using test::Box;
using test::Recorder;

class PrintJobTest : public ::testing::Test {
 protected:
  void SetUp() override { Recorder().Clear(); }

  // An A4 printer at 150 dpi that writes a PDF into the test folder, so printed pages can be
  // counted and rendered back. The orientation given here is the one that printing is expected to
  // turn to match the document.
  std::unique_ptr<QPrinter> PdfPrinter(const QString& name, QPageLayout::Orientation orientation = QPageLayout::Portrait) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(dir_.filePath(name));
    printer->setResolution(150);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(orientation);
    return printer;
  }

  QString Path(const QString& name) const { return dir_.filePath(name); }

  QTemporaryDir dir_;
};

// Sheet n carries a black box at a height that tells the sheets apart.
std::vector<Box> NumberedBoxes(int sheets) {
  std::vector<Box> boxes;
  // Sheet n's box spans 2 to 8 cm across and 2+4n to 4+4n cm down. Sheet 1's box is at 6 to 8 cm
  // and sheet 3's at 14 to 16 cm, so each sheet has its own height.
  for (int n = 1; n <= sheets; ++n) boxes.push_back({n, 2, 2.0 + 4 * n, 8, 4.0 + 4 * n, 0});
  return boxes;
}

// Which of the numbered boxes a rendered A4 page shows.
int SheetShownOn(const QImage& page) {
  int found = 0;
  // Pixels per centimetre from the page width; this assumes a portrait A4 page 21 cm wide.
  const double pxPerCm = page.width() / 21.0;
  for (int n = 1; n <= 6; ++n) {
    // Samples the centre of where box n would be: 5 cm across and 3+4n cm down, which is 7 cm for
    // sheet 1.
    const QPoint centre(static_cast<int>(5 * pxPerCm), static_cast<int>((3.0 + 4 * n) * pxPerCm));
    // A pixel darker than gray 64 marks box n. A second dark box makes the result -1, so 0 means
    // no box and -1 means more than one.
    if (qGray(page.pixel(centre)) < 64) found = found ? -1 : n;
  }
  return found;
}

TEST_F(PrintJobTest, EverySheetIsOnePage) {
  auto doc = test::MakeDocument(3, 21, 29.7, NumberedBoxes(3));
  auto printer = PdfPrinter("tres.pdf");
  ASSERT_TRUE(PrintAllSheets(*doc, *printer));
  // PrintAllSheets returning true with the recorder still empty means no message was raised.
  EXPECT_TRUE(Recorder().entries.empty());
  ASSERT_EQ(test::PdfPageCount(Path("tres.pdf")), 3);
  for (int page = 1; page <= 3; ++page) {
    const QImage image = test::RenderPdfPage(Path("tres.pdf"), page, 30);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(SheetShownOn(image), page);
  }
}

TEST_F(PrintJobTest, ARangePrintsExactlyItsSheetsAndKeepsTheCurrentOne) {
  auto doc = test::MakeDocument(5, 21, 29.7, NumberedBoxes(5));
  // The current sheet is set to 4 first, so the check after printing shows that printing a range
  // does not move it.
  doc->SetCurrentSheet(4);
  auto printer = PdfPrinter("rango.pdf");
  PreparePrinter(*doc, *printer);
  // {2, 3} counts both ends: two pages, showing sheets 2 and 3.
  PrintSheets(*doc, *printer, {2, 3});
  EXPECT_EQ(doc->CurrentSheetNumber, 4);
  ASSERT_EQ(test::PdfPageCount(Path("rango.pdf")), 2);
  EXPECT_EQ(SheetShownOn(test::RenderPdfPage(Path("rango.pdf"), 1, 30)), 2);
  EXPECT_EQ(SheetShownOn(test::RenderPdfPage(Path("rango.pdf"), 2, 30)), 3);
}

TEST_F(PrintJobTest, ThePrinterTurnsToTheDocumentsOrientation) {
  struct Case {
    double width, height;
    QPageLayout::Orientation printer;
    QPageLayout::Orientation expected;
  };
  // The printer's starting orientation does not matter. Each case expects the one that fits the
  // sheet, with wider than tall meaning landscape.
  const Case cases[] = {
      {29.7, 21, QPageLayout::Portrait, QPageLayout::Landscape},
      {21, 29.7, QPageLayout::Portrait, QPageLayout::Portrait},
      {21, 29.7, QPageLayout::Landscape, QPageLayout::Portrait},
      {29.7, 21, QPageLayout::Landscape, QPageLayout::Landscape},
  };
  for (const Case& c : cases) {
    auto doc = test::MakeDocument(1, c.width, c.height);
    auto printer = PdfPrinter("o.pdf", c.printer);
    PreparePrinter(*doc, *printer);
    EXPECT_EQ(printer->pageLayout().orientation(), c.expected) << c.width << " x " << c.height;
    // PrinterIsLandscape must agree with the page layout that PreparePrinter left.
    EXPECT_EQ(PrinterIsLandscape(*printer), c.expected == QPageLayout::Landscape);
  }
}

TEST_F(PrintJobTest, ALandscapeDocumentPrintsOnLandscapePages) {
  auto doc = test::MakeDocument(2, 29.7, 21);
  auto printer = PdfPrinter("apaisado.pdf");
  ASSERT_TRUE(PrintAllSheets(*doc, *printer));
  double w = 0, h = 0;
  ASSERT_TRUE(test::PdfFirstPageSize(Path("apaisado.pdf"), w, h));
  // The first PDF page is wider than it is tall, so it is landscape.
  EXPECT_GT(w, h);
  EXPECT_EQ(test::PdfPageCount(Path("apaisado.pdf")), 2);
}

TEST_F(PrintJobTest, JobTitles) {
  const QString longName = QStringLiteral("/informes/") + QString(300, QChar('x'));
  struct Case {
    QString file;
    QString title;
  };
  // Cases: no file gives a fixed title, and a path is kept whole, folders included. Titles are cut
  // to 255 characters. Surrounding spaces are trimmed after the cut, so 254 y's plus "  z" (257
  // characters) become 254 y's and a space, and then 254 y's.
  const Case cases[] = {
      {QString(), QStringLiteral("Documento VXG sin nombre")},
      {QStringLiteral("/srv/Informes/análisis 7.vxg"), QStringLiteral("/srv/Informes/análisis 7.vxg")},
      {longName, longName.left(255)},
      {QStringLiteral("  espacios.vxg  "), QStringLiteral("espacios.vxg")},
      {QString(254, QChar('y')) + QStringLiteral("  z"), QString(254, QChar('y'))},
  };
  for (const Case& c : cases) EXPECT_EQ(JobTitleFor(c.file), c.title) << c.file.toStdString();
}

// A PDF file is titled for its reader: the document's file name without the folder (a
// title element of the header would come first), and names this program.
TEST_F(PrintJobTest, APdfIsTitledWithTheDocumentsFileName) {
  QDir(dir_.path()).mkpath(QStringLiteral("Informes"));
  const QString file = test::WriteDocument(Path("Informes/análisis 7.vxg"), 1);
  TGPagina doc;
  // QFile::encodeName converts the path to the local file-system encoding that the loader takes,
  // so the á in the name reaches it intact.
  ASSERT_TRUE(doc.LoadFromFile(QFile::encodeName(file).toStdString()));
  auto printer = PdfPrinter("titulo.pdf");
  ASSERT_TRUE(PrintAllSheets(doc, *printer));
  // For PDF output docName is the bare file name. The queue job below gets the full path instead.
  EXPECT_EQ(printer->docName(), QStringLiteral("análisis 7.vxg"));
  QProcess info;
  // pdfinfo, which must be installed, prints the PDF's metadata. -enc UTF-8 keeps the á readable
  // in its output, and the wait allows it 30 s.
  info.start(QStringLiteral("pdfinfo"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), Path("titulo.pdf")});
  ASSERT_TRUE(info.waitForFinished(30000));
  const QString out = QString::fromUtf8(info.readAllStandardOutput());
  EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("Title:\\s+análisis 7\\.vxg\n")))) << out.toStdString();
  EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("Creator:\\s+Pelmora " PELMORA_VERSION_TEXT "\n"))))
      << out.toStdString();
  EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("Producer:\\s+Pelmora " PELMORA_VERSION_TEXT "\n"))))
      << out.toStdString();
}

// A job on a print queue is titled with the full path of the document, as the queue lists
// it: a private scheduler whose queue holds the job.
TEST_F(PrintJobTest, AQueueJobIsTitledWithTheFullPathOfTheDocument) {
  // The test is skipped, with the reason, when a private scheduler cannot run on this machine.
  if (const QString why = test::PrivateCups::Unavailable(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
  test::PrivateCups cups;
  const QString problem = cups.Start();
  ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
  ASSERT_TRUE(cups.AddQueue(QStringLiteral("cola"), true));
  // Points this process's print system at the private scheduler's socket for the rest of the test.
  test::ScopedCupsServer scheduler(cups.Socket());

  QDir(dir_.path()).mkpath(QStringLiteral("Informes"));
  const QString file = test::WriteDocument(Path("Informes/análisis 7.vxg"), 1);
  TGPagina doc;
  ASSERT_TRUE(doc.LoadFromFile(QFile::encodeName(file).toStdString()));
  QPrinter printer(QPrinter::HighResolution);
  // NativeFormat sends the job to the named queue instead of to a file.
  printer.setOutputFormat(QPrinter::NativeFormat);
  printer.setPrinterName(QStringLiteral("cola"));
  ASSERT_TRUE(PrintAllSheets(doc, printer));
  // A queue job's docName is the full path, where the PDF above got only the file name.
  EXPECT_EQ(printer.docName(), file);
  // The held job's attributes carry its name.
  QFile control(cups.Path(QStringLiteral("spool/c00001")));
  // spool/c00001 is the scheduler's control file for the first job, which holds the job's
  // attributes, its name among them.
  ASSERT_TRUE(control.open(QIODevice::ReadOnly));
  EXPECT_TRUE(control.readAll().contains(file.toUtf8()));
}

// A machine without printers: this process's print system points at a socket where no
// scheduler listens, whatever queues the machine has.
TEST_F(PrintJobTest, NoPrinterIsReportedNotSilentlyDropped) {
  // The socket lies in the test folder and nothing listens on it, so the print system finds no
  // printers.
  test::ScopedCupsServer none(Path("no-scheduler.sock"));
  auto doc = test::MakeDocument(1);
  QPrinter fileless(QPrinter::HighResolution);
  fileless.setOutputFormat(QPrinter::PdfFormat);
  fileless.setOutputFileName(QString());
  ASSERT_EQ(fileless.outputFormat(), QPrinter::PdfFormat);
  EXPECT_FALSE(PrintAllSheets(*doc, fileless));
  // The failed call raises exactly one message and leaves the current sheet where it was.
  ASSERT_EQ(Recorder().entries.size(), 1u);
  // The message is a fixed heading, a blank line, then the reason.
  EXPECT_EQ(Recorder().entries[0].text, "Problemas con la impresora seleccionada\n\nNo hay ninguna impresora instalada.");
  EXPECT_EQ(doc->CurrentSheetNumber, 1);
}

// A queue chosen while it existed and removed before the job: a private scheduler of the
// test's own, with one other queue left so that the system is not empty.
TEST_F(PrintJobTest, AnUnknownQueueIsReported) {
  if (const QString why = test::PrivateCups::Unavailable(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
  test::PrivateCups cups;
  const QString problem = cups.Start();
  ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
  ASSERT_TRUE(cups.AddQueue(QStringLiteral("otra-cola"), true));
  ASSERT_TRUE(cups.AddQueue(QStringLiteral("cola-retirada"), false));
  test::ScopedCupsServer scheduler(cups.Socket());

  auto doc = test::MakeDocument(1);
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::NativeFormat);
  printer.setPrinterName(QStringLiteral("cola-retirada"));
  ASSERT_EQ(printer.outputFormat(), QPrinter::NativeFormat);
  ASSERT_EQ(printer.printerName(), QStringLiteral("cola-retirada"));
  // The queue is removed only after the printer has been set to it, as with a queue that vanished
  // after being chosen.
  ASSERT_TRUE(cups.RemoveQueue(QStringLiteral("cola-retirada")));

  // CheckPrinter reports the missing queue by throwing EVXException. PrintAllSheets instead
  // returns false with a single message, and no job reaches the spool.
  EXPECT_THROW(CheckPrinter(printer), EVXException);
  EXPECT_FALSE(PrintAllSheets(*doc, printer));
  ASSERT_EQ(Recorder().entries.size(), 1u);
  EXPECT_EQ(Recorder().entries[0].text,
            "Problemas con la impresora seleccionada\n\nLa impresora \"cola-retirada\" no está disponible.");
  // Nothing reached the scheduler.
  EXPECT_FALSE(QFileInfo::exists(cups.Path(QStringLiteral("spool/c00001"))));
}

// Only PageRange uses from and to; the other choices shown print sheets 1 to count. A 0–0 range
// means all sheets, and a "to" past the count is cut to it: 3 to 9 of 4 gives 3 to 4.
TEST(PrintDialogRangeTest, ChoicesMapToSheets) {
  struct Case {
    QAbstractPrintDialog::PrintRange choice;
    int from, to, count;
    int first, last;
  };
  const Case cases[] = {
      {QAbstractPrintDialog::PageRange, 2, 3, 5, 2, 3},
      {QAbstractPrintDialog::AllPages, 2, 3, 5, 1, 5},
      {QAbstractPrintDialog::Selection, 2, 2, 5, 1, 5},
      {QAbstractPrintDialog::CurrentPage, 2, 2, 5, 1, 5},
      {QAbstractPrintDialog::PageRange, 0, 0, 4, 1, 4},
      {QAbstractPrintDialog::PageRange, 3, 9, 4, 3, 4},
  };
  for (const Case& c : cases) {
    const SheetRange r = RangeForChoice(c.choice, c.from, c.to, c.count);
    EXPECT_EQ(r.first, c.first);
    EXPECT_EQ(r.last, c.last);
  }
}

TEST_F(PrintJobTest, PrintModePrintsEachFileAsItsOwnJob) {
  const QString a = test::WriteDocument(Path("a.vxg"), 2);
  const QString missing = Path("missing.vxg");
  const QString b = test::WriteDocument(Path("b.vxg"), 3, 29.7, 21);
  int job = 0;
  const PrintModeOutcome outcome =
      RunPrintMode({a, missing, b}, [&] { return PdfPrinter(QStringLiteral("job%1.pdf").arg(++job)); });
  EXPECT_EQ(outcome.printed, 2);
  EXPECT_EQ(outcome.failed, 1);
  // Any failed file makes the exit status 1, even though the others printed.
  EXPECT_EQ(outcome.ExitStatus(), 1);
  EXPECT_EQ(job, 2);
  EXPECT_EQ(test::PdfPageCount(Path("job1.pdf")), 2);
  EXPECT_EQ(test::PdfPageCount(Path("job2.pdf")), 3);
  double w = 0, h = 0;
  ASSERT_TRUE(test::PdfFirstPageSize(Path("job2.pdf"), w, h));
  // b's sheets are 29.7 by 21 cm, so its job comes out on landscape pages.
  EXPECT_GT(w, h);
  ASSERT_EQ(Recorder().entries.size(), 1u);
  // The missing file gives one message naming its path.
  EXPECT_EQ(Recorder().entries[0].text, "No encuentro el fichero solicitado:\n" + missing.toStdString());
}

// "pelmora /p marcas.vxg" from a terminal: the job carries the full path, not the name
// relative to a folder the printer queue knows nothing of.
TEST_F(PrintJobTest, PrintModeTitlesARelativeNameWithItsFullPath) {
  if (const QString why = test::PrivateCups::Unavailable(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
  test::PrivateCups cups;
  const QString problem = cups.Start();
  ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
  ASSERT_TRUE(cups.AddQueue(QStringLiteral("cola"), true));
  test::ScopedCupsServer scheduler(cups.Socket());

  const QString file = test::WriteDocument(Path("marcas.vxg"), 1);
  const QString previous = QDir::currentPath();
  // The current folder is changed so the relative name resolves there. It is restored right after
  // the call, before any ASSERT below could return early.
  ASSERT_TRUE(QDir::setCurrent(dir_.path()));
  const PrintModeOutcome outcome = RunPrintMode({QStringLiteral("marcas.vxg")}, [] {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::NativeFormat);
    printer->setPrinterName(QStringLiteral("cola"));
    return printer;
  });
  QDir::setCurrent(previous);
  ASSERT_EQ(outcome.printed, 1);
  EXPECT_EQ(outcome.ExitStatus(), 0);
  QFile control(cups.Path(QStringLiteral("spool/c00001")));
  ASSERT_TRUE(control.open(QIODevice::ReadOnly));
  // The control file holds the absolute path, not the relative name given on the command line.
  EXPECT_TRUE(control.readAll().contains(file.toUtf8())) << file.toStdString();
}

TEST_F(PrintJobTest, PrintModeWithoutFilesDoesNothing) {
  int made = 0;
  // With no files the factory is never called and the exit status is 0.
  EXPECT_EQ(RunPrintMode({}, [&] {
              ++made;
              return PdfPrinter("x.pdf");
            }).ExitStatus(),
            0);
  EXPECT_EQ(made, 0);
  EXPECT_TRUE(Recorder().entries.empty());
}

}  // namespace
}  // namespace pel

namespace pel {
namespace {

TEST(PrintDialogTest, CancellingTheDialogPrintsNothingAndSaysSo) {
  Recorder().Clear();
  auto doc = test::MakeDocument(3);
  doc->SetCurrentSheet(2);
  // Whoever answers the dialog: here, a timer that cancels it once it is up.
  QTimer closer;
  int seen = 0;
  // Every modal dialog is rejected so that the call can return, but only a QPrintDialog is checked
  // and counted.
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      if (auto* print = qobject_cast<QPrintDialog*>(dialog)) {
        ++seen;
        EXPECT_EQ(print->minPage(), 1);
        EXPECT_EQ(print->maxPage(), 3);
        // The range offered runs from 1 to 3, with both ends of the chosen range set to the
        // current sheet, 2.
        EXPECT_EQ(print->fromPage(), 2);
        EXPECT_EQ(print->toPage(), 2);
        EXPECT_TRUE(print->testOption(QAbstractPrintDialog::PrintPageRange));
        EXPECT_FALSE(print->testOption(QAbstractPrintDialog::PrintSelection));
      }
      dialog->reject();
    }
  });
  closer.start(50);
  // Cancelling makes PrintDocumentAsking return false. A null parent is passed here.
  EXPECT_FALSE(PrintDocumentAsking(*doc, nullptr));
  closer.stop();
  EXPECT_EQ(seen, 1);
  // Cancelling records exactly one message saying so, and the current sheet stays at 2.
  EXPECT_EQ(Recorder().Texts(), std::vector<std::string>({"Impresión cancelada por el usuario."}));
  EXPECT_EQ(doc->CurrentSheetNumber, 2);
}

}  // namespace
}  // namespace pel
