// The copyright block: reading and writing its header line, taking it out of the header,
// and the shape it builds for a page.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <iterator>
#include <numbers>
#include <random>

#include "common/TestSupport.h"
#include "document/CopyRight.h"
#include "drawing/QtTargets.h"
#include "objects/GGrupo.h"
#include "objects/GMemo.h"
#include "objects/GTexto.h"
#include "support/Encoding.h"

namespace pel::test {
namespace {

TEST(CopyRight, LinesReadAndWriteBack) {
  const struct {
    const char* line;
    const char* text;
    int offset;
    bool horizontal;
    const char* written;
  } cases[] = {
      {"COPYRIGHT:Texto [12]", "Texto ", 12, true, "COPYRIGHT:Texto [12]"},
      {"COPYRIGHT:Texto {0}", "Texto ", 0, false, "COPYRIGHT:Texto {0}"},
      // What follows the mark is dropped.
      {"COPYRIGHT:A [1] B", "A ", 1, true, "COPYRIGHT:A [1]"},
      {"COPYRIGHT:<color:255>Rojo [3]", "Rojo ", 3, true, "COPYRIGHT:Rojo [3]"},
      {"COPYRIGHT:<COLOR:0>Az<Color:16711680>ul{4}", "Azul", 4, false, "COPYRIGHT:Azul{4}"},
      {"COPYRIGHT:Corte<color:", "Corte", 0, true, "COPYRIGHT:Corte[0]"},
      // Brackets of the text itself survive: only the last mark is the offset.
      {"COPYRIGHT:Lab [A] {B} [5]", "Lab [A] {B} ", 5, true, "COPYRIGHT:Lab [A] {B} [5]"},
      // The nearest opening mark of the same kind counts.
      {"COPYRIGHT:x [1 {2]", "x ", 0, true, "COPYRIGHT:x [0]"},
      {"COPYRIGHT:Sin marca ]", "Sin marca ]", 0, true, "COPYRIGHT:Sin marca ][0]"},
      {"COPYRIGHT:Medio [2.5]", "Medio ", 2, true, "COPYRIGHT:Medio [2]"},
      {"COPYRIGHT:Medio [ 3,5 ]", "Medio ", 4, true, "COPYRIGHT:Medio [4]"},
      {"COPYRIGHT:Nada [x]", "Nada ", 0, true, "COPYRIGHT:Nada [0]"},
      {"COPYRIGHT:Grande [99999999999]", "Grande ", 2147483647, true, "COPYRIGHT:Grande [2147483647]"},
      {"COPYRIGHT:", "", 0, true, ""},
      {"COPYRIGHT:[5]", "", 5, true, ""},
      // Not a copyright line: the prefix is exact and upper case.
      {"copyright:Texto [1]", "", 0, true, ""},
      {"COPYRIGHT Texto", "", 0, true, ""},
  };
  for (const auto& c : cases) {
    TCopyRight block;
    block.ParseCopyrightLine("COPYRIGHT:Previo {9}");
    block.ParseCopyrightLine(c.line);
    EXPECT_EQ(block.CopyrightText, c.text) << c.line;
    EXPECT_EQ(block.Offset, c.offset) << c.line;
    EXPECT_EQ(block.Horizontal, c.horizontal) << c.line;
    EXPECT_EQ(block.CopyrightLine(), c.written) << c.line;
    EXPECT_TRUE(block.NeedsRebuild) << c.line;
  }
}

// Taking a colour tag out may join the text around it into a new one, which goes too: the
// text reads as if each first tag were removed and the search begun again, as this plain
// (and slow) reference does.
std::string WithoutColorTagsByResearching(std::string text) {
  for (;;) {
    const size_t tag = LowerCaseCp1252(text).find("<color:");
    if (tag == std::string::npos) return text;
    const size_t close = text.find('>', tag + 7);
    text.erase(tag, (close == std::string::npos ? tag + 7 : close + 1) - tag);
  }
}

TEST(CopyRight, ColourTagsJoinedByRemovalsGoToo) {
  static const char* const kPieces[] = {"<", "<c", "<Co", "olor:", "color:", "<color:", "<COLOR:",
                                        "<col", "or:", ">", "x", "1", "\xc7"};
  std::mt19937 rng(5);
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    for (int n = static_cast<int>(rng() % 24); n > 0; --n) text += kPieces[rng() % std::size(kPieces)];
    TCopyRight block;
    block.ParseCopyrightLine("COPYRIGHT:" + text);
    ASSERT_EQ(block.CopyrightText, WithoutColorTagsByResearching(text)) << text;
  }
  TCopyRight block;
  block.ParseCopyrightLine("COPYRIGHT:<col<color:9>or:1>Lab [2]");
  EXPECT_EQ(block.CopyrightText, "Lab ");
}

TEST(CopyRight, ExtractedFromTheHeaderText) {
  TCopyRight block;
  EXPECT_EQ(block.ExtractCopyright("<doc>\r\nCOPYRIGHT:Uno [1]\r\nCOPYRIGHT:Dos [2]\r\n</doc>"),
            "<doc>\r\nCOPYRIGHT:Dos [2]\r\n</doc>\r\n");
  EXPECT_EQ(block.CopyrightText, "Uno ");

  // LF lines too; without a copyright line the block is emptied and nothing is taken.
  EXPECT_EQ(block.ExtractCopyright("copyright:Texto\n<doc></doc>\n"), "copyright:Texto\r\n<doc></doc>\r\n");
  EXPECT_EQ(block.CopyrightText, "");
  EXPECT_EQ(block.CopyrightLine(), "");
  EXPECT_EQ(block.ExtractCopyright(""), "");
}

// A copyright text of several lines travels as one escaped file line; taken from the
// reader's lines it keeps its line breaks and is written back whole.
TEST(CopyRight, MultiLineTextStaysOneBlock) {
  TCopyRight block;
  const std::vector<std::string> rest =
      block.ExtractCopyright(std::vector<std::string>{"", "COPYRIGHT:Uno\nDos [3]", "<doc></doc>"});
  EXPECT_EQ(rest, (std::vector<std::string>{"", "<doc></doc>"}));
  EXPECT_EQ(block.CopyrightText, "Uno\nDos ");
  EXPECT_EQ(block.CopyrightLine(), "COPYRIGHT:Uno\nDos [3]");
}

// The shape, built on a page image of A4 at screen resolution.
class CopyRightShape : public ::testing::Test {
 protected:
  CopyRightShape() : image(1000, 1414, QImage::Format_ARGB32_Premultiplied), target(&image) {
    image.fill(Qt::white);
    surface.Create(&target, 21, 29.7);
  }
  // The shape's child of class `name`, or null.
  TGObjeto* Part(TCopyRight& block, const char* name) {
    if (!block.Shape) return nullptr;
    for (int i = 0; i < block.Shape->ChildCount(); ++i)
      if (std::string(block.Shape->Child(i)->ClassName()) == name) return block.Shape->Child(i);
    return nullptr;
  }
  QImage image;
  TImageTarget target;
  TGLaser surface;
};

TEST_F(CopyRightShape, BottomBandSitsAboveThePageEdgeByItsOffset) {
  TCopyRight block;
  block.ParseCopyrightLine("COPYRIGHT:Texto [12]");
  block.DrawCopyright(surface);
  ASSERT_TRUE(block.Shape);
  EXPECT_FALSE(block.NeedsRebuild);
  TGObjeto* band = Part(block, "TGRectangulo");
  ASSERT_NE(band, nullptr);
  EXPECT_NEAR(band->MaxY(), 29.7 - 1.7, 1e-9);
  EXPECT_NEAR(band->MinY(), 29.7 - 1.95, 1e-9);
  // Centred: as far from the left edge as from the right edge less 0.8 cm.
  EXPECT_NEAR(band->MinX(), 21 - 0.8 - band->MaxX(), 1e-9);
  EXPECT_GE(band->MinX(), 1.1);
  EXPECT_TRUE(band->IsFilled());
  EXPECT_EQ(band->GetFillColor(), 0xFFFFFF);
  auto* memo = dynamic_cast<TGMemo*>(Part(block, "TGMemo"));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->Paragraphs, std::vector<std::string>{"Texto "});
  EXPECT_EQ(memo->VAlign, 1);
  EXPECT_EQ(memo->Alignment, 1);
  EXPECT_EQ(memo->GetFontSize(), 25);
  EXPECT_EQ(Part(block, "TGTexto"), nullptr) << "no watermark";

  // The shape is a cache: the next draw reuses it.
  TGGrupo* first = block.Shape.get();
  block.DrawCopyright(surface);
  EXPECT_EQ(block.Shape.get(), first);
}

TEST_F(CopyRightShape, LongTextsStartAtTheTopOfTheBand) {
  for (size_t length : {120u, 121u}) {
    TCopyRight block;
    block.ParseCopyrightLine("COPYRIGHT:" + std::string(length, 'W'));
    block.DrawCopyright(surface);
    auto* memo = dynamic_cast<TGMemo*>(Part(block, "TGMemo"));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->VAlign, length > 120 ? 0 : 1) << length;
    // A text wider than the page still leaves the minimum margin.
    TGObjeto* band = Part(block, "TGRectangulo");
    EXPECT_NEAR(band->MinX(), 1.1, 1e-9) << length;
  }
}

TEST_F(CopyRightShape, VerticalBandRunsAlongTheRightEdge) {
  for (int offset : {0, 10}) {
    TCopyRight block;
    block.ParseCopyrightLine("COPYRIGHT:Texto {" + std::to_string(offset) + "}");
    block.DrawCopyright(surface);
    ASSERT_TRUE(block.Shape);
    TGGrupo& shape = *block.Shape;
    const double right = 21 - 0.2 - offset / 10.0;
    EXPECT_NEAR(shape.FrameMaxX, right, 1e-6) << offset;
    EXPECT_NEAR(shape.FrameMinX, right - 0.375, 1e-6) << offset;
    // Centred on the page height.
    EXPECT_NEAR(shape.FrameMinY, 29.7 - shape.FrameMaxY, 1e-6) << offset;
    EXPECT_GE(shape.FrameMinY, 0.5) << offset;
    // The band turned: it is a polygon now, taller than wide.
    TGObjeto* band = Part(block, "TGPoligono");
    ASSERT_NE(band, nullptr) << offset;
    EXPECT_GT(band->Height(), band->Width()) << offset;
  }
}

TEST_F(CopyRightShape, TestDocumentWatermark) {
  TCopyRight block;
  block.ParseCopyrightLine("COPYRIGHT:PRUEBAS");
  block.DrawCopyright(surface);
  auto* mark = dynamic_cast<TGTexto*>(Part(block, "TGTexto"));
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->Text, "Documento de pruebas");
  EXPECT_EQ(mark->GetFontName(), "Arial black");
  EXPECT_EQ(mark->GetFontSize(), 200);
  EXPECT_EQ(mark->GetColor(), 255);
  EXPECT_NEAR(mark->Angle, -std::numbers::pi / 4, 1e-12);
  EXPECT_DOUBLE_EQ(mark->Points[0].X, 10.5);
  EXPECT_DOUBLE_EQ(mark->Points[0].Y, 14.85);
  auto* memo = dynamic_cast<TGMemo*>(Part(block, "TGMemo"));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->Paragraphs, std::vector<std::string>{"PRUEBAS"});

  // Only the exact text draws the watermark.
  TCopyRight other;
  other.ParseCopyrightLine("COPYRIGHT:PRUEBAS [0]");
  other.DrawCopyright(surface);
  EXPECT_EQ(Part(other, "TGTexto"), nullptr);
}

TEST_F(CopyRightShape, RebuiltWhenThePageChangesAndNeverWithoutText) {
  TCopyRight block;
  block.DrawCopyright(surface);
  EXPECT_FALSE(block.Shape);
  EXPECT_TRUE(block.NeedsRebuild);

  block.ParseCopyrightLine("COPYRIGHT:Texto [0]");
  block.DrawCopyright(surface);
  ASSERT_TRUE(block.Shape);
  EXPECT_NEAR(Part(block, "TGRectangulo")->MaxY(), 29.2, 1e-9);

  // Landscape: the band follows the new page even though nobody marked it.
  surface.Create(nullptr, 29.7, 21);
  block.DrawCopyright(surface);
  EXPECT_NEAR(Part(block, "TGRectangulo")->MaxY(), 20.5, 1e-9);

  block.Clear();
  EXPECT_FALSE(block.Shape);
  block.DrawCopyright(surface);
  EXPECT_FALSE(block.Shape);
}

}  // namespace
}  // namespace pel::test
