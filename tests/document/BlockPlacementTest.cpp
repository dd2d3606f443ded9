/*
 * Tests how TGPagina::PlaceBlock and the helpers FitBlock, FindBlocks, MarginsUsable and
 * NormalisedBlockName put blocks onto sheets. Each test builds blocks with Block, places them into
 * the fixture's fresh document and checks frames in centimetres with ExpectFrame, or counts of
 * sheets and objects. The expected numbers follow the default sheet's margin box, whose top-left
 * corner the tests expect at (1, 7), with a usable width of 19 and height of 18.7 in the FitBlock
 * cases.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/TestSupport.h"
#include "document/BlockPlacement.h"
#include "document/GPagina.h"
#include "objects/GGrupo.h"
#include "objects/GPrimitives.h"

namespace pel {
namespace {

// A block of `width` x `height` cm (one rectangle) at the origin.
std::unique_ptr<TGGrupo> Block(const std::string& name, double width, double height) {
  auto block = std::make_unique<TGGrupo>();
  block->SetBlockName(name);
  block->AddChild(std::make_unique<TGRectangulo>(0, 0, width, height));
  // Recomputes the frame from the rectangle so that its width and height are the given sizes
  // before placement reads them.
  block->UpdateFrame();
  return block;
}

class BlockPlacement : public ::testing::Test {
 protected:
  void SetUp() override { test::Recorder().Clear(); }

  // The block most recently added to a sheet.
  TGGrupo& Last(int sheet) {
    // Looks at the last object of the sheet, the one PlaceBlock appended.
    auto* group = dynamic_cast<TGGrupo*>(doc_.Sheet(sheet)->Objects().back().get());
    EXPECT_NE(group, nullptr);
    return *group;
  }
  void ExpectFrame(const TGGrupo& g, double x1, double y1, double x2, double y2) {
    EXPECT_NEAR(g.FrameMinX, x1, 1e-6);
    EXPECT_NEAR(g.FrameMinY, y1, 1e-6);
    EXPECT_NEAR(g.FrameMaxX, x2, 1e-6);
    EXPECT_NEAR(g.FrameMaxY, y2, 1e-6);
  }

  TGPagina doc_;
};

TEST_F(BlockPlacement, FirstBlockGoesToTheMarginBoxCornerAndTheNextBesideIt) {
  // The false asks for no page break after the block; the frame (1,7)-(6,10) is the margin corner
  // plus 5 x 3.
  doc_.PlaceBlock(Block("C.A1", 5, 3), false);
  ASSERT_EQ(doc_.SheetCount(), 1);
  ExpectFrame(Last(0), 1, 7, 6, 10);
  EXPECT_FALSE(Last(0).NoPrint);
  doc_.PlaceBlock(Block("C.A2", 5, 3), false);
  ExpectFrame(Last(0), 6.5, 7, 11.5, 10);  // 0.5 cm clear of the first
  doc_.PlaceBlock(Block("C.A3", 5, 3), false);
  doc_.PlaceBlock(Block("C.A4", 5, 3), false);
  // The fourth does not fit beside the third (right edge 20): first free row below.
  ExpectFrame(Last(0), 1, 10.5, 6, 13.5);
  EXPECT_EQ(doc_.SheetCount(), 1);
}

TEST_F(BlockPlacement, BlocksTooLargeAreShrunkButNeverBelowHalf) {
  doc_.AddSheet(0);
  // Each case gives the scale FitBlock should return, -1 when it refuses, and the frame size
  // after. Traced: 28.5 wide against 19 usable gives 19/28.5 = 1/1.5; a height of 23.375 against
  // 18.7 is scaled by its own 0.8; 19 x 2.1 would need a scale below one half, so it is refused.
  const struct {
    double width, height;
    double scale;
    double placedWidth, placedHeight;
  } cases[] = {
      {19 * 1.5, 3, 1 / 1.5, 19, 3},           // too wide: horizontally only
      {19 * 1.5, 18.7 * 1.25, 1 / 1.5, 19, 18.7},  // both ways, each by its own ratio
      {19 * 2.1, 3, -1, 19 * 2.1, 3},          // more than twice too wide: not here
      {4, 18.7 * 2, -1, 4, 18.7 * 2},          // twice too tall is not "more than half"
  };
  for (const auto& c : cases) {
    TGHoja& sheet = doc_.AddSheet(0);
    std::unique_ptr<TGGrupo> block = Block("C.B", c.width, c.height);
    block->SetOwner(&doc_);
    TGGrupo* raw = block.get();
    // On success FitBlock moves the block into the sheet through the reference, leaving it null,
    // and returns the scale; on refusal it returns -1 and leaves the block and the sheet
    // untouched.
    const double scale = FitBlock(sheet, block, 0, kBlockClearanceMm);
    EXPECT_NEAR(scale, c.scale, 1e-9) << c.width << " x " << c.height;
    if (scale > 0) {
      ASSERT_EQ(block, nullptr);
      ExpectFrame(*raw, 1, 7, 1 + c.placedWidth, 7 + c.placedHeight);
    } else {
      ASSERT_NE(block, nullptr);
      EXPECT_TRUE(sheet.IsEmpty());
      EXPECT_NEAR(block->FrameWidth(), c.placedWidth, 1e-6);
      EXPECT_NEAR(block->FrameHeight(), c.placedHeight, 1e-6);
    }
  }
}

TEST_F(BlockPlacement, PageBreakAfterStartsTheNextBlockOnANewSheet) {
  // The true asks for a page break after this block, so a second, empty sheet exists at once.
  doc_.PlaceBlock(Block("C.A5", 5, 3), true);
  EXPECT_EQ(doc_.SheetCount(), 2);
  doc_.PlaceBlock(Block("C.A6", 5, 3), false);
  EXPECT_EQ(doc_.Sheet(0)->ObjectCount(), 1);
  ExpectFrame(Last(1), 1, 7, 6, 10);
  EXPECT_EQ(doc_.CurrentSheetNumber, 1);  // the reader stays where they were
}

TEST_F(BlockPlacement, AFullSheetMakesANewOne) {
  // A 19 x 18 block fills the box, leaving the 10 x 10 block no room on the first sheet.
  doc_.PlaceBlock(Block("C.A7", 19, 18), false);
  doc_.PlaceBlock(Block("C.A8", 10, 10), false);
  ASSERT_EQ(doc_.SheetCount(), 2);
  ExpectFrame(Last(1), 1, 7, 11, 17);
}

TEST_F(BlockPlacement, ABlockOfANamePlacedBeforeIsReplaced) {
  doc_.PlaceBlock(Block("C.OLVIDADOS", 5, 3), false);
  // Only one object remains afterwards, and it occupies the 5 x 3 frame of the first placement.
  doc_.PlaceBlock(Block("C.OLVIDADOS", 2, 2), false);
  ASSERT_EQ(doc_.Sheet(0)->ObjectCount(), 1);
  ExpectFrame(Last(0), 1, 7, 6, 10);
}

TEST_F(BlockPlacement, PlaceholdersOfTheSameNameTakeTheBlock) {
  doc_.AddSheet(0);
  auto holder = std::make_unique<TGGrupo>();
  // FindBlocks matches such a placeholder by its normalised name, whatever the case or the suffix,
  // but never by a prefix of that name.
  holder->Name = "BLO-calc1.tabla(^)";
  holder->AddChild(std::make_unique<TGRectangulo>(2, 2, 12, 7));
  holder->SetOwner(&doc_);
  TGGrupo& h = *holder;
  doc_.Sheet(0)->AddObject(std::move(holder));
  auto other = std::make_unique<TGGrupo>();
  other->Name = "BLO-CALC1.OTRA";
  other->AddChild(std::make_unique<TGRectangulo>(0, 0, 1, 1));
  doc_.Sheet(0)->AddObject(std::move(other));

  EXPECT_EQ(FindBlocks(doc_, "CALC1.TABLA(v)").size(), 1u);
  EXPECT_TRUE(FindBlocks(doc_, "CALC1.TABL").empty());

  auto block = Block("CALC1.TABLA", 5, 2);
  block->AddChild(std::make_unique<TGLinea>(0, 1, 5, 1));
  doc_.PlaceBlock(std::move(block), true);
  ASSERT_EQ(doc_.SheetCount(), 1);  // no page break: it went into the placeholder
  ASSERT_EQ(doc_.Sheet(0)->ObjectCount(), 2);
  // The placeholder keeps its place in the sheet and its name; the block's children are appended
  // to it, so the line is its second child, and the owner is passed on to them.
  EXPECT_EQ(&h, doc_.Sheet(0)->Object(0));
  EXPECT_EQ(h.Name, "BLO-calc1.tabla(^)");
  ASSERT_EQ(h.ChildCount(), 2);
  EXPECT_NE(dynamic_cast<TGLinea*>(h.Child(1)), nullptr);
  ExpectFrame(h, 2, 2, 12, 7);  // scaled into the placeholder's box
  EXPECT_EQ(h.Child(1)->Owner, &doc_);
}

TEST_F(BlockPlacement, ABlockThatFitsNowhereGoesRightOfThePageNotPrintable) {
  doc_.PlaceBlock(Block("C.A9", 5, 3), false);
  // 57 cm is three times the usable width, past the half-scale limit, so no sheet takes it and it
  // lands right of the page at x 22, marked NoPrint.
  doc_.PlaceBlock(Block("C.X", 19 * 3, 4), false);
  ASSERT_EQ(doc_.SheetCount(), 1);  // the five sheets tried are gone
  TGGrupo& g = Last(0);
  ExpectFrame(g, 22, 0, 22 + 57, 4);
  EXPECT_TRUE(g.NoPrint);
}

TEST_F(BlockPlacement, UnusableMarginsDropTheBlockOnlyWhenThereIsContent) {
  // Each case gives the margin box in cm: (1,1)-(3,6) is 2 x 5 = 10 cm² and usable, while
  // (1,1)-(20,1.5) is 19 x 0.5 = 9.5 cm² and is not.
  const struct {
    double left, top, right, bottom;
    bool usable;
  } cases[] = {
      {1, 7, 20, 25.7, true}, {1, 1, 20, 1.5, false},  // 9.5 cm²
      {20.5, 7, 20.8, 25, false}, {1, 29, 20, 29.5, false}, {0, 0, 0.9, 29.7, false},
      {1, 1, 3, 6, true},                                // exactly 10 cm²
  };
  for (const auto& c : cases) {
    TGHoja sheet(21, 29.7);
    sheet.SetMarginLeft(c.left);
    sheet.SetMarginTop(c.top);
    sheet.SetMarginRight(c.right);
    sheet.SetMarginBottom(c.bottom);
    EXPECT_EQ(MarginsUsable(sheet), c.usable) << c.left << " " << c.top << " " << c.right << " " << c.bottom;
  }
  TGHoja& sheet = doc_.AddSheet(0);
  // A bottom of 7.5 against the top of 7 leaves a box 0.5 cm high, which is unusable.
  sheet.SetMarginBottom(7.5);
  doc_.PlaceBlock(Block("C.A10", 1, 1), false);  // an empty document still takes it
  EXPECT_EQ(sheet.ObjectCount(), 1);
  // Now that the sheet has content, the block is dropped instead of going onto this or a new
  // sheet.
  doc_.PlaceBlock(Block("C.A11", 1, 1), false);
  EXPECT_EQ(sheet.ObjectCount(), 1);
  EXPECT_EQ(doc_.SheetCount(), 1);
}

TEST_F(BlockPlacement, NormalisedNames) {
  const struct {
    const char* name;
    const char* normalised;
  } cases[] = {{"calc1.tabla(^)", "CALC1.TABLA"}, {"a(v)b(^)", "A"}, {"Año", "AñO"}, {"", ""}};
  // Traced from the cases: letters outside ASCII are kept as they are ("ñ"), and everything from
  // the first parenthesis on is cut, so "a(v)b(^)" becomes "A".
  for (const auto& c : cases) EXPECT_EQ(NormalisedBlockName(c.name), c.normalised) << c.name;
}

}  // namespace
}  // namespace pel
