/*
 * Turns the viewer's arguments into a ViewerCommandLine and gives the text of --help. Arguments
 * are read left to right, and the first help, version or error returns at once, so anything after
 * it is never looked at. A repeated --page keeps the last valid value.
 */
#include "viewer/ViewerCommandLine.h"

namespace pel {

ViewerCommandLine ParseViewerCommandLine(const QStringList& args) {
  ViewerCommandLine c;
  // "/p" anywhere but first is only a file name, because the loop below takes anything not
  // starting with "-" as a file.
  if (!args.isEmpty() && args.first() == QLatin1String("/p")) {
    c.mode = ViewerCommandLine::Mode::Print;
    c.files = args.mid(1);
    return c;
  }
  bool options = true;
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    // A lone "-" and every argument after "--" are file names, so none of them can reach the
    // option branches below.
    if (!options || !a.startsWith(QLatin1String("-")) || a == QLatin1String("-")) {
      c.files << a;
    } else if (a == QLatin1String("--")) {
      options = false;
    } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
      c.mode = ViewerCommandLine::Mode::Help;
      return c;
    } else if (a == QLatin1String("--version")) {
      c.mode = ViewerCommandLine::Mode::Version;
      return c;
    } else if (a == QLatin1String("--page") || a.startsWith(QLatin1String("--page="))) {
      QString value;
      if (a == QLatin1String("--page")) {
        if (i + 1 >= args.size()) {
          c.mode = ViewerCommandLine::Mode::Error;
          c.error = QStringLiteral("--page necesita un número de hoja");
          return c;
        }
        // The next argument is always consumed, so "--page --help" tries "--help" as the number
        // and fails.
        value = args[++i];
      } else {
        // Skips the seven characters of "--page=": "--page=12" gives "12", and "--page=" gives an
        // empty value, which toInt rejects.
        value = a.mid(7);
      }
      bool ok = false;
      const int n = value.toInt(&ok);
      // "0", "-2" and "abc" are all errors. The error text quotes the value as given.
      if (!ok || n < 1) {
        c.mode = ViewerCommandLine::Mode::Error;
        c.error = QStringLiteral("--page necesita un número de hoja desde 1, no \"%1\"").arg(value);
        return c;
      }
      c.page = n;
    } else {
      c.mode = ViewerCommandLine::Mode::Error;
      c.error = QStringLiteral("opción desconocida: %1").arg(a);
      return c;
    }
  }
  return c;
}

QString ViewerUsage() {
  return QStringLiteral(
      "Uso: pelmora [--page N] [FICHERO...]\n"
      "     pelmora /p FICHERO...\n"
      "\n"
      "Muestra documentos VXG. Cada fichero más allá del primero se abre en otra ventana.\n"
      "\n"
      "  --page N     abre el primer fichero en la hoja N\n"
      "  /p           imprime cada fichero en la impresora predeterminada, sin ventana\n"
      "  --help       muestra esta ayuda\n"
      "  --version    muestra la versión\n"
      "  --           lo que sigue son nombres de fichero\n");
}

}  // namespace pel
