// The header of a document: its copyright block and XML tree read from the file, written
// back, and the band drawn over the sheet last.
#include <gtest/gtest.h>

#include <QImage>
#include <stdexcept>

#include "common/TestSupport.h"
#include "document/GPagina.h"
#include "format/VXStreams.h"
#include "drawing/Glaser.h"
#include "drawing/QtTargets.h"
#include "objects/GGrupo.h"
#include "objects/GObjeto.h"

namespace pel::test {
namespace {

std::string Saved(const TGPagina& doc) {
  TStream s;
  doc.SaveToStream(s);
  return s.Bytes();
}

// An object whose drawing always fails.
class TBroken : public TGObjeto {
 public:
  TBroken() { Points = {{0, 0}, {21, 29.7}}; }
  void Draw(TGLaser&) override { throw std::runtime_error("roto"); }
};

TEST(CopyRightDocument, HeaderReadsIntoBlockAndTreeAndSavesBack) {
  Recorder().Clear();
  TGPagina doc;
  ASSERT_TRUE(doc.LoadFromFile(DataPath("header_copyright_tree.vxg")));
  EXPECT_TRUE(Recorder().Texts().empty());
  EXPECT_EQ(doc.Copyright.CopyrightText, "Laboratorio Central de Ensayos ");
  EXPECT_EQ(doc.Copyright.Offset, 12);
  EXPECT_TRUE(doc.Copyright.Horizontal);
  EXPECT_EQ(doc.HeaderText, "");
  const TXMLEtiqueta* informe = doc.HeaderTree.Root().FindChild("informe");
  ASSERT_NE(informe, nullptr);
  EXPECT_EQ(informe->Id, "7");
  EXPECT_EQ(informe->AttributeValue("tipo"), "a&b");
  EXPECT_EQ(informe->FindChild("nota")->Text, "x < y");

  // Written back as read, without the colour tag.
  std::string expected = ReadFileBytes(DataPath("header_copyright_tree.vxg"));
  const size_t tag = expected.find("<color:255>");
  ASSERT_NE(tag, std::string::npos);
  expected.erase(tag, 11);
  EXPECT_EQ(Saved(doc), expected);
}

TEST(CopyRightDocument, HeaderThatIsNoTreeStaysText) {
  TGPagina doc;
  TStream s("[HEADER]\r\nCOPYRIGHT:Lab {3}\r\n<a><b></a>\r\n[/HEADER]\r\n[OBJECTS]\r\n[/OBJECTS]\r\n");
  doc.LoadFromStream(s);
  EXPECT_TRUE(doc.HeaderTree.IsEmpty());
  EXPECT_EQ(doc.HeaderText, "<a><b></a>");
  EXPECT_EQ(doc.Copyright.CopyrightLine(), "COPYRIGHT:Lab {3}");
  const std::string saved = Saved(doc);
  EXPECT_TRUE(saved.starts_with("[HEADER]\r\nCOPYRIGHT:Lab {3}\r\n<a><b></a>\r\n[/HEADER]\r\n")) << saved;
}

TEST(CopyRightDocument, BandIsDrawnLastEvenAfterAFailingObject) {
  TGPagina doc;
  ASSERT_TRUE(doc.LoadFromFile(DataPath("header_copyright_tree.vxg")));
  doc.CurrentSheet().AddObject(std::make_unique<TBroken>());

  QImage image(1000, 1414, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  TImageTarget target(&image);
  TGLaser surface;
  surface.Create(&target, 21, 29.7);
  doc.UpdateCalculations();
  doc.DrawSheet(surface);
  target.Flush();
  auto at = [&](double x, double y) {
    const QColor c = image.pixelColor(surface.PixelX(x), surface.PixelY(y));
    return c.red() | (c.green() << 8) | (c.blue() << 16);
  };
  // The black rectangle covers the page; the band (y 27.75 to 27.95) lies over it.
  EXPECT_EQ(at(10.5, 20), 0);
  EXPECT_EQ(at(10.5, 27.6), 0);
  ASSERT_TRUE(doc.Copyright.Shape);
  const double left = doc.Copyright.Shape->MinX();
  EXPECT_EQ(at(left + 0.05, 27.85), 0xFFFFFF);
  EXPECT_EQ(at(20.2 - left - 0.05, 27.85), 0xFFFFFF);

  // A new page size asks for a new band.
  EXPECT_FALSE(doc.Copyright.NeedsRebuild);
  doc.SetPageSize(29.7, 21);
  EXPECT_TRUE(doc.Copyright.NeedsRebuild);
  doc.Copyright.NeedsRebuild = false;
  doc.AddSheet(0);
  EXPECT_TRUE(doc.Copyright.NeedsRebuild);
}

}  // namespace
}  // namespace pel::test
