/*
 * Counts the objects and points of one document load, per sheet and for the whole document. The
 * constructor makes the new scope current for its thread and the destructor puts back the scope
 * that was current before, so scopes must end in the reverse order they began. The static members
 * act on the current scope; without one they allow everything and count nothing. Reports fire once
 * per load through the reported flags.
 */
#include "objects/ReadLimits.h"

#include <algorithm>
#include <limits>
#include <string>

#include "support/Messages.h"

namespace pel {

namespace {
// One pointer per thread, so loads on different threads count apart; nested scopes chain through
// outer_.
thread_local DocumentReadLimits* gCurrent = nullptr;

std::string Count(int64_t n) { return std::to_string(n); }
}  // namespace

DocumentReadLimits::DocumentReadLimits() : outer_(gCurrent) { gCurrent = this; }

DocumentReadLimits::~DocumentReadLimits() { gCurrent = outer_; }

void DocumentReadLimits::StartSheet(int number) {
  sheet_ = number;
  sheetObjects_ = 0;
  sheetPoints_ = 0;
}

bool DocumentReadLimits::TakeObject() {
  DocumentReadLimits* l = gCurrent;
  if (!l) return true;
  // The sheet bound is tested first, so when both bounds are reached the message names the sheet.
  const bool sheetFull = l->sheetObjects_ >= kMaxSheetObjects;
  if (sheetFull || l->documentObjects_ >= kMaxDocumentObjects) {
    if (!l->objectsReported_) {
      l->objectsReported_ = true;
      ShowMessage(sheetFull ? "La hoja " + Count(l->sheet_) + " tiene más de " + Count(kMaxSheetObjects) +
                                  " objetos; no se cargan los demás."
                            : "El documento tiene más de " + Count(kMaxDocumentObjects) +
                                  " objetos; no se cargan los demás.");
    }
    return false;
  }
  ++l->sheetObjects_;
  ++l->documentObjects_;
  return true;
}

int64_t DocumentReadLimits::PointRoom() {
  const DocumentReadLimits* l = gCurrent;
  if (!l) return std::numeric_limits<int64_t>::max();
  // The smaller room wins: with 1,500,000 points on the sheet and 9,800,000 in the document, the
  // room is min(500,000, 200,000) = 200,000.
  return std::min(kMaxSheetPoints - l->sheetPoints_, kMaxDocumentPoints - l->documentPoints_);
}

void DocumentReadLimits::TextLinesCut() {
  DocumentReadLimits* l = gCurrent;
  // With no scope there is no flag to set, so each cut text reports again.
  if (l && l->linesReported_) return;
  if (l) l->linesReported_ = true;
  ShowMessage("Un texto tiene más de " + Count(static_cast<int64_t>(kMaxTextLines)) +
              " líneas; no se cargan las demás.");
}

void DocumentReadLimits::CountPoints(int64_t stored, int64_t skipped) {
  DocumentReadLimits* l = gCurrent;
  if (!l) return;
  l->sheetPoints_ += stored;
  l->documentPoints_ += stored;
  if (skipped > 0 && !l->pointsReported_) {
    l->pointsReported_ = true;
    // Names the sheet when the sheet's count reached its bound, and the document otherwise.
    ShowMessage(l->sheetPoints_ >= kMaxSheetPoints
                    ? "La hoja " + Count(l->sheet_) + " tiene más de " + Count(kMaxSheetPoints) +
                          " puntos; no se cargan los demás."
                    : "El documento tiene más de " + Count(kMaxDocumentPoints) + " puntos; no se cargan los demás.");
  }
}

void DocumentReadLimits::RecordDamaged() {
  if (DocumentReadLimits* l = gCurrent) ++l->damagedRecords_;
}

}  // namespace pel
