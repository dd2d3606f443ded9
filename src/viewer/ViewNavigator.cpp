/*
 * Adds scroll bars, a page-number field and a help panel to the viewer window, and handles the
 * keys and sideways or Shift wheel turns that move the view. The free functions convert between
 * the drawing surface's view and scroll positions. The page's pixel rectangle comes from the view
 * centre, scale and pixel centre. Each axis scrolls over the page length plus a margin at both
 * ends, minus the view length. Moves by the reader pan the surface and call Redraw, whose Redrawn
 * signal runs Sync. Sync sets syncing_ so that the bars' and field's change signals caused by the
 * update are not taken as moves by the reader.
 */
#include "viewer/ViewNavigator.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "document/GPagina.h"
#include "drawing/Glaser.h"
#include "viewer/PelmoraMain.h"

namespace pel {
namespace {

// Desk shown above and below the page when scrolled to either end, in device pixels; the
// page-width view puts the page top about this far below the view's top.
constexpr double kScrollMargin = 10;
// A strip of this many device pixels of the page always stays in the view.
constexpr double kKeepVisible = 48;
// Space moves by this share of the view, so a line at the fold is seen twice.
constexpr double kScreenful = 0.9;
// One wheel notch with Shift scrolls this share of the view.
constexpr double kWheelScroll = 0.1;
// The angle-delta units Qt reports for one standard wheel notch.
constexpr int kWheelNotch = 120;

// The factor that turns page coordinates into device pixels along each axis.
double ScaleX(const TGLaser& s) { return s.PxPerCmX * s.Zoom; }
double ScaleY(const TGLaser& s) { return s.PxPerCmY * s.Zoom; }

ScrollAxis Axis(double pageStart, double pageLength, int viewLength) {
  ScrollAxis a;
  // For example, a page 1000 pixels tall in a 600-pixel view gives a maximum of 1000 + 20 − 600 =
  // 420. A page that fits gives 0, meaning nothing to scroll.
  a.maximum = std::max(0.0, pageLength + 2 * kScrollMargin - viewLength);
  // A page top at −90 gives value 100; a page top 10 pixels down gives 0, the top end.
  a.value = kScrollMargin - pageStart;
  return a;
}

// Keeps [start, start + length] overlapping [0, view] by a strip; the shift to apply.
double KeepShift(double start, double length, double view) {
  // A page shorter than the strip only needs to stay entirely in the view.
  const double keep = std::min(kKeepVisible, length);
  if (view < keep || length <= 0) return 0;
  // For example, start −980 and length 1000 leave 20 pixels in a 600-pixel view, so the page moves
  // 28 pixels back, leaving 48 visible.
  if (start + length < keep) return keep - (start + length);
  // At the far end, start 580 in a 600-pixel view gives 552 − 580 = −28.
  if (start > view - keep) return (view - keep) - start;
  return 0;
}

}  // namespace

double ClampViewZoom(double zoom) { return std::clamp(zoom, kMinViewZoom, kMaxViewZoom); }

QRectF PageRectInPixels(const TGLaser& s) {
  const double left = (0 - s.ViewCentreX) * ScaleX(s) + s.PixelCentreX;
  const double top = (0 - s.ViewCentreY) * ScaleY(s) + s.PixelCentreY;
  return QRectF(left, top, s.PageWidth * ScaleX(s), s.PageHeight * ScaleY(s));
}

void KeepPageInView(TGLaser& s, QSize view) {
  // A zero scale would make the pixel shift impossible to turn into page units, so nothing moves.
  if (ScaleX(s) <= 0 || ScaleY(s) <= 0) return;
  const QRectF r = PageRectInPixels(s);
  const double sx = KeepShift(r.left(), r.width(), view.width());
  const double sy = KeepShift(r.top(), r.height(), view.height());
  // Moving the page right by sx pixels moves the view centre left.
  if (sx != 0 || sy != 0) s.Pan(-sx / ScaleX(s), -sy / ScaleY(s));
}

ScrollAxis VerticalScroll(const TGLaser& s, int viewHeight) {
  const QRectF r = PageRectInPixels(s);
  return Axis(r.top(), r.height(), viewHeight);
}

ScrollAxis HorizontalScroll(const TGLaser& s, int viewWidth) {
  const QRectF r = PageRectInPixels(s);
  return Axis(r.left(), r.width(), viewWidth);
}

void ScrollVerticallyTo(TGLaser& s, double value) {
  if (ScaleY(s) <= 0) return;
  const double top = PageRectInPixels(s).top();
  // The pan is the pixel gap between the current page top and the top wanted for value (margin −
  // value), turned into page units. For example, from top −90 to value 200 (wanted top −190) the
  // gap is 100 pixels.
  s.Pan(0, (top - (kScrollMargin - value)) / ScaleY(s));
}

void ScrollHorizontallyTo(TGLaser& s, double value) {
  if (ScaleX(s) <= 0) return;
  const double left = PageRectInPixels(s).left();
  s.Pan((left - (kScrollMargin - value)) / ScaleX(s), 0);
}

// ---- navigator ----------------------------------------------------------------------

TViewNavigator::TViewNavigator(TFPelmora& window) : QObject(&window), window_(window) {
  QFrame* panel = window_.panelImagen_;
  vbar_ = new QScrollBar(Qt::Vertical, panel);
  hbar_ = new QScrollBar(Qt::Horizontal, panel);
  for (QScrollBar* bar : {vbar_, hbar_}) {
    bar->setFocusPolicy(Qt::NoFocus);
    bar->hide();
    // Both bars report through one slot, which tells them apart by the captured pointer.
    connect(bar, &QScrollBar::valueChanged, this, [this, bar] { ScrollBarMoved(bar); });
    // The last quick redraw of a dragged thumb is followed by a full one, as a drag is.
    connect(bar, &QScrollBar::sliderReleased, &window_, [this] { window_.TimerTimer(); });
  }

  pageField_ = new QSpinBox(window_.panelBotones_);
  pageField_->setFocusPolicy(Qt::ClickFocus);
  // Without keyboard tracking, valueChanged fires on Enter, on leaving the field or on the arrows,
  // not on each typed digit.
  pageField_->setKeyboardTracking(false);
  pageField_->setFixedHeight(22);
  pageField_->setAlignment(Qt::AlignRight);
  pageField_->setPrefix(QStringLiteral("Página "));
  pageField_->setToolTip(QStringLiteral("Hoja mostrada; escriba un número para ir a ella (Ctrl+G)"));
  pageField_->setRange(1, 1);
  pageField_->installEventFilter(this);
  connect(pageField_, &QSpinBox::valueChanged, this, [this](int n) {
    // setValue in Sync also emits valueChanged; syncing_ keeps that from becoming a page change.
    if (!syncing_) window_.GoToPage(n);
  });
  if (auto* bar = qobject_cast<QHBoxLayout*>(window_.panelBotones_->layout())) {
    // Between the action buttons and "Vistas:", centred by the stretch on either side.
    const int stretch = bar->indexOf(window_.lbVistas_);
    bar->insertWidget(stretch, pageField_);
    bar->insertStretch(stretch + 1, 1);
  }

  help_ = new QLabel(panel);
  help_->setTextFormat(Qt::RichText);
  help_->setText(HelpText());
  help_->setAutoFillBackground(true);
  help_->setFrameStyle(QFrame::Box | QFrame::Plain);
  help_->setMargin(12);
  help_->hide();
  help_->installEventFilter(this);

  // The page panel's resizes come here to place the bars and help again.
  panel->installEventFilter(this);
  connect(&window_, &TFPelmora::Redrawn, this, [this] { Sync(); });
  PlaceControls();
  Sync();
}

QString TViewNavigator::HelpText() {
  return QStringLiteral(
      "<b>Ratón</b><br>"
      "Clic: acercar en ese punto &nbsp; Clic derecho: vista inicial<br>"
      "Arrastrar: mover la hoja &nbsp; Rueda: acercar o alejar en el cursor<br>"
      "Mayús+rueda: desplazar la hoja<br><br>"
      "<b>Teclado</b><br>"
      "Av Pág, Flecha derecha o abajo: hoja siguiente<br>"
      "Re Pág, Flecha izquierda o arriba: hoja anterior<br>"
      "Inicio / Fin: primera / última hoja<br>"
      "Espacio / Mayús+Espacio: bajar / subir una pantalla<br>"
      "Ctrl+G: ir a una hoja &nbsp; F9: miniaturas de las hojas<br>"
      "Ctrl+F: buscar &nbsp; F3 / Mayús+F3: siguiente / anterior<br>"
      "+ / - / Ctrl+= / Ctrl+-: acercar / alejar &nbsp; Ctrl+0: vista inicial<br>"
      "Ctrl+O: abrir &nbsp; Ctrl+P: imprimir &nbsp; F5: volver a cargar<br>"
      "F11: pantalla completa &nbsp; Ctrl+Q / Ctrl+W: cerrar<br>"
      "F1 o ?: esta ayuda");
}

bool TViewNavigator::OwnsWidget(const QWidget* widget) const {
  // The spin box's own children, such as its text editor, count as part of the field.
  return widget == vbar_ || widget == hbar_ || widget == pageField_ ||
         (widget && widget->parentWidget() == pageField_);
}

void TViewNavigator::PlaceControls() {
  QFrame* panel = window_.panelImagen_;
  const QRect area = panel->contentsRect();
  // The bars take the style's usual thickness.
  const int thick = panel->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, vbar_);
  // Clear of the page buttons above and the about button below.
  const int top = area.top() + 3 + window_.btnPagMas_->height() + 2;
  const int bottom = area.bottom() - window_.btnTarvex_->height() - 2;
  // The sizes are held at zero or above, so a very small window gives empty bars instead of
  // negative sizes.
  vbar_->setGeometry(area.right() - thick - 1, top, thick, std::max(0, bottom - top + 1));
  // The horizontal bar ends before the about button and the label beside it.
  const int right = area.right() - window_.btnTarvex_->width() - window_.lbwww_->sizeHint().width() - 8;
  hbar_->setGeometry(area.left() + 2, area.bottom() - thick - 1, std::max(0, right - area.left() - 2), thick);
  help_->adjustSize();
  help_->move(area.center() - help_->rect().center());
  help_->raise();
}

void TViewNavigator::Sync() {
  syncing_ = true;
  const QSize view = window_.imagen_->Image().size();
  const TGLaser& s = window_.Surface();
  auto follow = [](QScrollBar* bar, ScrollAxis a, int length) {
    // Rounding up keeps a fraction of a pixel of overflow scrollable. A bar is shown only when the
    // page overflows that axis.
    const int maximum = static_cast<int>(std::ceil(a.maximum));
    bar->setVisible(maximum > 0);
    // The range is set before the value so that the value is not clipped to the previous range.
    bar->setRange(0, maximum);
    bar->setPageStep(std::max(1, length));
    // The arrows move a tenth of the view; the page step moves a whole view.
    bar->setSingleStep(std::max(1, static_cast<int>(length * kWheelScroll)));
    bar->setValue(static_cast<int>(std::lround(std::clamp(a.value, 0.0, a.maximum))));
    bar->raise();
  };
  follow(vbar_, VerticalScroll(s, view.height()), view.height());
  follow(hbar_, HorizontalScroll(s, view.width()), view.width());
  TGPagina& d = window_.Document();
  pageField_->setSuffix(QStringLiteral(" de ") + QString::number(d.SheetCount()));
  // The range keeps at least 1 even for a document with no sheets, since a spin box range cannot
  // be empty.
  pageField_->setRange(1, std::max(1, d.SheetCount()));
  pageField_->setValue(d.CurrentSheetNumber);
  syncing_ = false;
}

void TViewNavigator::ScrollBarMoved(QScrollBar* bar) {
  if (syncing_) return;
  TGLaser& s = window_.Surface();
  if (bar == vbar_) ScrollVerticallyTo(s, bar->value());
  else ScrollHorizontallyTo(s, bar->value());
  // Dragging the thumb draws quickly with FastDraw, then restarts the window's timer so that a
  // full draw follows once the moves stop. Clicks and arrow steps draw fully at once.
  if (bar->isSliderDown()) {
    // As a drag: quick redraws while the thumb moves, the full one when it stops.
    window_.timer_->stop();
    s.FastDraw = 1;
    window_.Redraw();
    s.FastDraw = 0;
    window_.timer_->start();
  } else {
    window_.Redraw();
  }
}

void TViewNavigator::ScrollBy(double dx, double dy) {
  TGLaser& s = window_.Surface();
  const QSize view = window_.imagen_->Image().size();
  if (dy != 0) {
    const ScrollAxis a = VerticalScroll(s, view.height());
    // An axis whose page fits the view is left alone; otherwise the new position is kept within
    // 0..maximum.
    if (a.maximum > 0) ScrollVerticallyTo(s, std::clamp(a.value + dy, 0.0, a.maximum));
  }
  if (dx != 0) {
    const ScrollAxis a = HorizontalScroll(s, view.width());
    if (a.maximum > 0) ScrollHorizontallyTo(s, std::clamp(a.value + dx, 0.0, a.maximum));
  }
  window_.Redraw();
}

void TViewNavigator::ScreenDown() {
  TGLaser& s = window_.Surface();
  TGPagina& d = window_.Document();
  const int height = window_.imagen_->Image().height();
  const ScrollAxis a = VerticalScroll(s, height);
  // The half-pixel allowance treats a position rounded to the end as the end. For example, with a
  // 600-pixel view at value 100 and maximum 420, the next position is min(100 + 540, 420) = 420.
  if (a.maximum > 0 && a.value < a.maximum - 0.5) {
    ScrollVerticallyTo(s, std::min(a.value + height * kScreenful, a.maximum));
    window_.Redraw();
    return;
  }
  if (d.CurrentSheetNumber >= d.SheetCount()) return;
  // At the bottom of a sheet, the scroll is set to the top before moving to the next sheet; on the
  // last sheet nothing happens.
  if (a.maximum > 0) ScrollVerticallyTo(s, 0);
  window_.GoToPage(d.CurrentSheetNumber + 1);
}

void TViewNavigator::ScreenUp() {
  TGLaser& s = window_.Surface();
  TGPagina& d = window_.Document();
  const int height = window_.imagen_->Image().height();
  const ScrollAxis a = VerticalScroll(s, height);
  if (a.maximum > 0 && a.value > 0.5) {
    ScrollVerticallyTo(s, std::max(a.value - height * kScreenful, 0.0));
    window_.Redraw();
    return;
  }
  if (d.CurrentSheetNumber <= 1) return;
  // The mirror of ScreenDown: the scroll is set to the bottom before moving to the previous sheet,
  // so reading continues upwards.
  if (a.maximum > 0) ScrollVerticallyTo(s, a.maximum);
  window_.GoToPage(d.CurrentSheetNumber - 1);
}

void TViewNavigator::FocusPageField() {
  pageField_->setFocus(Qt::ShortcutFocusReason);
  // Selecting the text lets a typed number replace the shown one.
  pageField_->selectAll();
}

void TViewNavigator::PageFieldCommitted() {
  // The typed text is parsed first, because without keyboard tracking value() may still hold the
  // previous number. Focus then goes back to the window so the keys page again.
  pageField_->interpretText();
  window_.GoToPage(pageField_->value());
  window_.setFocus();
}

void TViewNavigator::ToggleHelp() {
  help_->setVisible(!help_->isVisible());
  PlaceControls();
}

void TViewNavigator::ToggleFullScreen() {
  // Leaving full screen always gives a maximised window.
  if (window_.isFullScreen()) window_.showMaximized();
  else window_.showFullScreen();
}

bool TViewNavigator::KeyPress(QKeyEvent* event) {
  // The keypad flag is dropped so that keypad + and − act like the main keys.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  const bool ctrl = mods == Qt::ControlModifier;
  // ctrl means Control alone. plain also allows Shift, because + and ? are shifted keys on many
  // layouts.
  const bool plain = mods == Qt::NoModifier || mods == Qt::ShiftModifier;
  const int key = event->key();
  // While help is shown, Escape only closes it.
  if (help_->isVisible() && key == Qt::Key_Escape) {
    help_->hide();
    return true;
  }
  if (key == Qt::Key_Space && mods == Qt::NoModifier) ScreenDown();
  else if (key == Qt::Key_Space && mods == Qt::ShiftModifier) ScreenUp();
  else if (ctrl && key == Qt::Key_G) FocusPageField();
  else if (ctrl && key == Qt::Key_O) window_.acAbrir_->trigger();
  else if (ctrl && key == Qt::Key_P) window_.acImprime_->trigger();
  else if (ctrl && (key == Qt::Key_Q || key == Qt::Key_W)) window_.close();
  else if ((plain && key == Qt::Key_Plus) || (ctrl && (key == Qt::Key_Equal || key == Qt::Key_Plus)))
    window_.acAcercar_->trigger();
  else if ((plain || ctrl) && key == Qt::Key_Minus) window_.acLejos_->trigger();
  else if (ctrl && key == Qt::Key_0) window_.ResetView();
  else if (mods == Qt::NoModifier && key == Qt::Key_F11) ToggleFullScreen();
  else if (mods == Qt::NoModifier && key == Qt::Key_F5) window_.Reload();
  else if ((mods == Qt::NoModifier && key == Qt::Key_F1) || (plain && key == Qt::Key_Question)) ToggleHelp();
  else return false;
  return true;
}

bool TViewNavigator::Wheel(QWheelEvent* event) {
  const QPoint angle = event->angleDelta();
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  // Without Shift, only sideways turns are handled here; ordinary turns return false for the
  // window to handle.
  if (!shift && (angle.y() != 0 || angle.x() == 0)) return false;
  const QSize view = window_.imagen_->Image().size();
  // Some systems turn Shift+wheel into a sideways turn already: either way it scrolls down
  // for a wheel turned towards the user.
  const int turn = angle.y() != 0 ? angle.y() : angle.x();
  // A turn towards the user gives a negative delta, so one notch (−120) gives +1 notch. With Shift
  // in a 600-pixel view that scrolls 60 pixels down.
  const double notches = -static_cast<double>(turn) / kWheelNotch;
  if (shift) ScrollBy(0, notches * view.height() * kWheelScroll);
  else ScrollBy(notches * view.width() * kWheelScroll, 0);
  return true;
}

bool TViewNavigator::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_.panelImagen_ && event->type() == QEvent::Resize) {
    PlaceControls();
  } else if (watched == help_ && event->type() == QEvent::MouseButtonPress) {
    help_->hide();
    return true;
  } else if (watched == pageField_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      // Enter is consumed here so that the field commits and focus returns to the window.
      PageFieldCommitted();
      return true;
    }
    if (key->key() == Qt::Key_Escape) {
      // Escape drops the typed number: Sync puts the current sheet back into the field.
      Sync();
      window_.setFocus();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace pel
