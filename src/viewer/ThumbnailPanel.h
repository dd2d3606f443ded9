#pragma once
// The sheet thumbnails down the left of the page (F9, hidden at first). Drawn lazily:
// one sheet per turn of the event loop while the panel is shown, so that keys and the
// mouse are served between any two; a click on one shows that sheet.
//
// The document is drawn on the user-interface thread only: drawing brings objects up to
// date (tables lay out their cells, memos fit their lines), so the document is not safe to
// read from a second thread while the window draws it.
#include <QImage>
#include <QWidget>
#include <vector>

class QListWidget;
class QTimer;

namespace pel {

class TFPelmora;
class TGPagina;

// Sheet `sheet` (1-based) of `document` drawn `width` device pixels wide with the page's
// proportions, on white, as the screen shows it. The sheet shown stays the document's
// current sheet; nothing is calculated (the window keeps the document calculated).
QImage RenderSheetThumbnail(TGPagina& document, int sheet, int width);

class TThumbnailPanel : public QWidget {
  Q_OBJECT
 public:
  // Thumbnail width in logical pixels.
  static constexpr int kThumbWidth = 120;

  // Builds the panel over `window`'s page panel, hidden; `window` owns it.
  explicit TThumbnailPanel(TFPelmora& window);

  void Toggle();
  QListWidget* List() const { return list_; }
  // Sheets drawn so far for the current document.
  int DrawnCount() const { return drawn_; }
  // The longest single turn spent drawing one thumbnail, in milliseconds, since the
  // document was opened (for measurement).
  double LongestTurnMs() const { return longestTurnMs_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Place();
  void Rebuild();
  void DrawNext();
  void FollowSheet();

  TFPelmora& window_;
  QListWidget* list_ = nullptr;
  QTimer* timer_ = nullptr;
  std::vector<bool> done_;
  int drawn_ = 0;
  double longestTurnMs_ = 0;
};

}  // namespace pel
