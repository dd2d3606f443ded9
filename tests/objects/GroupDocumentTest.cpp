// Groups in a document: a block with a nested group loads with the document as owner of
// every member, saves back byte for byte and draws its members on the page.
#include <gtest/gtest.h>

#include <QImage>

#include "common/TestSupport.h"
#include "document/GPagina.h"
#include "format/VXStreams.h"
#include "drawing/Glaser.h"
#include "drawing/QtTargets.h"
#include "objects/GGrupo.h"

namespace pel::test {
namespace {

TEST(GroupDocument, NestedBlockLoadsSavesBackAndDraws) {
  // Clears earlier messages so the check after loading sees only what the load itself recorded.
  Recorder().Clear();
  const std::string bytes = ReadFileBytes(DataPath("group_nested.vxg"));
  ASSERT_FALSE(bytes.empty());
  TGPagina doc;
  ASSERT_TRUE(doc.LoadFromFile(DataPath("group_nested.vxg")));
  EXPECT_TRUE(Recorder().Texts().empty());
  ASSERT_EQ(doc.SheetCount(), 1);
  TGHoja& sheet = *doc.Sheet(0);
  ASSERT_EQ(sheet.ObjectCount(), 2);
  auto* block = dynamic_cast<TGGrupo*>(sheet.Object(0));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->BlockName(), "Firma_Digital_1");
  ASSERT_EQ(block->ChildCount(), 2);
  auto* inner = dynamic_cast<TGGrupo*>(block->Child(1));
  ASSERT_NE(inner, nullptr);
  // Ownership must reach the nested group and its first child, not only the sheet's top-level
  // objects.
  EXPECT_EQ(inner->Owner, &doc);
  EXPECT_EQ(inner->Child(0)->Owner, &doc);

  TStream saved;
  doc.SaveToStream(saved);
  // Saving must return the file's bytes unchanged.
  EXPECT_EQ(saved.Bytes(), bytes);

  QImage image(1000, 1414, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  TImageTarget target(&image);
  TGLaser surface;
  surface.Create(&target, 21, 29.7);
  // Calculations are brought up to date before drawing the sheet.
  doc.UpdateCalculations();
  doc.DrawSheet(surface);
  target.Flush();
  // Reads the pixel under a paper point in cm, packed as 0x00BBGGRR like PageImage::Pixel.
  auto at = [&](double x, double y) {
    const QColor c = image.pixelColor(surface.PixelX(x), surface.PixelY(y));
    return c.red() | (c.green() << 8) | (c.blue() << 16);
  };
  EXPECT_EQ(at(5, 4.5), 0x0000FF) << "the inner group's filled rectangle";
  EXPECT_EQ(at(5, 2), 0x00FF00) << "the block's line";
  EXPECT_EQ(at(5, 10), 0xFF0000) << "the line after the block";
  // Paper between the inner group's rectangle and the line after the block stays white.
  EXPECT_EQ(at(5, 7), 0xFFFFFF);
}

}  // namespace
}  // namespace pel::test
