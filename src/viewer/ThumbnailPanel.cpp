/*
 * Draws a small image of each sheet of the open document in a list laid over the page panel;
 * clicking an entry sends the window to that sheet. RenderSheetThumbnail draws one sheet into an
 * image by switching the document's current sheet number for the length of the draw. Rebuild fills
 * the list with grey placeholders and sizes done_ to match. A zero-interval timer then calls
 * DrawNext, which replaces one placeholder per timeout, taking rows in sight first, until every
 * entry in done_ is set. The window's DocumentReplaced signal triggers Rebuild, and each full
 * redraw moves the list's selection to the shown sheet.
 */
#include "viewer/ThumbnailPanel.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QFrame>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "document/GPagina.h"
#include "drawing/Glaser.h"
#include "drawing/QtTargets.h"
#include "viewer/PelmoraMain.h"

namespace pel {
namespace {

// Proportions of a page, guarded against absurd sizes in a damaged document.
int HeightFor(const TGPagina& d, int width) {
  const double w = d.PageWidth(), h = d.PageHeight();
  // The negated comparisons also reject NaN, which fails every comparison, so a broken page size
  // gives a square thumbnail instead.
  if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) return width;
  // The height keeps the page's ratio within 1 to four widths. For example, width 120 on a 21 ×
  // 29.7 page gives 120 · 29.7 / 21 ≈ 169.7, which rounds to 170.
  return std::clamp(static_cast<int>(std::lround(width * h / w)), 1, width * 4);
}

QIcon Framed(const QImage& image, qreal dpr) {
  // The image is converted so that QPainter can draw on it. The grey border runs along its
  // outermost pixels, inside the image.
  QImage framed = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter p(&framed);
  p.setPen(QColor(120, 120, 120));
  p.drawRect(framed.rect().adjusted(0, 0, -1, -1));
  p.end();
  // The device pixel ratio lets an image drawn at, say, 240 pixels for a ratio of 2 show at 120
  // logical pixels.
  framed.setDevicePixelRatio(dpr);
  return QIcon(QPixmap::fromImage(framed));
}

}  // namespace

QImage RenderSheetThumbnail(TGPagina& document, int sheet, int width) {
  width = std::max(1, width);
  QImage image(width, HeightFor(document, width), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  // A sheet number outside 1..SheetCount gives a plain white image of the right size, not an
  // error.
  if (sheet < 1 || sheet > document.SheetCount()) return image;
  TImageTarget target(&image);
  TGLaser surface;
  surface.Create(&target, document.PageWidth(), document.PageHeight());
  // The image has the page's proportions: the page covers it edge to edge.
  surface.Zoom = 1;
  // DrawSheet draws the document's current sheet. The shown sheet is swapped in only for the draw
  // and put back afterwards, so the window keeps showing its own sheet.
  const int shown = document.CurrentSheetNumber;
  document.CurrentSheetNumber = sheet;
  document.DrawSheet(surface);
  document.CurrentSheetNumber = shown;
  target.Flush();
  return image;
}

// The parent is the widget holding the window's page image, so the panel lies over the page and is
// placed by Place in that widget's coordinates.
TThumbnailPanel::TThumbnailPanel(TFPelmora& window) : QWidget(window.Imagen()->parentWidget()), window_(window) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  list_ = new QListWidget(this);
  list_->setViewMode(QListView::ListMode);
  list_->setFlow(QListView::TopToBottom);
  list_->setMovement(QListView::Static);
  list_->setUniformItemSizes(true);
  list_->setSpacing(4);
  list_->setFocusPolicy(Qt::NoFocus);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setFrameStyle(QFrame::Box | QFrame::Plain);
  list_->setToolTip(QStringLiteral("Hojas del documento (F9)"));
  layout->addWidget(list_);
  connect(list_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { window_.GoToPage(list_->row(item) + 1); });

  timer_ = new QTimer(this);
  // With a zero interval the timer fires on each pass of the event loop once pending events are
  // handled, so input is served between two thumbnails.
  timer_->setInterval(0);
  connect(timer_, &QTimer::timeout, this, [this] { DrawNext(); });
  connect(&window_, &TFPelmora::DocumentReplaced, this, [this] { Rebuild(); });
  connect(&window_, &TFPelmora::Redrawn, this, [this](int fastDraw) {
    // Only full redraws (fastDraw 0) move the list, not the quick redraws made while dragging.
    if (fastDraw == 0) FollowSheet();
  });
  // The filter sees the parent's resizes so that the panel can be placed again.
  parentWidget()->installEventFilter(this);
  hide();
}

void TThumbnailPanel::Place() {
  const QRect area = parentWidget()->contentsRect();
  // Below the "- Pág." button.
  const int top = area.top() + 3 + window_.BtnPagMenos()->height() + 2;
  // Thumbnail plus item spacing on both sides, the frame, the scroll bar and a small margin. With
  // a 16-pixel scroll bar this gives 120 + 8 + 2 + 16 + 6 = 152.
  const int w = kThumbWidth + 2 * 4 + 2 + list_->verticalScrollBar()->sizeHint().width() + 6;
  // Down to the page's bottom edge, or to just above the signature buttons of a signed
  // document, which would otherwise be hidden under the panel.
  int bottom = area.bottom() - 1;
  if (!window_.SignatureButtons().empty()) bottom = std::min(bottom, window_.SignatureButtonsTop() - 3);
  // The height never goes below zero, even when the signature buttons reach above top.
  setGeometry(area.left() + 2, top, w, std::max(0, bottom - top));
  raise();
}

void TThumbnailPanel::Toggle() {
  if (isVisible()) {
    hide();
    timer_->stop();
    return;
  }
  Place();
  show();
  // The list is rebuilt only when its length no longer matches the document. Otherwise thumbnails
  // drawn earlier are kept, and drawing resumes where it stopped.
  if (list_->count() != window_.Document().SheetCount()) Rebuild();
  FollowSheet();
  if (drawn_ < list_->count()) timer_->start();
}

void TThumbnailPanel::Rebuild() {
  // The timer is stopped before clear so that DrawNext cannot run against a list and done_ that
  // are being replaced.
  timer_->stop();
  list_->clear();
  drawn_ = 0;
  longestTurnMs_ = 0;
  TGPagina& d = window_.Document();
  const int count = d.SheetCount();
  done_.assign(static_cast<size_t>(count), false);
  const QSize size(kThumbWidth, HeightFor(d, kThumbWidth));
  list_->setIconSize(size);
  // A blank page stands in until the sheet is drawn.
  QImage blank(size, QImage::Format_ARGB32_Premultiplied);
  blank.fill(QColor(235, 235, 235));
  const QIcon placeholder = Framed(blank, 1);
  for (int i = 1; i <= count; ++i) {
    auto* item = new QListWidgetItem(placeholder, QString::number(i), list_);
    item->setTextAlignment(Qt::AlignHCenter);
    // Room for the icon, the sheet number below it and 8 pixels of padding. All items share this
    // size, matching setUniformItemSizes.
    item->setSizeHint(QSize(size.width() + 8, size.height() + list_->fontMetrics().height() + 8));
  }
  // Another document may bring signature buttons the panel must now stop above.
  if (isVisible()) Place();
  FollowSheet();
  // A hidden or empty panel starts no drawing; Toggle starts it when shown.
  if (isVisible() && count > 0) timer_->start();
}

void TThumbnailPanel::DrawNext() {
  if (!isVisible()) {
    timer_->stop();
    return;
  }
  // Under the busy box the document is half computed and in use: the timer comes back.
  if (window_.CalculationRunning()) return;
  // The sheets in sight first, then the rest in order.
  int next = -1;
  for (int i = 0; i < list_->count() && next < 0; ++i) {
    if (done_[static_cast<size_t>(i)]) continue;
    if (list_->visualItemRect(list_->item(i)).intersects(list_->viewport()->rect())) next = i;
  }
  // The second pass takes the first undrawn sheet in list order when none is in sight.
  for (int i = 0; i < list_->count() && next < 0; ++i)
    if (!done_[static_cast<size_t>(i)]) next = i;
  if (next < 0) {
    timer_->stop();
    return;
  }
  QElapsedTimer clock;
  clock.start();
  const qreal dpr = devicePixelRatioF();
  const QImage image =
      RenderSheetThumbnail(window_.Document(), next + 1, static_cast<int>(std::lround(kThumbWidth * dpr)));
  list_->item(next)->setIcon(Framed(image, dpr));
  done_[static_cast<size_t>(next)] = true;
  ++drawn_;
  // The time covers rendering and setting the icon; nanoseconds / 1e6 gives milliseconds.
  longestTurnMs_ = std::max(longestTurnMs_, clock.nsecsElapsed() / 1e6);
}

void TThumbnailPanel::FollowSheet() {
  const int row = window_.Document().CurrentSheetNumber - 1;
  // Nothing is selected when the current sheet has no row, as with an empty document.
  if (row < 0 || row >= list_->count()) return;
  if (list_->currentRow() != row) list_->setCurrentRow(row);
  // Scrolling is skipped while hidden; Toggle calls this again on showing.
  if (isVisible()) list_->scrollToItem(list_->item(row));
}

bool TThumbnailPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) Place();
  // The base result is returned, so the resize still reaches the parent.
  return QWidget::eventFilter(watched, event);
}

}  // namespace pel
