#pragma once
// Block placement: how the groups that calculator scripts draw ("BLO-" blocks) find their
// place in a document. A block goes into the placeholder groups of its name when the
// document has any, otherwise into the flow of the sheets: the first free place, in steps
// of 0.1 cm, from the top left of the last sheet's margin box, 0.5 cm clear of the blocks
// already there, shrunk when it is too large (never below half its size), adding up to
// five sheets. TGPagina::PlaceBlock is the entry point; the steps are here for tests.
//
// Lengths are centimetres; clearances are millimetres, as the group's overlap test takes.
#include <memory>
#include <string>
#include <vector>

namespace pel {

class TGGrupo;
class TGHoja;
class TGPagina;

// Search step of the flow, both axes (cm).
inline constexpr double kBlockStep = 0.1;
// Clearance between blocks (mm).
inline constexpr double kBlockClearanceMm = 5;
// Sheets one placement may add before giving up.
inline constexpr int kMaxAddedSheets = 5;

// The block name cut before the first "(^)" or "(v)" and upper-cased (ASCII): blocks with
// equal normalised names match.
std::string NormalisedBlockName(const std::string& blockName);

// The top-level groups of every sheet, sheet by sheet in object order, whose normalised
// block name equals that of `name`. Not owning.
std::vector<TGGrupo*> FindBlocks(TGPagina& document, const std::string& name);

// Places `block` on `sheet` at the first free place, reserving `extraHeight` cm above it
// and keeping `clearanceMm` from the other blocks; on success the sheet takes the block
// (`block` becomes null) and the result is the scale it was shrunk by (1 when it was not).
// -1 when it does not fit: `block` is left to the caller at its size.
double FitBlock(TGHoja& sheet, std::unique_ptr<TGGrupo>& block, double extraHeight,
                double clearanceMm);

// Whether the sheet's margin box leaves room for blocks: right >= 1, left <= width - 1,
// bottom >= 1, top <= height - 1 and at least 10 cm² printable.
bool MarginsUsable(const TGHoja& sheet);

}  // namespace pel
