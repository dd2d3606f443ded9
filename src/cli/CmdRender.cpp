// vxg render FILE OUT.png [--page N] [--width PX] [--height PX] [--view page|width] [--fast]:
// what the viewer's page image shows, written as PNG. A screen surface is bound to a
// PX x PX image (1000 x 1414 by default) in the whole-page view or the page-width view,
// and sheet N (1 by default) is drawn on it.
#include <QFile>
#include <QImage>
#include <cstdio>

#include "cli/Commands.h"
#include "document/GPagina.h"
#include "document/ProgramContexts.h"
#include "drawing/Glaser.h"
#include "drawing/QtTargets.h"

namespace vxg {
namespace {

constexpr int kDefaultWidth = 1000;
constexpr int kDefaultHeight = 1414;
// Large enough for a poster-sized proof, small enough that a typo cannot ask for gigabytes.
constexpr int kMaxSide = 16384;
constexpr long long kMaxPixels = 100'000'000;
constexpr int kExitWriteFailed = 2;

int Usage() {
  std::fprintf(stderr,
               "usage: vxg render FILE OUT.png [--page N] [--width PX] [--height PX] "
               "[--view page|width] [--fast]\n");
  return kExitUsage;
}

bool ReadPositive(const QString& text, int maximum, int& out) {
  bool ok = false;
  const int v = text.toInt(&ok);
  if (!ok || v < 1 || v > maximum) return false;
  out = v;
  return true;
}

}  // namespace

int CmdRender(const QStringList& args) {
  QStringList files;
  int page = 1, width = kDefaultWidth, height = kDefaultHeight;
  bool fitWidth = false, fast = false;
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == QLatin1String("--page")) {
      if (!hasValue || !ReadPositive(args[++i], 1'000'000, page)) {
        std::fprintf(stderr, "vxg render: --page needs a sheet number from 1\n");
        return kExitUsage;
      }
    } else if (a == QLatin1String("--width") || a == QLatin1String("--height")) {
      int& side = a == QLatin1String("--width") ? width : height;
      if (!hasValue || !ReadPositive(args[++i], kMaxSide, side)) {
        std::fprintf(stderr, "vxg render: %s needs a number of pixels from 1 to %d\n",
                     a.toUtf8().constData(), kMaxSide);
        return kExitUsage;
      }
    } else if (a == QLatin1String("--view")) {
      if (!hasValue) return Usage();
      const QString v = args[++i];
      if (v == QLatin1String("page")) fitWidth = false;
      else if (v == QLatin1String("width")) fitWidth = true;
      else {
        std::fprintf(stderr, "vxg render: --view is page or width\n");
        return kExitUsage;
      }
    } else if (a == QLatin1String("--fast")) {
      fast = true;
    } else if (a.startsWith(QLatin1String("--"))) {
      std::fprintf(stderr, "vxg render: unknown option %s\n", a.toUtf8().constData());
      return Usage();
    } else {
      files << a;
    }
  }
  if (files.size() != 2) return Usage();
  if (static_cast<long long>(width) * height > kMaxPixels) {
    std::fprintf(stderr, "vxg render: %d x %d pixels is more than this command draws\n", width, height);
    return kExitUsage;
  }

  // Texts measure with real fonts and memos fit themselves to the default printer.
  const pel::ProgramContext context = pel::DesktopContext();
  pel::TGPagina document(context);
  if (!document.LoadFromFile(QFile::encodeName(files[0]).toStdString())) return kExitLoadFailed;
  if (page > document.SheetCount()) {
    std::fprintf(stderr, "vxg render: the document has %d sheet(s); there is no sheet %d\n",
                 document.SheetCount(), page);
    return kExitUsage;
  }
  document.SetCurrentSheet(page);

  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) {
    std::fprintf(stderr, "vxg render: not enough memory for a %d x %d image\n", width, height);
    return kExitWriteFailed;
  }
  image.fill(Qt::white);
  pel::TImageTarget target(&image);
  pel::TGLaser surface;
  if (fitWidth) surface.CreateFitWidth(&target, document.PageWidth(), document.PageHeight());
  else surface.Create(&target, document.PageWidth(), document.PageHeight());
  surface.FastDraw = fast ? 1 : 0;
  document.UpdateCalculations();
  document.DrawSheet(surface);
  target.Flush();

  if (!image.save(files[1], "PNG")) {
    std::fprintf(stderr, "vxg render: cannot write %s\n", files[1].toUtf8().constData());
    return kExitWriteFailed;
  }
  return kExitOk;
}

}  // namespace vxg
