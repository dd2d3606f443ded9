// vxg render FILE OUT.png|jpg|webp [--page N] [--width PX] [--height PX] [--view page|width]
// [--fast]: what the viewer's page image shows, in the format of OUT's extension. A screen
// surface is bound to a PX x PX image (1000 x 1414 for an upright page, 1414 x 1000 for a
// lying one; one side given, the other follows the page) in the whole-page view or the
// page-width view, and sheet N (1 by default) is drawn on it.
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "cli/CliFiles.h"
#include "cli/Commands.h"
#include "cli/DocumentOptions.h"
#include "document/GPagina.h"
#include "document/ProgramContexts.h"
#include "drawing/Glaser.h"
#include "drawing/QtTargets.h"

namespace vxg {
namespace {

// The default image: this many pixels on the page's short and long sides.
constexpr int kDefaultShort = 1000;
constexpr int kDefaultLong = 1414;
// Large enough for a poster-sized proof, small enough that a typo cannot ask for gigabytes.
constexpr int kMaxSide = 16384;
constexpr long long kMaxPixels = 100'000'000;
constexpr int kExitWriteFailed = 2;

int Usage() {
  std::fprintf(stderr,
               "usage: vxg render FILE OUT.png|jpg|webp [--page N] [--width PX] [--height PX] "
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

// The image format of an output name, from its extension; empty when this build cannot
// write it. A name without an extension (a device such as /dev/null, or a script's
// temporary file) gets PNG, as every render did before formats were chosen by name.
QByteArray FormatOf(const QString& name) {
  const QString ext = QFileInfo(name).suffix().toLower();
  QByteArray format;
  if (ext.isEmpty() || ext == QLatin1String("png")) format = "png";
  else if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) format = "jpeg";
  else if (ext == QLatin1String("webp")) format = "webp";
  if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format)) return {};
  return format;
}

bool Opaque(const QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    QRgb all = 0xFF000000u;
    for (int x = 0; x < image.width(); ++x) all &= line[x];
    if (qAlpha(all) != 255) return false;
  }
  return true;
}

}  // namespace

int CmdRender(const QStringList& givenArgs) {
  QStringList args = givenArgs;
  pel::ProgramContext context;
  if (!DocumentContextFromArgs("render", args, context)) return kExitUsage;
  QStringList files;
  int page = 1, width = 0, height = 0;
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
  const QByteArray format = FormatOf(files[1]);
  if (format.isEmpty()) {
    std::fprintf(stderr, "vxg render: %s: the image format is taken from the extension: .png, .jpg or .webp%s\n",
                 files[1].toUtf8().constData(),
                 QImageWriter::supportedImageFormats().contains("webp") ? "" : " (.webp is not available here)");
    return kExitUsage;
  }

  auto owned = std::make_unique<pel::TGPagina>(context);
  pel::TGPagina& document = *owned;
  if (!document.LoadFromFile(InputPath(files[0]))) return kExitLoadFailed;
  if (page > document.SheetCount()) {
    std::fprintf(stderr, "vxg render: %s has %d sheet(s); there is no sheet %d\n",
                 files[0].toUtf8().constData(), document.SheetCount(), page);
    return kExitUsage;
  }
  document.SetCurrentSheet(page);
  // One side given: the other keeps the page's proportions; none: the default follows the
  // page's orientation.
  const double ratio = document.PageHeight() > 0 && document.PageWidth() > 0
                           ? document.PageHeight() / document.PageWidth()
                           : 29.7 / 21;
  if (width == 0 && height == 0) {
    width = ratio >= 1 ? kDefaultShort : kDefaultLong;
    height = ratio >= 1 ? kDefaultLong : kDefaultShort;
  } else if (height == 0) {
    height = std::max(1, static_cast<int>(std::lround(width * ratio)));
  } else if (width == 0) {
    width = std::max(1, static_cast<int>(std::lround(height / ratio)));
  }
  if (width > kMaxSide || height > kMaxSide || static_cast<long long>(width) * height > kMaxPixels) {
    std::fprintf(stderr, "vxg render: %d x %d pixels is more than this command draws\n", width, height);
    return kExitUsage;
  }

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
  KeepUntilExit(std::move(owned));
  // A page the drawing left opaque (as every page is: it starts white) is written without
  // an alpha channel: the same pixels in three quarters of the bytes to compress.
  if (Opaque(image)) image.reinterpretAsFormat(QImage::Format_RGB32);

  QByteArray encoded;
  QBuffer buffer(&encoded);
  QString error;
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, format.constData()) ||
      !WriteOutput(files[1], encoded, error)) {
    std::fprintf(stderr, "vxg render: %s\n",
                 (error.isEmpty() ? QStringLiteral("cannot write ") + files[1] : error).toUtf8().constData());
    return kExitWriteFailed;
  }
  return CompletionStatus(document, files[0]);
}

}  // namespace vxg
