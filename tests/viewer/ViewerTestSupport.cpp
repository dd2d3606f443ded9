/*
 * Builds viewer test documents through the document model and reads PDF files through the external
 * pdfinfo and pdftoppm tools. MakeDocument gives every sheet a small grey box and then adds the
 * caller's boxes, and WriteDocument saves the document to a stream and writes its bytes to the
 * path. The PDF helpers run a tool as a child process and read its text or image output, giving 0,
 * false or a null image when it fails or times out.
 */
#include "viewer/ViewerTestSupport.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "document/GPagina.h"
#include "format/VXStreams.h"
#include "objects/GPrimitives.h"

namespace pel::test {

namespace {
void AddBox(TGPagina& doc, TGHoja& sheet, double x1, double y1, double x2, double y2, int color) {
  auto box = std::make_unique<TGRectangulo>(x1, y1, x2, y2);
  box->SetFilled(true);
  box->SetFillColor(color);
  box->SetColor(color);
  box->SetOwner(&doc);
  sheet.AddObject(std::move(box));
}
}  // namespace

std::unique_ptr<TGPagina> MakeDocument(int sheets, double width, double height, const std::vector<Box>& boxes) {
  auto doc = std::make_unique<TGPagina>();
  doc->SetPageSize(width, height);
  for (int s = 1; s <= sheets; ++s) {
    TGHoja& sheet = doc->AddSheet(0);
    AddBox(*doc, sheet, 0.5, 0.5, 0.7, 0.7, 0x00808080);
  }
  for (const Box& b : boxes) {
    // Box.sheet is 1-based while Sheet takes a 0-based index; a box is added only when Sheet
    // returns a sheet.
    if (TGHoja* sheet = doc->Sheet(b.sheet - 1)) AddBox(*doc, *sheet, b.x1, b.y1, b.x2, b.y2, b.color);
  }
  doc->SetCurrentSheet(1);
  return doc;
}

QString WriteDocument(TGPagina& document, const QString& path) {
  TStream s;
  document.SaveToStream(s);
  QFile f(path);
  // An empty path tells the caller that nothing was written.
  if (!f.open(QIODevice::WriteOnly)) return {};
  f.write(s.Bytes().data(), static_cast<qint64>(s.Bytes().size()));
  return path;
}

QString WriteDocument(const QString& path, int sheets, double width, double height, const std::vector<Box>& boxes) {
  auto doc = MakeDocument(sheets, width, height, boxes);
  return WriteDocument(*doc, path);
}

namespace {
QString PdfInfo(const QString& pdfPath) {
  QProcess p;
  p.start(QStringLiteral("pdfinfo"), {pdfPath});
  if (!p.waitForFinished(30000)) return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}
}  // namespace

int PdfPageCount(const QString& pdfPath) {
  // For a line such as "Pages:   6" the capture is 6; no match, including empty output after a
  // timeout, gives 0.
  const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(PdfInfo(pdfPath));
  return m.hasMatch() ? m.captured(1).toInt() : 0;
}

bool PdfFirstPageSize(const QString& pdfPath, double& width, double& height) {
  const auto m = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(PdfInfo(pdfPath));
  if (!m.hasMatch()) return false;
  width = m.captured(1).toDouble();
  height = m.captured(2).toDouble();
  return true;
}

QImage RenderPdfPage(const QString& pdfPath, int page, int dpi) {
  // The directory and its PNG are removed when it goes out of scope, which happens only after the
  // image has been loaded.
  QTemporaryDir dir;
  const QString prefix = dir.filePath(QStringLiteral("page"));
  QProcess p;
  // -singlefile makes pdftoppm write exactly prefix.png, with no page-number suffix, which is the
  // name loaded below.
  p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                                        QString::number(page), QStringLiteral("-l"), QString::number(page),
                                        QStringLiteral("-singlefile"), QStringLiteral("-png"), pdfPath, prefix});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
  return QImage(prefix + QStringLiteral(".png"));
}

}  // namespace pel::test
