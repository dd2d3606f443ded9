#include "viewer/ViewerApp.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>
#include <QPrinter>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "document/GPagina.h"
#include "document/ProgramContexts.h"
#include "drawing/QtDiagnostics.h"
#include "drawing/QtLocale.h"
#include "support/Messages.h"
#include "viewer/CalculatorDialog.h"
#include "viewer/CodeWindow.h"
#include "viewer/FileTypes.h"
#include "viewer/Launcher.h"
#include "viewer/PelmoraMain.h"
#include "print/PrintJob.h"
#include "viewer/QtMessages.h"
#include "viewer/ViewerCommandLine.h"
#include "viewer/Maker.h"
#include "viewer/ViewerMemory.h"

namespace pel {

namespace {
// What all of one document's scripts may take together when printing unattended, as
// `vxg` gives them.
constexpr double kPrintModeScriptSeconds = 30;
}  // namespace

int PrintModeOutcome::ExitStatus() const {
  if (failed > 0) return 1;
  return incomplete > 0 ? 4 : 0;
}

PrintModeOutcome RunPrintMode(const QStringList& files, const PrinterFactory& makePrinter) {
  return RunPrintMode(SharedCoreContext(), files, makePrinter);
}

PrintModeOutcome RunPrintMode(const ProgramContext& context, const QStringList& files,
                              const PrinterFactory& makePrinter) {
  TGPagina document(context);
  PrintModeOutcome outcome;
  for (const QString& file : files) {
    // The job is titled with the document's name: the full path, as the viewer's own.
    if (!document.LoadFromFile(QFile::encodeName(AbsoluteFileName(file)).toStdString())) {
      ++outcome.failed;
      continue;
    }
    std::unique_ptr<QPrinter> printer = makePrinter ? makePrinter() : CreateSystemPrinter();
    if (!PrintAllSheets(document, *printer)) {
      ++outcome.failed;
      continue;
    }
    ++outcome.printed;
    if (!document.Integrity.Complete()) {
      ++outcome.incomplete;
      ShowMessage(NoTr(file.toStdString()) + ": " + document.Integrity.Summary());
    }
  }
  return outcome;
}

QString ViewerScratchFolder() {
  QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
  // A relative value would put the folder wherever the program was started from.
  if (cache.isEmpty() || !QFileInfo(cache).isAbsolute()) cache = QDir::homePath() + QStringLiteral("/.cache");
  return QDir::cleanPath(cache + QStringLiteral("/pelmora/scratch"));
}

ProgramContext ViewerContext(const ViewerMemory* memory) {
  ProgramContext context = DesktopContext();
  context.fileRoots.scratchFolder = QFile::encodeName(ViewerScratchFolder()).toStdString();
  if (memory)
    for (const QString& folder : memory->TrustedFolders())
      context.fileRoots.trustedFolders.push_back(QFile::encodeName(folder).toStdString());
  if (memory) context.trust.roots = memory->TrustedRoots();
  return context;
}

namespace {
QWidget* DialogParent() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}
}  // namespace

void AddScriptWindows(ProgramContext& context) {
  context.scripts.showCodeErrors = [](const std::string& caption, const std::string& script,
                                      const std::string& messages) {
    ShowCodeErrorsWindow(caption, script, messages, DialogParent());
  };
  context.scripts.editProperties = [](TGObjeto& object) { EditCalculatorProperties(object, DialogParent()); };
}

bool InstallSpanishQtTexts() {
  auto* translator = new QTranslator(qApp);
  if (!translator->load(QStringLiteral("qtbase_es"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

int PelmoraMain(int argc, char** argv) {
  KeepQtDiagnosticsQuiet();
  QElapsedTimer sinceStart;
  sinceStart.start();
  // Help and version need no display, no fonts and no application object.
  {
    QStringList raw;
    for (int i = 1; i < argc; ++i) raw << QString::fromLocal8Bit(argv[i]);
    const ViewerCommandLine line = ParseViewerCommandLine(raw);
    if (line.mode == ViewerCommandLine::Mode::Help) {
      std::fputs(ViewerUsage().toUtf8().constData(), stdout);
      return 0;
    }
    if (line.mode == ViewerCommandLine::Mode::Version) {
      std::printf("pelmora %s (Ver. %s)\n", PELMORA_VERSION_TEXT, maker::kVersion);
      return 0;
    }
    if (line.mode == ViewerCommandLine::Mode::Error) {
      std::fprintf(stderr, "pelmora: %s\n%s", line.error.toUtf8().constData(), ViewerUsage().toUtf8().constData());
      return 2;
    }
  }
  // Without a display Qt could not even start; the print mode still must work there.
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool anyDisplay = (display && *display) || (wayland && *wayland);
  if (!anyDisplay && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Pelmora"));
  InstallSpanishQtTexts();
  LoadUserLocaleFromSystem();
  // Texts measure with real fonts and memos fit themselves to the default printer;
  // documents write to the user's cache and reach what the reader trusts.
  ViewerMemory memory;
  ProgramContext context = ViewerContext(&memory);

  const ViewerCommandLine line = ParseViewerCommandLine(QApplication::arguments().mid(1));
  StderrMessages console;
  if (line.mode == ViewerCommandLine::Mode::Print) {
    // Printing runs from the file manager's Print verb and from scripts, where nobody
    // answers a box or a code window, display or not; and no document's scripts may hold
    // the queue for ever.
    SetMessageService(&console);
    context.runLimits.scriptSeconds = kPrintModeScriptSeconds;
    return RunPrintMode(context, line.files).ExitStatus();
  }

  // A message box needs someone to answer it; with nobody there, messages go to stderr.
  const bool interactive = HasInteractiveDisplay();
  // The same goes for the script windows: without them script errors are messages too.
  if (interactive) AddScriptWindows(context);
  QtMessageService boxes;
  SetMessageService(interactive ? static_cast<MessageService*>(&boxes) : &console);

  if (!interactive) {
    std::fprintf(stderr,
                 "pelmora: no hay pantalla donde mostrar el visor. Para imprimir sin ventana: "
                 "pelmora /p FICHERO...\n");
    return 1;
  }
  TFPelmora window(context, line.files);
  window.SetMemory(&memory);
  window.SetStartPage(line.page);
  window.SetFirstActivationAction(&RegisterDocumentTypesOnFirstActivation);
  boxes.SetParent(&window);
  // For the start-up benchmark: the time from entering the program to the first paint of
  // the opened document on the screen, on standard error, and then the program ends.
  if (qEnvironmentVariableIsSet("PELMORA_BENCH_FIRST_PAINT")) {
    QObject::connect(window.Imagen(), &TPageView::Painted, &window, [&] {
      if (window.FirstActivationPending() || (!line.files.isEmpty() && window.Document().FileName().empty())) return;
      std::fprintf(stderr, "pelmora: first paint %.1f ms\n", sinceStart.nsecsElapsed() / 1e6);
      QTimer::singleShot(0, &app, &QCoreApplication::quit);
    });
  }
  window.show();
  return app.exec();
}

}  // namespace pel
