#pragma once
// The bar between the toolbar and the sheet that tells the reader a document was not read
// whole. A box would be answered and forgotten, and anything over the sheet would hide
// the very content being read; the bar stays in view above the page as long as the
// document is shown and takes its room from the page area, not from the sheet.
#include <QFrame>

class QLabel;

namespace pel {

struct LoadIntegrity;

class TIncompleteBar : public QFrame {
  Q_OBJECT
 public:
  explicit TIncompleteBar(QWidget* parent);

  // Shown with the notice and the details for a document not read whole; hidden otherwise.
  void ShowFor(const LoadIntegrity& integrity);

  // The texts shown (for tests and for screen readers).
  QString Notice() const;
  QString Detail() const;

 private:
  QLabel* icon_;
  QLabel* notice_;
  QLabel* detail_;
};

}  // namespace pel
