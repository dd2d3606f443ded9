/*
 * Places a script-drawn block group into a document. PlaceBlock first looks for blocks of the same
 * normalised name; if there are any, each one's children are replaced by clones of the new block's
 * children, fitted to that holder's frame, and the new block is dropped. Otherwise FitBlock flows
 * the block onto the last sheet, trying added sheets up to a limit. If it fits nowhere, the added
 * sheets are removed and the block is parked unprinted beside the page on the last sheet.
 * ShownSheet restores the current sheet number however PlaceBlock returns.
 */
#include "document/BlockPlacement.h"

#include <algorithm>
#include <cmath>

#include "document/GPagina.h"
#include "objects/GGrupo.h"
#include "objects/ObjectFactory.h"
#include "objects/ReadLimits.h"
#include "support/Encoding.h"
#include "support/Messages.h"
#include "support/Numbers.h"

namespace pel {

namespace {

// Below this a block's side counts as 0.1 cm, so that ratios stay finite.
constexpr double kSmallestSide = 0.1;
// Coordinates are sums of 0.1 steps; this absorbs their rounding in comparisons.
constexpr double kEpsilon = 1e-9;

// Groups not flagged as blocks take part neither in name matching nor in the overlap test.
TGGrupo* AsBlock(TGObjeto* object) {
  auto* group = dynamic_cast<TGGrupo*>(object);
  return group && group->IsBlock() ? group : nullptr;
}

bool HasObjects(const TGPagina& document) {
  for (int i = 0; i < document.SheetCount(); ++i)
    if (!document.Sheet(i)->IsEmpty()) return true;
  return false;
}

// Keeps the sheet shown across a placement: adding sheets makes the last one current,
// but the reader is still on the sheet they opened.
class ShownSheet {
 public:
  explicit ShownSheet(TGPagina& document) : document_(document), number_(document.CurrentSheetNumber) {}
  ~ShownSheet() {
    // A document that had no sheet shows the first one placement made.
    const int number = std::max(number_, 1);
    // When sheets were removed and the saved number is past the count, the current sheet is left
    // as it is.
    if (number <= document_.SheetCount()) document_.CurrentSheetNumber = number;
  }
  ShownSheet(const ShownSheet&) = delete;
  ShownSheet& operator=(const ShownSheet&) = delete;

 private:
  TGPagina& document_;
  int number_;
};

}  // namespace

std::string NormalisedBlockName(const std::string& blockName) {
  size_t cut = blockName.size();
  // find gives npos when a mark is absent, so min keeps the whole name: "Tabla(v)2" and "tabla"
  // both normalise to "TABLA".
  for (const char* mark : {"(^)", "(v)"}) cut = std::min(cut, blockName.find(mark));
  return UpperAscii(blockName.substr(0, cut));
}

std::vector<TGGrupo*> FindBlocks(TGPagina& document, const std::string& name) {
  std::vector<TGGrupo*> found;
  const std::string wanted = NormalisedBlockName(name);
  for (int si = 0; si < document.SheetCount(); ++si) {
    TGHoja* sheet = document.Sheet(si);
    for (const auto& object : sheet->Objects())
      if (TGGrupo* block = AsBlock(object.get()); block && NormalisedBlockName(block->BlockName()) == wanted)
        found.push_back(block);
  }
  return found;
}

bool MarginsUsable(const TGHoja& sheet) {
  return sheet.MarginRight() >= 1 && sheet.MarginLeft() <= sheet.Width() - 1 &&
         sheet.MarginBottom() >= 1 && sheet.MarginTop() <= sheet.Height() - 1 &&
         sheet.PrintableWidth() * sheet.PrintableHeight() >= 10;
}

double FitBlock(TGHoja& sheet, std::unique_ptr<TGGrupo>& block, double extraHeight,
                double clearanceMm) {
  block->UpdateFrame();
  const double width0 = block->FrameWidth(), height0 = block->FrameHeight();
  double width = width0, height = height0;
  const double left = sheet.MarginLeft(), top = sheet.MarginTop(), right = sheet.MarginRight();
  const double printableWidth = sheet.PrintableWidth(), printableHeight = sheet.PrintableHeight();

  double scale = 1;
  bool shrunk = false;
  // Each axis shrinks on its own, so the proportions can change, and the smaller ratio is
  // reported. Example: printable 18 cm wide, block 24 cm gives rx 0.75, and with the height
  // fitting ry stays 1, so the scale is 0.75; a ratio of 0.5 or less gives up.
  if (width > printableWidth || height + extraHeight > printableHeight) {
    const double rx = std::min(printableWidth / std::max(width, kSmallestSide), 1.0);
    const double ry = std::min((printableHeight - extraHeight) / std::max(height, kSmallestSide), 1.0);
    if (std::min(rx, ry) <= 0.5) return -1;
    block->FitToBox(left, top, left + width * rx, top + height * ry);
    width *= rx;
    height *= ry;
    scale = std::min(rx, ry);
    shrunk = true;
  }

  const double free = std::fabs(printableHeight - (extraHeight + height));
  // Example: printable 27 cm and block 20 cm leave 7 cm, which is 70 steps, so rows k = 0..70 are
  // tried from the top down.
  const int rows = std::max(0, static_cast<int>(std::floor(free / kBlockStep + kEpsilon)));
  for (int k = 0; k <= rows; ++k) {
    const double y = top + k * kBlockStep;
    double x = left;
    // kEpsilon lets x land exactly on right - width despite the rounding in sums of 0.1.
    while (x <= right - width + kEpsilon) {
      bool overlapped = false;
      for (const auto& object : sheet.Objects()) {
        TGGrupo* other = AsBlock(object.get());
        double shift = 0;
        if (!other || !other->OverlapsBox(x, y, x + width, y + extraHeight + height, clearanceMm, shift))
          continue;
        // Jumps by the overlap's reported shift, rounded to whole steps and at least one step so
        // the scan always moves on; then every object is tested again at the new x.
        x += static_cast<double>(std::max<int64_t>(RoundHalfEven(shift / kBlockStep), 1)) * kBlockStep;
        overlapped = true;
        break;
      }
      if (overlapped) continue;
      // The sheet takes ownership and nulls `block`, so a reference is kept to fit it afterwards.
      TGGrupo& placed = *block;
      sheet.AddObject(std::move(block));
      placed.FitToBox(x, y, x + width, y + height);
      return scale;
    }
  }
  // Gives the caller back the block at its original size, its frame moved to the origin.
  if (shrunk) block->FitToBox(0, 0, width0, height0);
  return -1;
}

void TGPagina::PlaceBlock(std::unique_ptr<TGGrupo> block, bool pageBreakAfter) {
  if (!block) return;
  ShownSheet shown(*this);
  block->SetOwner(this);
  block->Recalculate();

  // The frame is refitted to each holder before cloning, so every holder gets children scaled to
  // its own frame.
  if (const std::vector<TGGrupo*> holders = FindBlocks(*this, block->BlockName()); !holders.empty()) {
    for (TGGrupo* holder : holders) {
      holder->UpdateFrame();
      block->FitToBox(holder->FrameMinX, holder->FrameMinY, holder->FrameMaxX, holder->FrameMaxY);
      holder->ClearChildren();
      for (const auto& child : block->Children)
        if (child) holder->AddChild(CloneObject(*child));
      holder->UpdateFrame();
    }
    return;
  }

  // A document with objects whose last sheet's margins leave no room drops the block without a
  // message.
  if (HasObjects(*this) && SheetCount() > 0 && !MarginsUsable(*Sheet(SheetCount() - 1))) return;
  // Scripts that pass page after page must stop where a document read from a file would.
  if (SheetCount() + 1 >= kMaxSheets) {
    // The message appears only when TakeNotice allows it; the block is dropped either way.
    if (run_->budget.TakeNotice(RunBudget::Bound::Sheets))
      ShowMessage("Los cálculos del documento crean más de " + std::to_string(kMaxSheets) +
                  " hojas: lo que no cabe en ellas no se muestra.");
    return;
  }

  if (SheetCount() == 0) AddSheet(0);
  const int before = SheetCount();
  double scale = FitBlock(*Sheet(SheetCount() - 1), block, 0, kBlockClearanceMm);
  // Each added sheet is tried in turn, at most kMaxAddedSheets of them.
  for (int added = 0; scale < 0 && added < kMaxAddedSheets; ++added)
    scale = FitBlock(AddSheet(0), block, 0, kBlockClearanceMm);

  if (scale < 0) {
    while (SheetCount() > before) DeleteSheet(SheetCount() - 1);
    TGHoja& last = *Sheet(SheetCount() - 1);
    block->UpdateFrame();
    const double width = block->FrameWidth(), height = block->FrameHeight();
    TGGrupo& placed = *block;
    last.AddObject(std::move(block));
    // Parked 1 cm right of the page width at the top; NoPrint keeps it in the document but out of
    // print.
    placed.FitToBox(pageWidth_ + 1, 0, pageWidth_ + 1 + width, height);
    placed.NoPrint = true;
    return;
  }
  // The empty sheet makes the next block's flow start on a fresh sheet, since FitBlock always uses
  // the last one.
  if (pageBreakAfter) AddSheet(0);
}

}  // namespace pel
