/*
 * Each text the screen shows is read once per document, folded and kept as a run with its sheet
 * and box in cm. Every query is then matched as a substring against those folded runs, giving the
 * hits in run order. Show turns the sheet and pans the hit into view before asking the window to
 * redraw. PaintHits marks the hits on the fresh page image each time the window emits Redrawn.
 * Keys reach the bar from the window through KeyPress and from its own field through eventFilter,
 * and DocumentReplaced drops the runs so the next search reads them again.
 */
#include "viewer/FindBar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QToolButton>

#include "document/DocumentText.h"
#include "document/GPagina.h"
#include "drawing/Glaser.h"
#include "support/Encoding.h"
#include "viewer/PelmoraMain.h"

namespace pel {

// NFKD splits an accented letter into its base and a non-spacing mark, and the mark is skipped. A
// space is added only before a following character and only once output exists, so blanks at
// either end vanish and inner runs become one space. For example, "  Canción\n\n Nueva " gives
// "cancion nueva" after case folding.
QString FoldForFind(const QString& text) {
  const QString decomposed = text.normalized(QString::NormalizationForm_KD);
  QString out;
  out.reserve(decomposed.size());
  bool blank = false;
  for (QChar c : decomposed) {
    if (c.category() == QChar::Mark_NonSpacing) continue;
    if (c.isSpace()) {
      blank = true;
      continue;
    }
    if (blank && !out.isEmpty()) out += QLatin1Char(' ');
    blank = false;
    out += c;
  }
  return out.toCaseFolded();
}

QColor TFindBar::HitColor() { return QColor(255, 225, 0, 110); }
QColor TFindBar::CurrentHitColor() { return QColor(255, 120, 0, 150); }

// The parent is the page panel's parent, so the bar floats over the page. The field is filtered
// for Enter, F3 and Escape, and the parent is filtered for resizes.
TFindBar::TFindBar(TFPelmora& window) : QFrame(window.Imagen()->parentWidget()), window_(window) {
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setAutoFillBackground(true);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(6, 3, 3, 3);
  row->setSpacing(4);
  row->addWidget(new QLabel(QStringLiteral("Buscar:"), this));
  field_ = new QLineEdit(this);
  field_->setMinimumWidth(180);
  field_->setClearButtonEnabled(true);
  field_->setToolTip(QStringLiteral("Texto a buscar en todas las hojas (Intro: siguiente)"));
  field_->installEventFilter(this);
  row->addWidget(field_, 1);
  auto button = [this, row](const QString& text, const QString& tip) {
    auto* b = new QToolButton(this);
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    row->addWidget(b);
    return b;
  };
  connect(button(QStringLiteral("▲"), QStringLiteral("Anterior (Mayús+F3)")), &QToolButton::clicked, this,
          [this] { Previous(); });
  connect(button(QStringLiteral("▼"), QStringLiteral("Siguiente (F3)")), &QToolButton::clicked, this,
          [this] { Next(); });
  status_ = new QLabel(this);
  status_->setMinimumWidth(90);
  row->addWidget(status_);
  connect(button(QStringLiteral("✕"), QStringLiteral("Cerrar (Esc)")), &QToolButton::clicked, this,
          [this] { Close(); });
  connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) { Search(text); });
  // A redraw repaints the page image from scratch, so the marks must be painted again after each
  // one.
  connect(&window_, &TFPelmora::Redrawn, this, [this] { PaintHits(); });
  // The old runs belong to the previous document. The query still in the field is searched again
  // only while the bar is open.
  connect(&window_, &TFPelmora::DocumentReplaced, this, [this] {
    Forget();
    if (isVisible() && !field_->text().isEmpty()) Search(field_->text());
  });
  parentWidget()->installEventFilter(this);
  hide();
}

void TFindBar::Place() {
  const QRect area = parentWidget()->contentsRect();
  // The width is at least 460 or the size hint, capped at the area less 20. In a 400 px wide area
  // the bar is 380 px wide, so the narrow window wins.
  const int w = std::min(std::max(sizeHint().width(), 460), area.width() - 20);
  resize(w, sizeHint().height());
  // Centred below the page buttons' line, clear of them on narrow windows.
  move(area.left() + (area.width() - w) / 2, area.top() + 3);
  raise();
}

void TFindBar::Open() {
  Place();
  show();
  field_->setFocus(Qt::ShortcutFocusReason);
  field_->selectAll();
  // Close clears the hits but keeps the field's text, so reopening repeats that query.
  if (!field_->text().isEmpty() && hits_.empty()) Search(field_->text());
}

// The runs are kept, so opening the bar again on the same document does not reread its texts.
void TFindBar::Close() {
  hide();
  hits_.clear();
  current_ = -1;
  query_.clear();
  window_.setFocus();
  window_.Redraw();
}

void TFindBar::Forget() {
  runs_.clear();
  runsRead_ = false;
  hits_.clear();
  current_ = -1;
  query_.clear();
}

void TFindBar::Search(const QString& text) {
  const QString folded = FoldForFind(text);
  if (!runsRead_) {
    // The texts are read as computed; a long pass gets the window's busy box here too.
    window_.UpdateCalculations();
    // What the reader looks for is what the screen shows, objects not printed included.
    for (const TextRun& r : DocumentTexts(window_.Document(), 0, TextsOf::Screen)) {
      const std::string utf8 = Cp1252ToUtf8(r.text);
      runs_.push_back({r.sheet, QRectF(QPointF(r.left, r.top), QPointF(r.right, r.bottom)).normalized(),
                       FoldForFind(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())))});
    }
    runsRead_ = true;
  }
  query_ = folded;
  hits_.clear();
  current_ = -1;
  // An empty query finds nothing. A run gives at most one hit however often it contains the query,
  // and a match cannot span two runs.
  if (!folded.isEmpty())
    for (const Run& r : runs_)
      if (r.folded.contains(folded)) hits_.push_back({r.sheet, r.box});
  // The first hit on or after the sheet shown, as a reader expects a search to start here.
  int first = -1;
  // This takes the first hit in run order whose sheet is the shown one or later, and wraps to hit
  // 0 when there is none. With hits on sheets 1, 3, 3 and sheet 4 shown, index 0 is chosen.
  for (size_t i = 0; i < hits_.size() && first < 0; ++i)
    if (hits_[i].sheet >= window_.Document().CurrentSheetNumber) first = static_cast<int>(i);
  if (first < 0 && !hits_.empty()) first = 0;
  if (first >= 0) Show(first);
  else window_.Redraw();
  UpdateStatus();
}

void TFindBar::Next() {
  if (hits_.empty()) return;
  // With 3 hits, current 2 wraps to 0, and current -1 (none shown yet) starts at 0.
  Show(current_ < 0 ? 0 : (current_ + 1) % static_cast<int>(hits_.size()));
}

void TFindBar::Previous() {
  if (hits_.empty()) return;
  const int n = static_cast<int>(hits_.size());
  // Adding n keeps the operand of % non-negative: with current 0 and n 3 the result is 2.
  Show(current_ < 0 ? n - 1 : (current_ + n - 1) % n);
}

// The index must be within hits_, and every caller checks for an empty list first.
void TFindBar::Show(int index) {
  current_ = index;
  const Hit& hit = hits_[static_cast<size_t>(index)];
  TGLaser& s = window_.Surface();
  if (hit.sheet != window_.Document().CurrentSheetNumber) {
    window_.Document().SetCurrentSheet(hit.sheet);
    window_.UpdateCaption();
  }
  // Bring the hit into view when it is not: its centre to the view's centre.
  const QSize view = window_.Imagen()->Image().size();
  const QRect pixels(QPoint(s.PixelX(hit.box.left()), s.PixelY(hit.box.top())),
                     QPoint(s.PixelX(hit.box.right()), s.PixelY(hit.box.bottom())));
  // The hit counts as in view only when its whole pixel box lies inside the image. Otherwise the
  // pan moves the paper point under the image centre onto the hit's centre.
  if (!QRect(QPoint(0, 0), view).contains(pixels.normalized())) {
    const QPointF centre = hit.box.center();
    s.Pan(centre.x() - s.PaperX(view.width() / 2.0), centre.y() - s.PaperY(view.height() / 2.0));
  }
  window_.Redraw();
  UpdateStatus();
}

void TFindBar::UpdateStatus() {
  if (query_.isEmpty()) status_->clear();
  else if (hits_.empty()) status_->setText(QStringLiteral("No encontrado"));
  else status_->setText(QStringLiteral("%1 de %2").arg(current_ + 1).arg(hits_.size()));
}

// The marks go straight onto the window's image, and only hits on the sheet shown are drawn. Each
// box grows 2 px on every side, and the current hit gets the stronger colour plus an outline.
void TFindBar::PaintHits() {
  if (hits_.empty() || !isVisible()) return;
  QImage& image = window_.Imagen()->Image();
  const TGLaser& s = window_.Surface();
  const int sheet = window_.Document().CurrentSheetNumber;
  QPainter p(&image);
  for (size_t i = 0; i < hits_.size(); ++i) {
    const Hit& hit = hits_[i];
    if (hit.sheet != sheet) continue;
    const QRect r = QRect(QPoint(s.PixelX(hit.box.left()), s.PixelY(hit.box.top())),
                          QPoint(s.PixelX(hit.box.right()), s.PixelY(hit.box.bottom())))
                        .normalized()
                        .adjusted(-2, -2, 2, 2);
    const bool current = static_cast<int>(i) == current_;
    p.fillRect(r, current ? CurrentHitColor() : HitColor());
    if (current) {
      p.setPen(QPen(QColor(200, 80, 0), 2));
      p.drawRect(r);
    }
  }
  p.end();
  window_.Imagen()->update();
}

bool TFindBar::KeyPress(QKeyEvent* event) {
  // The keypad flag is masked off so that the exact modifier comparisons below still match.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  const int key = event->key();
  if (key == Qt::Key_F && mods == Qt::ControlModifier) Open();
  else if (key == Qt::Key_F3 && mods == Qt::NoModifier) hits_.empty() ? Open() : Next();
  else if (key == Qt::Key_F3 && mods == Qt::ShiftModifier) hits_.empty() ? Open() : Previous();
  else if (key == Qt::Key_Escape && isVisible()) Close();
  else return false;
  return true;
}

bool TFindBar::eventFilter(QObject* watched, QEvent* event) {
  // A resize of the parent re-places the bar, and the event is not consumed.
  if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) Place();
  if (watched == field_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Return, Enter and F3 typed into the field step through the hits, with Shift going backwards.
    // They are consumed so the field itself never sees them.
    const bool shift = key->modifiers() & Qt::ShiftModifier;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      shift ? Previous() : Next();
      return true;
    }
    if (key->key() == Qt::Key_F3) {
      shift ? Previous() : Next();
      return true;
    }
    if (key->key() == Qt::Key_Escape) {
      Close();
      return true;
    }
  }
  return QFrame::eventFilter(watched, event);
}

}  // namespace pel
