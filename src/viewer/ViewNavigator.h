#pragma once
// TViewNavigator: what a reader of long reports expects of the main window beyond its own
// buttons: scroll bars over the page, Space paging through a sheet, zoom and pan limits,
// the sheet indicator with its go-to field, keyboard shortcuts and the help overlay.
// It only adds keys the window leaves alone and never changes what the window's own
// buttons, keys and mouse actions do.
#include <QObject>
#include <QRectF>
#include <QSize>

class QKeyEvent;
class QLabel;
class QScrollBar;
class QSpinBox;
class QWheelEvent;
class QWidget;

namespace pel {

class TFPelmora;
class TGLaser;

// The zoom the window allows, as the surface's Zoom factor (1 = the page fits the view).
constexpr double kMinViewZoom = 0.1;
constexpr double kMaxViewZoom = 64.0;
double ClampViewZoom(double zoom);

// The page's rectangle in device pixels of the surface's view, unrounded.
QRectF PageRectInPixels(const TGLaser& surface);

// Moves the surface's view so that at least a strip of the page (48 pixels, or the whole
// page when smaller) stays inside a view of `viewSize` device pixels.
void KeepPageInView(TGLaser& surface, QSize viewSize);

// One axis of scrolling: the page plus a margin on both sides against the view's length.
// All in device pixels. `maximum` is 0 when the page fits.
struct ScrollAxis {
  double maximum = 0;
  double value = 0;
};
ScrollAxis VerticalScroll(const TGLaser& surface, int viewHeight);
ScrollAxis HorizontalScroll(const TGLaser& surface, int viewWidth);
// Pans the surface so that the scroll position of that axis becomes `value`.
void ScrollVerticallyTo(TGLaser& surface, double value);
void ScrollHorizontallyTo(TGLaser& surface, double value);

class TViewNavigator : public QObject {
  Q_OBJECT
 public:
  // Builds its controls into `window`'s toolbar and page panel; `window` owns it.
  explicit TViewNavigator(TFPelmora& window);

  // A key the window itself leaves alone; true when it was handled.
  bool KeyPress(QKeyEvent* event);
  // The wheel with Shift (or turned sideways) scrolls instead of zooming; true when handled.
  bool Wheel(QWheelEvent* event);
  // True for the navigator's own controls, which take the wheel for themselves.
  bool OwnsWidget(const QWidget* widget) const;

  // Space: down by a screenful, turning to the next sheet's top only at the sheet's end.
  // Shift+Space: the same upwards, to the previous sheet's bottom.
  void ScreenDown();
  void ScreenUp();
  // Ctrl+G: puts the keyboard in the sheet field.
  void FocusPageField();
  void ToggleHelp();
  void ToggleFullScreen();

  QScrollBar* VerticalBar() const { return vbar_; }
  QScrollBar* HorizontalBar() const { return hbar_; }
  QSpinBox* PageField() const { return pageField_; }
  QLabel* HelpOverlay() const { return help_; }

  // The help overlay's text (HTML).
  static QString HelpText();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PlaceControls();
  // Follows the window after every redraw: bars and the sheet field.
  void Sync();
  void ScrollBarMoved(QScrollBar* bar);
  void ScrollBy(double dx, double dy);
  void PageFieldCommitted();

  TFPelmora& window_;
  QScrollBar* vbar_ = nullptr;
  QScrollBar* hbar_ = nullptr;
  QSpinBox* pageField_ = nullptr;
  QLabel* help_ = nullptr;
  bool syncing_ = false;
};

}  // namespace pel
