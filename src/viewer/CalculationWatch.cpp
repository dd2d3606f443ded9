#include "viewer/CalculationWatch.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "objects/Context.h"
#include "viewer/QtMessages.h"

namespace pel {

// ---- busy box ----------------------------------------------------------------------------

TBusyBox::TBusyBox(QWidget* parent) : QDialog(parent) {
  setWindowTitle(ApplicationTitle());
  setWindowModality(Qt::WindowModal);
  label_ = new QLabel(this);
  auto* bar = new QProgressBar(this);
  bar->setRange(0, 0);  // no share of the work is known: a moving bar
  bar->setTextVisible(false);
  stop_ = new QPushButton(QStringLiteral("Detener"), this);
  stop_->setDefault(true);
  connect(stop_, &QPushButton::clicked, this, [this] { emit StopAsked(); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(stop_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label_);
  layout->addWidget(bar);
  layout->addLayout(buttons);
  ShowWorking();
}

void TBusyBox::ShowWorking() {
  label_->setText(QStringLiteral("Calculando el documento..."));
  stop_->setEnabled(true);
}

void TBusyBox::ShowStopping() {
  label_->setText(QStringLiteral("Deteniendo el cálculo..."));
  stop_->setEnabled(false);
}

// Esc: the box stays until the pass has ended; the pass takes it down.
void TBusyBox::reject() { emit StopAsked(); }

void TBusyBox::closeEvent(QCloseEvent* event) {
  event->ignore();
  emit StopAsked();
}

// ---- watch -------------------------------------------------------------------------------

TCalculationWatch::TCalculationWatch(QWidget& window) : QObject(&window), window_(window) {}

void TCalculationWatch::Attach(ScriptSettings& settings) {
  // Whatever the program asked for already keeps working beside the watch.
  std::function<bool()> stopBefore = std::move(settings.stopRequested);
  settings.stopRequested = [this, stopBefore] { return stop_ || (stopBefore && stopBefore()); };
  std::function<void()> idleBefore = std::move(settings.idle);
  settings.idle = [this, idleBefore] {
    if (idleBefore) idleBefore();
    Idle();
  };
  // Between two calculators too: a pass of many short ones is as long as one long one.
  std::function<void()> progressBefore = std::move(settings.progress);
  settings.progress = [this, progressBefore] {
    if (progressBefore) progressBefore();
    Idle();
  };
}

TCalculationWatch::Pass::Pass(TCalculationWatch& watch) : watch_(watch) { watch_.Begin(); }
TCalculationWatch::Pass::~Pass() { watch_.End(); }

void TCalculationWatch::Begin() {
  if (depth_++ > 0) return;
  stop_ = false;
  clock_.start();
  nextLookMs_ = kBusyAfterMs;
}

void TCalculationWatch::End() {
  if (--depth_ > 0) return;
  if (box_ && box_->isVisible()) box_->hide();
  if (cursorPushed_) {
    QApplication::restoreOverrideCursor();
    cursorPushed_ = false;
  }
  lastStopped_ = stop_;
  stop_ = false;
}

void TCalculationWatch::RequestStop() {
  if (!Running() || stop_) return;
  stop_ = true;
  if (box_) box_->ShowStopping();
}

void TCalculationWatch::Idle() {
  // Called between a run's statements: it must cost next to nothing until there is work.
  if (depth_ == 0 || processing_) return;
  const qint64 now = clock_.elapsed();
  if (now < nextLookMs_) return;
  nextLookMs_ = now + kEventsEveryMs;
  if (!box_ || !box_->isVisible()) ShowBox();
  processing_ = true;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  processing_ = false;
}

void TCalculationWatch::ShowBox() {
  if (!box_) {
    box_ = new TBusyBox(&window_);
    connect(box_, &TBusyBox::StopAsked, this, [this] { RequestStop(); });
  }
  if (stop_) box_->ShowStopping();
  else box_->ShowWorking();
  box_->adjustSize();
  // Over the middle of the window, whatever the window manager would choose.
  box_->move(window_.mapToGlobal(window_.rect().center()) - box_->rect().center());
  box_->show();
  box_->raise();
  box_->activateWindow();
  // The hourglass of the pass stays on the window; the box is there to be clicked. A box
  // the window system hid and that comes back is the same busy state.
  if (cursorPushed_) return;
  QApplication::setOverrideCursor(Qt::BusyCursor);
  cursorPushed_ = true;
  emit BusyShown();
}

}  // namespace pel
