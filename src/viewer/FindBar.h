#pragma once
// Find in the document (Ctrl+F): a bar over the top of the page that searches every text
// the document shows (texts, memos, table cells), on every sheet, ignoring case and
// accents. Hits are marked on the page; F3 / Shift+F3 step through them, turning sheets.
#include <QFrame>
#include <QRectF>
#include <QString>
#include <vector>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QToolButton;

namespace pel {

class TFPelmora;

// `text` as compared by find: accents dropped, case folded, any run of blanks or line
// breaks one space.
QString FoldForFind(const QString& text);

class TFindBar : public QFrame {
  Q_OBJECT
 public:
  struct Hit {
    int sheet = 0;  // 1-based
    QRectF box;     // cm on the sheet
  };

  // Builds the bar over `window`'s page panel, hidden; `window` owns it.
  explicit TFindBar(TFPelmora& window);

  // Ctrl+F, F3 and Shift+F3 (and Escape while the bar is open); true when handled.
  bool KeyPress(QKeyEvent* event);
  // Shows the bar with the keyboard in its field.
  void Open();
  // Hides the bar and takes the marks off the page.
  void Close();
  // Searches for `text` and shows the first hit from the sheet shown onwards.
  void Search(const QString& text);
  // Shows the next or previous hit, wrapping around the document.
  void Next();
  void Previous();

  const std::vector<Hit>& Hits() const { return hits_; }
  // 0-based index of the hit shown; -1 for none.
  int Current() const { return current_; }
  QLineEdit* Field() const { return field_; }
  QLabel* Status() const { return status_; }

  // Colours of the marks (painted translucent over the page).
  static QColor HitColor();
  static QColor CurrentHitColor();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Place();
  void Show(int index);
  void PaintHits();
  void UpdateStatus();
  void Forget();

  TFPelmora& window_;
  QLineEdit* field_ = nullptr;
  QLabel* status_ = nullptr;
  QString query_;
  std::vector<Hit> hits_;
  int current_ = -1;
  // The document's texts, folded; read once per document.
  struct Run {
    int sheet;
    QRectF box;
    QString folded;
  };
  std::vector<Run> runs_;
  bool runsRead_ = false;
};

}  // namespace pel
