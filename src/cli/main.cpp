// vxg: the command-line companion of the viewer. Runs headless: with no display it uses
// Qt's offscreen platform so that rendering and PDF output work on servers.
#include <QCoreApplication>
#include <QGuiApplication>
#include <memory>
#include <QLocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/Commands.h"
#include "cli/DocumentOptions.h"
#include "drawing/QtDiagnostics.h"
#include "drawing/QtLocale.h"
#include "support/Messages.h"

namespace {
// The usage goes to stdout when asked for (--help) and to stderr after a mistake.
void PrintUsage(std::FILE* to) {
  int count = 0;
  // CommandTable sets `count` to the table's length.
  const vxg::Command* table = vxg::CommandTable(count);
  std::fprintf(to, "usage: vxg COMMAND ARGS...\n       vxg COMMAND --help\n       vxg --version\n\ncommands:\n");
  for (int i = 0; i < count; ++i) std::fprintf(to, "  vxg %s\n", table[i].synopsis);
  std::fprintf(to, "\nwhat documents' scripts reach and whom their signers' trust rests on (every command that opens\n"
                   "documents, and script):\n%s",
               vxg::DocumentOptionsUsage());
}

// Only the command's own arguments are scanned; after "--" a "--help" is an argument, not a
// request.
bool AsksForHelp(const QStringList& args) {
  for (const QString& a : args) {
    if (a == QLatin1String("--")) return false;
    if (a == QLatin1String("--help") || a == QLatin1String("-h")) return true;
  }
  return false;
}
}  // namespace

int main(int argc, char** argv) {
  pel::KeepQtDiagnosticsQuiet();
  int count = 0;
  // The command is found in raw argv before any application exists, because it decides which
  // application class to build.
  const vxg::Command* table = vxg::CommandTable(count);
  const vxg::Command* command = nullptr;
  if (argc >= 2) {
    for (int i = 0; i < count; ++i)
      if (std::strcmp(argv[1], table[i].name) == 0) command = &table[i];
  }

  // Offscreen is chosen only when there is no display and no platform was set, so the user's own
  // choice wins.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::unique_ptr<QCoreApplication> app;
  // Commands that draw nothing get a QCoreApplication; a drawing command, an unknown one or none
  // at all gets a QGuiApplication.
  if (command && !command->needsGui) app = std::make_unique<QCoreApplication>(argc, argv);
  else app = std::make_unique<QGuiApplication>(argc, argv);
  pel::LoadUserLocaleFromSystem();
  pel::StderrMessages stderrMessages;
  pel::SetMessageService(&stderrMessages);

  const QStringList args = QCoreApplication::arguments();
  if (args.size() < 2) {
    PrintUsage(stderr);
    return vxg::kExitUsage;
  }
  // Help asked for as the first argument goes to stdout and succeeds, unlike a missing command,
  // which prints the usage to stderr.
  if (args[1] == "--help" || args[1] == "-h") {
    PrintUsage(stdout);
    return vxg::kExitOk;
  }
  if (args[1] == "--version") {
    std::printf("vxg %s\n", PELMORA_VERSION_TEXT);
    return vxg::kExitOk;
  }
  // Help is caught here, so the command itself never receives "--help".
  if (command && AsksForHelp(args.mid(2))) {
    std::printf("usage: vxg %s\n", command->synopsis);
    if (command->documentOptions) std::printf("options:\n%s", vxg::DocumentOptionsUsage());
    return vxg::kExitOk;
  }
  // The command receives its arguments without the program and command names.
  if (command) return command->run(args.mid(2));
  std::fprintf(stderr, "vxg: unknown command '%s'\n", args[1].toUtf8().constData());
  PrintUsage(stderr);
  return vxg::kExitUsage;
}
