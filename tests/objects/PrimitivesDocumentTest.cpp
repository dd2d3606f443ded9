// A document made of every primitive: it saves back byte for byte, draws where its
// shapes are, and `vxg render` writes the same picture.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "common/TestSupport.h"
#include "document/GPagina.h"
#include "format/VXStreams.h"
#include "objects/DrawTestSupport.h"
#include "objects/GPrimitives.h"

namespace pel::test {
namespace {

TEST(PrimitivesDocument, SavesBackByteForByte) {
  const std::string bytes = ReadFileBytes(DataPath("obj_primitives.vxg"));
  ASSERT_FALSE(bytes.empty());
  Recorder().Clear();
  TGPagina doc;
  TStream in(bytes);
  ASSERT_TRUE(doc.LoadFromStream(in));
  ASSERT_EQ(doc.SheetCount(), 1);
  ASSERT_EQ(doc.Sheet(0)->ObjectCount(), 5);
  TStream out;
  doc.SaveToStream(out);
  EXPECT_EQ(out.Bytes(), bytes);
  EXPECT_TRUE(Recorder().Texts().empty());
}

// Whether the colour is found within one pixel of the paper point.
bool Near(PageImage& page, double x, double y, int color) {
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy)
      if (page.Pixel(page.X(x) + dx, page.Y(y) + dy) == color) return true;
  return false;
}

TEST(PrimitivesDocument, DrawsItsShapesWhereTheyAre) {
  TGPagina doc;
  TStream in(ReadFileBytes(DataPath("obj_primitives.vxg")));
  doc.LoadFromStream(in);
  PageImage page;
  doc.UpdateCalculations();
  doc.DrawSheet(page.surface);
  // The filled polygon, its third point given by an expression that resolves to (4, 8).
  EXPECT_EQ(page.At(4, 5), 0x00FFFF);
  EXPECT_EQ(page.At(4, 7.5), 0x00FFFF);
  EXPECT_EQ(page.At(3, 7.5), kWhite);
  // The line's points come from its expression: (1, 2) to (3, 4), 3 hundredths wide, red.
  EXPECT_TRUE(Near(page, 2.5, 3.5, 0x0000FF));
  EXPECT_FALSE(Near(page, 2.5, 3.0, 0x0000FF));
  // The point: a hollow square around (1.5, 2.5).
  EXPECT_EQ(page.Pixel(page.X(1.5) - 2, page.Y(2.5)), 0);
  // The rectangle (2, 1)-(5, 4) has a black outline of the thinnest width.
  EXPECT_EQ(page.Pixel(page.X(3.5), page.Y(1)), 0);
  EXPECT_EQ(page.Pixel(page.X(5), page.Y(3)), 0);
}

TEST(PrimitivesDocument, RenderCommandWritesThePageImage) {
  const QString vxg = QDir(QStringLiteral(PELMORA_BIN_DIR)).filePath("vxg");
  if (!QFileInfo::exists(vxg)) GTEST_SKIP() << "vxg is not built";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString png = dir.filePath("hoja.png");
  QProcess p;
  p.start(vxg, {"render", QString::fromStdString(DataPath("obj_primitives.vxg")), png});
  ASSERT_TRUE(p.waitForFinished(60000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  QImage image(png);
  ASSERT_EQ(image.size(), QSize(1000, 1414));

  // The same picture as drawing the sheet on a page image of that size.
  TGPagina doc;
  TStream in(ReadFileBytes(DataPath("obj_primitives.vxg")));
  doc.LoadFromStream(in);
  PageImage page;
  doc.UpdateCalculations();
  doc.DrawSheet(page.surface);
  page.target.Flush();
  EXPECT_TRUE(image.convertToFormat(QImage::Format_ARGB32_Premultiplied) == page.image);

  // Options: the width view, another size, fast drawing; wrong arguments are refused.
  QProcess w;
  const QString wide = dir.filePath("ancho.png");
  w.start(vxg, {"render", QString::fromStdString(DataPath("obj_primitives.vxg")), wide, "--view",
                "width", "--width", "600", "--height", "400", "--fast", "--page", "1"});
  ASSERT_TRUE(w.waitForFinished(60000));
  EXPECT_EQ(w.exitCode(), 0);
  EXPECT_EQ(QImage(wide).size(), QSize(600, 400));

  for (const QStringList& bad : {QStringList{"--page", "2"}, QStringList{"--width", "0"},
                                 QStringList{"--view", "lado"}, QStringList{"--nada"}}) {
    QProcess b;
    b.start(vxg, QStringList{"render", QString::fromStdString(DataPath("obj_primitives.vxg")),
                             dir.filePath("mal.png")} + bad);
    ASSERT_TRUE(b.waitForFinished(60000));
    EXPECT_EQ(b.exitCode(), 64) << bad.join(' ').toStdString();
  }
}

}  // namespace
}  // namespace pel::test
