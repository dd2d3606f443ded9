#pragma once
// Keeps the window answering while its document's scripts run. A calculation pass that
// has run for half a second puts up a busy box over the window with a "Detener" button
// (Esc does the same): it ends the script running, no other run of the pass starts, and
// the document is shown with what was computed until then.
//
// Scripts run on the window's thread, so the window lives through a run only by events
// processed from inside it (the script settings' idle hook). That is safe only because
// nothing is processed before the box is up, and the box is window-modal: no click or key
// reaches the window while its document is in use further up the stack. What is not
// input (the window's timers, a changed file) still arrives; those paths ask Running()
// and wait, so no second pass starts inside the first.
#include <QDialog>
#include <QElapsedTimer>
#include <QObject>

class QLabel;
class QPushButton;

namespace pel {

struct ScriptSettings;

// The busy box: window-modal over the window; closing it or Esc asks for the stop.
class TBusyBox : public QDialog {
  Q_OBJECT
 public:
  explicit TBusyBox(QWidget* parent);
  QPushButton* StopButton() const { return stop_; }
  QLabel* Label() const { return label_; }
  // After a stop request: says so and takes no second click.
  void ShowStopping();
  void ShowWorking();

 signals:
  void StopAsked();

 public slots:
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QLabel* label_;
  QPushButton* stop_;
};

class TCalculationWatch : public QObject {
  Q_OBJECT
 public:
  // A pass puts the box up once it has run this long.
  static constexpr int kBusyAfterMs = 500;
  // While the box is up, events are processed this often.
  static constexpr int kEventsEveryMs = 30;

  // `window` carries the box; it owns the watch.
  explicit TCalculationWatch(QWidget& window);

  // The runs under `settings` (the window's context) answer to the watch: they see its
  // stop request and keep the box alive. Outside a pass they run as if it were not there.
  void Attach(ScriptSettings& settings);

  // A calculation pass of the window's document, for the life of the object. Scopes nest;
  // the outermost one is the pass.
  class Pass {
   public:
    explicit Pass(TCalculationWatch& watch);
    ~Pass();
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

   private:
    TCalculationWatch& watch_;
  };

  bool Running() const { return depth_ > 0; }
  // Ends the pass running: the script running at its next check, the others before they
  // start. Nothing outside a pass.
  void RequestStop();
  bool StopRequested() const { return stop_; }
  // Whether the last pass that ended was stopped by the reader.
  bool LastPassStopped() const { return lastStopped_; }
  // The busy box; null until a pass first needed it.
  TBusyBox* BusyBox() const { return box_; }

 signals:
  // The box has come up over the window (its pass has run kBusyAfterMs).
  void BusyShown();

 private:
  void Begin();
  void End();
  void Idle();
  void ShowBox();

  QWidget& window_;
  TBusyBox* box_ = nullptr;  // child of the window
  int depth_ = 0;
  bool stop_ = false;
  bool lastStopped_ = false;
  bool processing_ = false;
  bool cursorPushed_ = false;
  QElapsedTimer clock_;
  qint64 nextLookMs_ = 0;
};

}  // namespace pel
