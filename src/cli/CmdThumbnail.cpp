// vxg thumbnail FILE OUT.png [--size N]: a preview of the first sheet for file managers.
// The sheet is drawn as the viewer shows it, with the page filling the whole image: N
// pixels on its long side (256 by default), the short side in the page's proportions.
// The thumbnailer entry runs this command with the size the file manager asks for. No
// script of the document runs: calculated content shows as the document stored it.
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/CliFiles.h"
#include "cli/Commands.h"
#include "cli/DocumentOptions.h"
#include "document/GPagina.h"
#include "document/ProgramContexts.h"
#include "drawing/Glaser.h"
#include "drawing/QtTargets.h"
#include "support/Numbers.h"
#include "support/Sandbox.h"

namespace vxg {
namespace {

constexpr int kDefaultSize = 256;
// File managers ask for 128 to 1024; anything far beyond that is a mistake, not a preview.
constexpr int kMaxSize = 4096;
constexpr int kExitWriteFailed = 2;

int Usage() {
  std::fprintf(stderr, "usage: vxg thumbnail FILE OUT.png [--size N]\n");
  return kExitUsage;
}

}  // namespace

int CmdThumbnail(const QStringList& givenArgs) {
  QStringList args = givenArgs;
  pel::ProgramContext context;
  if (!DocumentContextFromArgs("thumbnail", args, context)) return kExitUsage;
  QStringList files;
  int size = kDefaultSize;
  bool optionsDone = false;
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (!optionsDone && a == QLatin1String("--size")) {
      bool ok = false;
      const int v = i + 1 < args.size() ? args[++i].toInt(&ok) : 0;
      if (!ok || v < 1 || v > kMaxSize) {
        std::fprintf(stderr, "vxg thumbnail: --size needs a number of pixels from 1 to %d\n", kMaxSize);
        return kExitUsage;
      }
      size = v;
    } else if (!optionsDone && a == QLatin1String("--")) {
      // File managers hand over paths as they are; one beginning with "-" is still a path.
      optionsDone = true;
    } else if (!optionsDone && a.startsWith(QLatin1String("--"))) {
      std::fprintf(stderr, "vxg thumbnail: unknown option %s\n", a.toUtf8().constData());
      return Usage();
    } else {
      files << a;
    }
  }
  if (files.size() != 2) return Usage();

  // File managers run this on every file that arrives, before anyone chose to open it:
  // from here on the process writes nowhere but beside its output.
  std::vector<std::string> writable;
  if (!IsStandardStream(files[1]))
    writable.push_back(QFile::encodeName(QFileInfo(files[1]).absolutePath()).toStdString());
  pel::RestrictWritesTo(writable);

  pel::TGPagina document(context);
  if (!document.LoadFromFile(InputPath(files[0]))) return kExitLoadFailed;
  document.SetCurrentSheet(1);
  // File managers preview every file a user merely comes across. The calculation pass runs
  // the document's scripts and templates, which may write files and run for minutes, so a
  // preview shows the values as stored and runs nothing.
  document.NeedsRecalc = false;

  const double pageWidth = document.PageWidth(), pageHeight = document.PageHeight();
  int width = size, height = size;
  if (std::isfinite(pageWidth) && std::isfinite(pageHeight) && pageWidth > 0 && pageHeight > 0) {
    if (pageWidth >= pageHeight)
      height = std::max(1, static_cast<int>(pel::RoundHalfEven(size * pageHeight / pageWidth)));
    else
      width = std::max(1, static_cast<int>(pel::RoundHalfEven(size * pageWidth / pageHeight)));
  }

  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) {
    std::fprintf(stderr, "vxg thumbnail: not enough memory for a %d x %d image\n", width, height);
    return kExitWriteFailed;
  }
  image.fill(Qt::white);
  pel::TImageTarget target(&image);
  pel::TGLaser surface;
  surface.Create(&target, pageWidth, pageHeight);
  // The image has the page's proportions, so at zoom 1 the page covers it edge to edge
  // instead of sitting on the viewer's desk.
  surface.Zoom = 1;
  document.DrawSheet(surface);
  target.Flush();

  QByteArray png;
  QBuffer buffer(&png);
  QString error;
  if (!buffer.open(QIODevice::WriteOnly) || !image.convertToFormat(QImage::Format_RGB32).save(&buffer, "PNG") ||
      !WriteOutput(files[1], png, error)) {
    std::fprintf(stderr, "vxg thumbnail: %s\n",
                 (error.isEmpty() ? QStringLiteral("cannot write ") + files[1] : error).toUtf8().constData());
    return kExitWriteFailed;
  }
  return CompletionStatus(document, files[0]);
}

}  // namespace vxg
