#pragma once
// What the scripts of one document may spend together. Each calculator run and template
// block has its own time-out, but a document holds any number of them: three endless
// calculators kept a conversion busy for ten minutes and a loop of message boxes kept a
// reader clicking. The budget is the document's, across all its script runs; the
// document is still shown with what was computed before it ran out.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace pel {

struct RunLimits {
  // Seconds of script time for all runs of a document together; 0 or less: no limit
  // beyond each run's own time-out (the viewer, where the reader can stop a run).
  double scriptSeconds = 0;
  // What one script run may hold at once (its strings, arrays and drawn objects).
  size_t engineMemory = size_t{1} << 30;
  // Message boxes one calculation pass may show; the rest are summed up in the last one.
  int messageBoxes = 5;
};

class RunBudget {
 public:
  // The bounds a document's scripts can reach, each told to the reader once.
  enum class Bound { Time, Sheets, Objects, Count };

  explicit RunBudget(RunLimits limits = {}) : limits_(limits) {}

  const RunLimits& Limits() const { return limits_; }

  // The time-out for a run whose own limit is `own` seconds (0: none): the smaller of
  // that and what is left. 0 when no limit applies at all.
  double TimeoutFor(double own) const;
  // False once the document's script time is spent: no further run starts.
  bool HasTime() const;
  void Spend(double seconds) { spent_ += seconds; }
  // The text telling that the time is spent (UTF-8).
  std::string ExhaustedText() const;
  // True the first time a bound is reached: the caller tells the reader, once.
  bool TakeNotice(Bound bound);

  // One more object made by a script; false (the object is not made) once the document's
  // scripts made `limit` of them.
  bool TakeScriptObject(int64_t limit) { return scriptObjects_ < limit && ++scriptObjects_ > 0; }

  // A calculation pass begins: its message boxes are counted from here.
  void StartPass();
  // A message box is about to be shown for a script: true when it may be; otherwise the
  // text is kept for the summary. Outside a pass every box may be shown.
  bool TakeMessageBox(const std::string& text);
  // At the end of a calculation pass: the last box, standing for every message held back
  // (the first of them and how many more), or nothing. Ends the pass.
  std::optional<std::string> TakeSummary();

 private:
  RunLimits limits_;
  double spent_ = 0;
  bool noticed_[static_cast<int>(Bound::Count)] = {};
  int64_t scriptObjects_ = 0;
  bool inPass_ = false;
  int boxes_ = 0;
  int withheld_ = 0;
  std::string firstWithheld_;
};

}  // namespace pel
