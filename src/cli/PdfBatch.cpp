/*
 * Converts a list of documents to PDF by running this same program once per document as a child
 * process, with at most `jobs` of them at a time, all driven by one local Qt event loop. Each
 * input becomes an Item. An input whose output path is already taken is failed at once and never
 * started. startMore launches workers until every slot is busy. Each worker's handler records the
 * worker's failure, advances the bar and calls startMore again, and it quits the loop once nothing
 * runs and nothing is left. The failures are counted and listed after the loop.
 */
#include "cli/PdfBatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTimer>
#include <sys/resource.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace vxg {
namespace {

// One input and its output path; `failure` is set either before launch (the output is taken) or by
// the worker's handlers.
struct Item {
  QString in, out;
  QString failure;  // empty when converted
};

// "[#######.......] 3/7" redrawn in place.
class ProgressBar {
 public:
  explicit ProgressBar(int total) : total_(total), shown_(::isatty(STDERR_FILENO) == 1) { Draw(0); }
  void Draw(int done) {
    if (!shown_) return;
    constexpr int kWidth = 30;
    // Example: total 7, done 3 gives 3*30/7 = 12 '#' and 18 '.'; with total 0 the bar is drawn
    // full instead of dividing by zero.
    const int filled = total_ > 0 ? done * kWidth / total_ : kWidth;
    std::fprintf(stderr, "\rvxg pdf: [%s%s] %d/%d", std::string(static_cast<size_t>(filled), '#').c_str(),
                 std::string(static_cast<size_t>(kWidth - filled), '.').c_str(), done, total_);
    std::fflush(stderr);
  }
  void Finish() {
    if (shown_) std::fputc('\n', stderr);
  }

 private:
  int total_;
  bool shown_;
};

// What a worker said on its standard error, on one line.
QString Reason(QProcess& p) {
  // simplified() folds newlines and runs of blanks so that a multi-line message fits the one-line
  // summary.
  QString text = QString::fromUtf8(p.readAllStandardError()).simplified();
  if (p.exitStatus() != QProcess::NormalExit) {
    text = QStringLiteral("the worker stopped abnormally") + (text.isEmpty() ? QString() : QStringLiteral(": ") + text);
  } else if (text.isEmpty()) {
    // A normal exit with a nonzero code and nothing on stderr falls back to the code, e.g. "failed
    // with status 3".
    text = QStringLiteral("failed with status %1").arg(p.exitCode());
  }
  return text;
}

}  // namespace

int RunPdfBatch(const PdfBatch& batch) {
  if (!QDir().mkpath(batch.outDir) || !QFileInfo(batch.outDir).isDir()) {
    std::fprintf(stderr, "vxg pdf: cannot create the folder %s\n", batch.outDir.toUtf8().constData());
    return 1;
  }

  std::vector<Item> items;
  QHash<QString, QString> firstFor;  // output path -> the input that writes it
  for (const QString& in : batch.inputs) {
    Item item;
    item.in = in;
    item.out = QDir(batch.outDir).filePath(QFileInfo(in).completeBaseName() + QStringLiteral(".pdf"));
    // The key is absolute, and completeBaseName keeps everything before the last dot, so
    // "a/plan.v1.vxg" and "b/plan.v1.vxg" both map to outDir/plan.v1.pdf and collide.
    const QString key = QFileInfo(item.out).absoluteFilePath();
    // Two inputs of one name in different folders: the second would overwrite the first.
    if (firstFor.contains(key)) {
      // Only the later input fails; the first keeps the output, and both stay in the list for the
      // summary.
      item.failure = QStringLiteral("its output %1 is already the output of %2").arg(item.out, firstFor[key]);
    } else {
      firstFor.insert(key, in);
    }
    items.push_back(std::move(item));
  }

  const QString program = QCoreApplication::applicationFilePath();
  // Qt's own notes about the environment (its runtime folder, fonts) would otherwise crowd
  // out the reason a document failed; the workers' own messages are not Qt's.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.warning=false"));
  ProgressBar bar(static_cast<int>(items.size()));
  QEventLoop loop;
  // `next` is the next item to dispatch, `running` the live workers, `done` the settled items,
  // counting those failed before launch.
  size_t next = 0;
  int running = 0, done = 0;
  // Held in a std::function so the handlers can call it again; it captures locals by reference,
  // which outlive the loop.
  std::function<void()> startMore = [&] {
    while (running < batch.jobs && next < items.size()) {
      Item& item = items[next++];
      // A failed item counts as done without taking a worker slot.
      if (!item.failure.isEmpty()) {
        bar.Draw(++done);
        continue;
      }
      // Parented to the loop; each process is released with deleteLater once its handler has run.
      auto* p = new QProcess(&loop);
      p->setProcessChannelMode(QProcess::SeparateChannels);
      p->setStandardOutputFile(QProcess::nullDevice());
      p->setStandardInputFile(QProcess::nullDevice());
      p->setProcessEnvironment(environment);
      // A hostile document that escapes every budget still cannot take the machine's
      // memory: the cap is set in the worker between fork and exec.
      if (const rlim_t cap = batch.addressSpaceBytes; cap != 0) {
        // The modifier runs in the child between fork and exec, so only the worker is capped; soft
        // and hard limits are both the cap, so the worker cannot raise it.
        p->setChildProcessModifier([cap] {
          const rlimit limit{cap, cap};
          ::setrlimit(RLIMIT_AS, &limit);
        });
      }
      auto* killer = new QTimer(p);
      killer->setSingleShot(true);
      // Tells the finished handler that a timeout caused the kill; otherwise the kill would read
      // as an ordinary abnormal stop.
      auto killed = std::make_shared<bool>(false);
      QObject::connect(killer, &QTimer::timeout, p, [p, killed] {
        *killed = true;
        p->kill();
      });
      // `next` has already moved past this item, so its index is next - 1.
      QObject::connect(p, &QProcess::finished, &loop, [&, p, killed, index = next - 1](int code, QProcess::ExitStatus status) {
        if (*killed) {
          items[index].failure = QStringLiteral("stopped after %1 s, the longest a worker may take").arg(batch.killAfterSeconds);
        } else if (status != QProcess::NormalExit || code != 0) {
          items[index].failure = Reason(*p);
        }
        p->deleteLater();
        --running;
        bar.Draw(++done);
        // The freed slot is refilled before testing whether the batch is over.
        startMore();
        if (running == 0 && next >= items.size()) loop.quit();
      });
      QObject::connect(p, &QProcess::errorOccurred, &loop, [&, p, index = next - 1](QProcess::ProcessError e) {
        // With FailedToStart Qt emits no finished, so this handler does the bookkeeping; after
        // other errors finished still follows and handles them.
        if (e != QProcess::FailedToStart) return;
        items[index].failure = QStringLiteral("the worker could not start: ") + p->errorString();
        p->deleteLater();
        --running;
        bar.Draw(++done);
        startMore();
        if (running == 0 && next >= items.size()) loop.quit();
      });
      // Counted before start so that the failure handler's decrement always has a matching
      // increment.
      ++running;
      p->start(program, QStringList{QStringLiteral("pdf"), item.in, item.out} + batch.workerOptions);
      // A limit of 0 or less leaves the timer unstarted, so the worker is never killed.
      if (batch.killAfterSeconds > 0) killer->start(batch.killAfterSeconds * 1000);
    }
  };
  startMore();
  // When nothing was started (no inputs, or every one failed up front), no handler would quit the
  // loop, so it is not entered.
  if (running > 0) loop.exec();
  bar.Finish();

  int failed = 0;
  for (const Item& item : items) failed += item.failure.isEmpty() ? 0 : 1;
  if (failed == 0) return 0;
  std::fprintf(stderr, "vxg pdf: %d of %d file(s) failed:\n", failed, static_cast<int>(items.size()));
  for (const Item& item : items)
    if (!item.failure.isEmpty())
      std::fprintf(stderr, "  %s: %s\n", item.in.toUtf8().constData(), item.failure.toUtf8().constData());
  return 1;
}

}  // namespace vxg
