// vxg: the command-line companion of the viewer. Runs headless: with no display it uses
// Qt's offscreen platform so that rendering and PDF output work on servers.
#include <QGuiApplication>
#include <QLocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/Commands.h"
#include "drawing/QtLocale.h"
#include "support/Messages.h"

namespace {
void PrintUsage() {
  int count = 0;
  const vxg::Command* table = vxg::CommandTable(count);
  std::fprintf(stderr, "usage: vxg COMMAND ARGS...\n\ncommands:\n");
  for (int i = 0; i < count; ++i) std::fprintf(stderr, "  vxg %s\n", table[i].synopsis);
}
}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  pel::LoadUserLocaleFromSystem();
  pel::StderrMessages stderrMessages;
  pel::SetMessageService(&stderrMessages);

  QStringList args = QCoreApplication::arguments();
  if (args.size() < 2 || args[1] == "--help" || args[1] == "-h") {
    PrintUsage();
    return args.size() < 2 ? vxg::kExitUsage : vxg::kExitOk;
  }
  const QString name = args[1];
  int count = 0;
  const vxg::Command* table = vxg::CommandTable(count);
  for (int i = 0; i < count; ++i) {
    if (name == QLatin1String(table[i].name)) return table[i].run(args.mid(2));
  }
  std::fprintf(stderr, "vxg: unknown command '%s'\n", name.toUtf8().constData());
  PrintUsage();
  return vxg::kExitUsage;
}
