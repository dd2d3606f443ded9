// vxg text FILE [--page N]: the document's texts in reading order, UTF-8 on standard
// output, one line of reading per line (the cells of a table row apart by tabs), a form
// feed between sheets, as desktop search indexers and scripts expect of a text extractor.
#include <QFile>
#include <cstdio>
#include <string>

#include "cli/CliFiles.h"
#include "cli/Commands.h"
#include "cli/DocumentOptions.h"
#include "document/DocumentText.h"
#include "document/GPagina.h"
#include "document/ProgramContexts.h"
#include "support/Encoding.h"

namespace vxg {

int CmdText(const QStringList& givenArgs) {
  QStringList args = givenArgs;
  pel::ProgramContext context;
  if (!DocumentContextFromArgs("text", args, context)) return kExitUsage;
  QStringList files;
  int page = 0;
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (a == QLatin1String("--page")) {
      bool ok = false;
      page = i + 1 < args.size() ? args[++i].toInt(&ok) : 0;
      if (!ok || page < 1) {
        std::fprintf(stderr, "vxg text: --page needs a sheet number from 1\n");
        return kExitUsage;
      }
    } else if (a.startsWith(QLatin1String("--"))) {
      std::fprintf(stderr, "vxg text: unknown option %s\n", a.toUtf8().constData());
      return kExitUsage;
    } else {
      files << a;
    }
  }
  if (files.size() != 1) {
    std::fprintf(stderr, "usage: vxg text FILE [--page N]\n");
    return kExitUsage;
  }
  pel::TGPagina document(context);
  if (!document.LoadFromFile(InputPath(files[0]))) return kExitLoadFailed;
  if (page > document.SheetCount()) {
    std::fprintf(stderr, "vxg text: %s has %d sheet(s); there is no sheet %d\n", files[0].toUtf8().constData(),
                 document.SheetCount(), page);
    return kExitUsage;
  }
  int sheet = page == 0 ? 1 : page;
  std::string out;
  const pel::TextRun* previous = nullptr;
  for (const pel::TextRun& run : pel::DocumentTexts(document, page)) {
    if (previous && previous->sheet == run.sheet && previous->line == run.line) {
      out += '\t';
    } else {
      if (previous) out += '\n';
      for (; sheet < run.sheet; ++sheet) out += '\f';
    }
    out += pel::Cp1252ToUtf8(run.text);
    previous = &run;
  }
  if (previous) out += '\n';
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
  return CompletionStatus(document, files[0]);
}

}  // namespace vxg
