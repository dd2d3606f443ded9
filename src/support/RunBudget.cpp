#include "support/RunBudget.h"

#include <algorithm>
#include <cstdio>


namespace pel {

double RunBudget::TimeoutFor(double own) const {
  if (limits_.scriptSeconds <= 0) return own;
  // A run never gets 0, which the engine reads as "no limit".
  const double left = std::max(limits_.scriptSeconds - spent_, 0.001);
  return own > 0 ? std::min(own, left) : left;
}

bool RunBudget::HasTime() const { return limits_.scriptSeconds <= 0 || spent_ < limits_.scriptSeconds; }

bool RunBudget::TakeNotice(Bound bound) {
  bool& noticed = noticed_[static_cast<int>(bound)];
  if (noticed) return false;
  noticed = true;
  return true;
}

std::string RunBudget::ExhaustedText() const {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%g", limits_.scriptSeconds);
  return std::string("Los cálculos del documento han agotado su tiempo (") + seconds +
         " s): se muestra lo calculado hasta ese momento.";
}

void RunBudget::StartPass() {
  inPass_ = true;
  boxes_ = 0;
  withheld_ = 0;
  firstWithheld_.clear();
}

bool RunBudget::TakeMessageBox(const std::string& text) {
  if (!inPass_) return true;
  // The last box is kept for the summary, so that a pass never shows more than the limit.
  if (boxes_ + 1 < limits_.messageBoxes) {
    ++boxes_;
    return true;
  }
  if (withheld_++ == 0) firstWithheld_ = text;
  return false;
}

std::optional<std::string> RunBudget::TakeSummary() {
  std::optional<std::string> summary;
  if (withheld_ == 1) {
    summary = firstWithheld_;
  } else if (withheld_ > 1) {
    summary = firstWithheld_ + "\n\n(Y " + std::to_string(withheld_ - 1) +
              " mensajes más de los cálculos de este documento, que no se muestran.)";
  }
  inPass_ = false;
  return summary;
}

}  // namespace pel
