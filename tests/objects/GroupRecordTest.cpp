// Group records: children read to any depth with the group's own trailer read afterwards,
// written back unchanged, and damaged or hostile nesting handled.
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "document/GPagina.h"
#include "objects/GGrupo.h"
#include "objects/GPrimitives.h"
#include "objects/ObjectTestSupport.h"

namespace pel::test {
namespace {

// A block holding a line, a group holding a rectangle and a point, and a filled polygon;
// then a plain line after the block, whose trailer must not be confused with the group's.
const std::string kNested = Lines({
    "[GRUPO]", "BLO-Cabecera", "EXPR", "([CALC1.X],2)",
    "[LINEA]", "POINTS", "2", "10000", "20000", "30000", "20000", "PEN", "1", "0", "BRUSH", "0",
    "1", "0", "VER-2", "N", "0", "N", "[/LINEA]",
    "[GRUPO]", "",
    "[RECTANGULO]", "POINTS", "2", "20000", "30000", "40000", "50000", "PEN", "1", "255", "BRUSH",
    "65280", "0", "VER-2", "N", "0", "N", "[/RECTANGULO]",
    "[PUNTO]", "POINTS", "1", "-5000", "45000", "PEN", "1", "0", "BRUSH", "0", "1", "VER-2", "N",
    "0", "N", "[/PUNTO]",
    "VER-2", "N", "0", "N", "[/GRUPO]",
    "[POLIGONO]", "POINTS", "3", "0", "0", "10000", "0", "5000", "60000", "PEN", "1", "0",
    "BRUSH", "16711680", "0", "VER-2", "N", "0", "N", "[/POLIGONO]",
    "VER-2", "S", "3", "S", "[/GRUPO]",
    "[LINEA]", "POINTS", "2", "0", "0", "10000", "10000", "PEN", "1", "0", "BRUSH", "0", "1", "0",
    "VER-2", "N", "7", "N", "[/LINEA]",
});

TEST(GroupRecord, NestedGroupsReadWithTheirOwnTrailersAndSaveBackUnchanged) {
  TGObjectList list = ReadAll(kNested);
  ASSERT_EQ(list.size(), 2u);
  auto& block = dynamic_cast<TGGrupo&>(*list[0]);
  EXPECT_EQ(block.Name, "BLO-Cabecera");
  EXPECT_EQ(block.PointsExpr(), "([CALC1.X],2)");
  ASSERT_EQ(block.ChildCount(), 3);
  EXPECT_STREQ(block.Child(0)->ClassName(), "TGLinea");
  EXPECT_STREQ(block.Child(2)->ClassName(), "TGPoligono");
  auto& inner = dynamic_cast<TGGrupo&>(*block.Child(1));
  EXPECT_EQ(inner.Name, "");
  EXPECT_EQ(inner.ChildCount(), 2);

  // The trailer values belong to the outer group; the line after it keeps its own.
  EXPECT_TRUE(block.NoPrint);
  EXPECT_EQ(block.Layer, 3);
  EXPECT_TRUE(block.MarkCorners);
  EXPECT_FALSE(inner.NoPrint);
  EXPECT_EQ(list[1]->Layer, 7);

  // The frame is the union of the children's boxes, the points its corners.
  EXPECT_DOUBLE_EQ(inner.FrameMinX, -0.5);
  EXPECT_DOUBLE_EQ(inner.FrameMaxX, 4.0);
  EXPECT_DOUBLE_EQ(inner.FrameMinY, 3.0);
  EXPECT_DOUBLE_EQ(inner.FrameMaxY, 5.0);
  EXPECT_DOUBLE_EQ(block.FrameMinX, -0.5);
  EXPECT_DOUBLE_EQ(block.FrameMaxX, 4.0);
  EXPECT_DOUBLE_EQ(block.FrameMinY, 0.0);
  EXPECT_DOUBLE_EQ(block.FrameMaxY, 6.0);
  ASSERT_EQ(block.Points.size(), 4u);
  EXPECT_DOUBLE_EQ(block.Points[1].Y, 6.0);
  EXPECT_DOUBLE_EQ(block.Points[2].X, 4.0);

  EXPECT_EQ(WriteAll(list), kNested);
}

TEST(GroupRecord, EmptyGroupHasAZeroFrameAndSavesBack) {
  TGObjectList list = ReadAll(Lines({"[GRUPO]", "vacio", "VER-2", "N", "0", "N", "[/GRUPO]"}));
  ASSERT_EQ(list.size(), 1u);
  auto& group = dynamic_cast<TGGrupo&>(*list[0]);
  EXPECT_EQ(group.ChildCount(), 0);
  group.Recalculate();
  EXPECT_EQ(group.FrameMinX, 0);
  EXPECT_EQ(group.FrameMaxX, 0);
  EXPECT_EQ(group.FrameMinY, 0);
  EXPECT_EQ(group.FrameMaxY, 0);
  for (const TGPoint& p : group.Points) {
    EXPECT_EQ(p.X, 0);
    EXPECT_EQ(p.Y, 0);
  }
  EXPECT_EQ(WriteOne(group), Lines({"[GRUPO]", "vacio", "VER-2", "N", "0", "N", "[/GRUPO]"}));
}

// Records as older writers left them: a tag line repeated by the reader's caller, no
// trailer, a truncated file ending inside the children.
TEST(GroupRecord, LenientVariantsKeepWhatCanBeRead) {
  const std::string point = Lines({"[PUNTO]", "POINTS", "1", "10000", "10000", "PEN", "1", "0",
                                   "BRUSH", "0", "1", "VER-2", "N", "0", "N", "[/PUNTO]"});
  {
    TGObjectList list = ReadAll(Lines({"[GRUPO]", "G"}) + point + Lines({"[/GRUPO]"}) + point);
    ASSERT_EQ(list.size(), 2u) << "a group without trailer still ends at its closing line";
    EXPECT_EQ(dynamic_cast<TGGrupo&>(*list[0]).ChildCount(), 1);
  }
  {
    TGObjectList list = ReadAll(Lines({"[GRUPO]", "G"}) + point + point);
    ASSERT_EQ(list.size(), 1u) << "a truncated group keeps the children read so far";
    EXPECT_EQ(dynamic_cast<TGGrupo&>(*list[0]).ChildCount(), 2);
  }
  {
    TStream s(Lines({"[GRUPO]", "G"}) + point + Lines({"VER-2", "N", "0", "N", "[/GRUPO]"}));
    TGGrupo group;
    group.CreateFromStream(s);
    EXPECT_EQ(group.Name, "G") << "the tag line is tolerated before the body";
    EXPECT_EQ(group.ChildCount(), 1);
    EXPECT_TRUE(AtEndOfStream(s));
  }
}

// Groups nested far deeper than any real document: the records that nest too deep are
// dropped with the factory's message and reading ends, without exhausting the stack.
TEST(GroupRecord, HostileNestingIsDroppedWithoutCrashing) {
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += Lines({"[GRUPO]", ""});
  for (int i = 0; i < 5000; ++i) bytes += Lines({"VER-2", "N", "0", "N", "[/GRUPO]"});
  Recorder().Clear();
  TGObjectList list = ReadAll(bytes);
  const auto texts = Recorder().Texts();
  ASSERT_FALSE(texts.empty());
  for (const std::string& text : texts)
    EXPECT_EQ(text, "Objeto tipo [GRUPO] descartado por error en el fichero.");
}

TEST(GroupRecord, ClonedGroupIsADeepCopy) {
  TGObjectList list = ReadAll(kNested);
  auto& block = dynamic_cast<TGGrupo&>(*list[0]);
  std::unique_ptr<TGObjeto> copy = CloneObject(block);
  ASSERT_TRUE(copy);
  auto& clone = dynamic_cast<TGGrupo&>(*copy);
  block.Move(1, 1);
  block.Recalculate();
  EXPECT_EQ(clone.ChildCount(), 3);
  EXPECT_DOUBLE_EQ(clone.FrameMinX, -0.5);
  EXPECT_DOUBLE_EQ(block.FrameMinX, 0.5);
}

TEST(GroupRecord, OwnerReachesEveryNestedChild) {
  TGObjectList list = ReadAll(kNested);
  TGPagina doc;
  list[0]->SetOwner(&doc);
  auto& block = dynamic_cast<TGGrupo&>(*list[0]);
  auto& inner = dynamic_cast<TGGrupo&>(*block.Child(1));
  EXPECT_EQ(block.Child(0)->Owner, &doc);
  EXPECT_EQ(inner.Owner, &doc);
  EXPECT_EQ(inner.Child(1)->Owner, &doc);
}

}  // namespace
}  // namespace pel::test
