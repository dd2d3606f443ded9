#pragma once
// Bounds on what one document read from outside may hold. Reports arrive by mail and from
// customers' systems: a damaged or hostile file must cost seconds and some hundred MB, then
// show what it could. The bounds lie far above any real report (a few pages of some
// hundred objects each, curves of some thousand points).
//
// The document opens a scope while it reads its sheets; the object factory and the point
// reader ask the scope of their thread before they build or store anything. Outside a scope
// (clones, templates, records read on their own) nothing is bounded here.
#include <cstddef>
#include <cstdint>

namespace pel {

inline constexpr int kMaxSheets = 10'000;
inline constexpr int64_t kMaxSheetObjects = 100'000;
inline constexpr int64_t kMaxSheetPoints = 2'000'000;
// Lines of one text (a memo's paragraphs, the header): some thousand pages of text.
inline constexpr size_t kMaxTextLines = 100'000;
// A document of many sheets each near its own bounds would still be too much.
inline constexpr int64_t kMaxDocumentObjects = 500'000;
inline constexpr int64_t kMaxDocumentPoints = 10'000'000;

// The counters of one document load; the current scope of its thread while it lives.
// Every bound reached is reported once per load (a hostile file must not raise a message
// per record), naming the first sheet that met it.
class DocumentReadLimits {
 public:
  DocumentReadLimits();
  ~DocumentReadLimits();
  DocumentReadLimits(const DocumentReadLimits&) = delete;
  DocumentReadLimits& operator=(const DocumentReadLimits&) = delete;

  // The objects read from now on belong to sheet `number` (1-based).
  void StartSheet(int number);

  // Whether one more object (nested ones included) may be built. False past a bound: the
  // caller skips the record.
  static bool TakeObject();
  // How many points the object being read may store; it reads over the rest of its points.
  static int64_t PointRoom();
  // Called when a text met kMaxTextLines and its further lines are read over; reports once
  // per load (always outside a scope).
  static void TextLinesCut();
  // Counts the points an object stored (at most PointRoom) and those it read over.
  static void CountPoints(int64_t stored, int64_t skipped);
  // Called for every record given up as damaged (its message is the caller's).
  static void RecordDamaged();

  // What this load lost: records given up as damaged, and whether a bound left content out.
  int DamagedRecords() const { return damagedRecords_; }
  bool CutAtBound() const { return objectsReported_ || pointsReported_ || linesReported_; }

 private:
  DocumentReadLimits* outer_;
  int sheet_ = 1;
  int64_t sheetObjects_ = 0, sheetPoints_ = 0;
  int64_t documentObjects_ = 0, documentPoints_ = 0;
  bool objectsReported_ = false, pointsReported_ = false, linesReported_ = false;
  int damagedRecords_ = 0;
};

}  // namespace pel
