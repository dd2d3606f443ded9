#pragma once
// Watches the file of the document shown and says when it has changed on disk and then
// stayed still for a moment, so that a program writing it is done. Editors and report
// writers often replace a file (write a copy, rename it over): the watch follows the name,
// not the old file.
#include <QDateTime>
#include <QObject>
#include <QString>

class QFileSystemWatcher;
class QTimer;

namespace pel {

class TDocumentWatcher : public QObject {
  Q_OBJECT
 public:
  // How long a changed file must stay unchanged before Settled (ms).
  static constexpr int kSettleMs = 300;

  explicit TDocumentWatcher(QObject* parent = nullptr);
  // Watches `fileName` (absolute) from now on, instead of the file watched before; an empty
  // name stops watching.
  void Watch(const QString& fileName);
  const QString& FileName() const { return file_; }

  // False for a file that is visibly cut short: a plain document whose sheets never end.
  // Compressed and signed documents carry their own checks and are left to the loader.
  static bool LooksWhole(const QString& fileName);

 signals:
  // The watched file changed and has been still for kSettleMs.
  void Settled();

 private:
  void Changed();
  void TimerFired();
  void FollowName();

  QFileSystemWatcher* watcher_ = nullptr;
  QTimer* timer_ = nullptr;
  QString file_;
  qint64 lastSize_ = -1;
  QDateTime lastModified_;
};

}  // namespace pel
