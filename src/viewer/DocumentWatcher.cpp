/*
 * Turns file-system notices for one file into a single Settled signal once the file stops
 * changing. Every notice goes through Changed, which records the size and time and restarts a
 * single-shot timer. TimerFired compares them again and either waits once more or emits Settled.
 * The folder is watched too, so a file renamed over or recreated is picked up again under its
 * name.
 */
#include "viewer/DocumentWatcher.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

namespace pel {

TDocumentWatcher::TDocumentWatcher(QObject* parent) : QObject(parent) {
  watcher_ = new QFileSystemWatcher(this);
  timer_ = new QTimer(this);
  timer_->setSingleShot(true);
  timer_->setInterval(kSettleMs);
  connect(watcher_, &QFileSystemWatcher::fileChanged, this, [this] { Changed(); });
  // A file replaced by a rename, or deleted and written again, comes back under its name.
  connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
    // Reacts only when the file is back under its name and not yet watched; other changes in the
    // folder are ignored.
    if (!watcher_->files().contains(file_) && QFileInfo::exists(file_)) Changed();
  });
  connect(timer_, &QTimer::timeout, this, [this] { TimerFired(); });
}

void TDocumentWatcher::Watch(const QString& fileName) {
  // Watching the same name again changes nothing, unless that name has lost its file watch, in
  // which case it is set up afresh.
  if (fileName == file_ && (file_.isEmpty() || watcher_->files().contains(file_))) return;
  timer_->stop();
  if (!watcher_->files().isEmpty()) watcher_->removePaths(watcher_->files());
  if (!watcher_->directories().isEmpty()) watcher_->removePaths(watcher_->directories());
  file_ = fileName;
  if (file_.isEmpty()) return;
  watcher_->addPath(QFileInfo(file_).absolutePath());
  FollowName();
}

void TDocumentWatcher::FollowName() {
  if (!watcher_->files().contains(file_) && QFileInfo::exists(file_)) watcher_->addPath(file_);
}

void TDocumentWatcher::Changed() {
  FollowName();
  const QFileInfo info(file_);
  lastSize_ = info.exists() ? info.size() : -1;
  lastModified_ = info.exists() ? info.lastModified() : QDateTime();
  // Restarting the running timer means each further change pushes Settled back by another
  // kSettleMs.
  timer_->start();
}

void TDocumentWatcher::TimerFired() {
  FollowName();
  const QFileInfo info(file_);
  if (!info.exists()) return;  // gone for now; its return is a directory change
  if (info.size() != lastSize_ || info.lastModified() != lastModified_) {
    // Still being written without telling us: wait for it to stay still.
    Changed();
    return;
  }
  emit Settled();
}

bool TDocumentWatcher::LooksWhole(const QString& fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = f.readAll();
  if (bytes.isEmpty()) return false;
  // Only documents that start with "[HEADER]" are checked for their end mark; all others pass.
  if (!bytes.startsWith("[HEADER]")) return true;
  return bytes.contains("[/OBJECTS]");
}

}  // namespace pel
