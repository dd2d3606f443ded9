#pragma once
// The viewer's command line beyond "/p": --help, --version and --page N, so that these are
// never taken for file names. Everything else keeps its old meaning (file names).
#include <QString>
#include <QStringList>

namespace pel {

struct ViewerCommandLine {
  enum class Mode { View, Print, Help, Version, Error };
  Mode mode = Mode::View;
  QStringList files;  // in order; the print mode's files or the files to view
  int page = 0;       // --page N: the sheet the first file opens at (0: not given)
  QString error;      // Mode::Error: what was wrong, in one line
};

// `args` excludes the program name. "/p" only as the exact first argument selects the print
// mode, whose further arguments are all file names. Elsewhere "--" ends the options.
ViewerCommandLine ParseViewerCommandLine(const QStringList& args);

// The text of --help (UTF-8, ends with a line break).
QString ViewerUsage();

}  // namespace pel
