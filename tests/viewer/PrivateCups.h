#pragma once
// Print systems that tests set up for themselves, so that no test depends on the printers,
// queues or default of the machine it runs on.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace pel::test {

// A private CUPS scheduler on its own socket, started and stopped by the test. Needs the
// cups-daemon package and root (the scheduler runs its backends as another user).
class PrivateCups {
 public:
  PrivateCups();
  ~PrivateCups();
  PrivateCups(const PrivateCups&) = delete;
  PrivateCups& operator=(const PrivateCups&) = delete;

  // Why this machine cannot run one (empty when it can).
  static QString Unavailable();

  QString Path(const QString& name) const { return root_ + QLatin1Char('/') + name; }
  QString Socket() const { return Path(QStringLiteral("cups.sock")); }

  // Starts the scheduler with no queue; the failure reason, empty on success.
  QString Start();
  // Adds a queue that accepts jobs but never prints them (each job stays in the spool for
  // the test to read), made the default when asked. False when lpadmin fails.
  bool AddQueue(const QString& name, bool makeDefault);
  bool RemoveQueue(const QString& name);

  // The environment for a program that must print through this scheduler.
  QProcessEnvironment Environment() const;

 private:
  bool Run(const char* program, const QStringList& args);

  QTemporaryDir dir_;
  QString root_;
  QProcess cupsd_;
};

// Points this process's own printing (Qt and the CUPS library beneath it) at the given
// scheduler socket for the lifetime of the object; the variables that name a default
// printer are cleared. With a socket where no scheduler listens the process sees a
// machine without printers.
class ScopedCupsServer {
 public:
  explicit ScopedCupsServer(const QString& socket);
  ~ScopedCupsServer();
  ScopedCupsServer(const ScopedCupsServer&) = delete;
  ScopedCupsServer& operator=(const ScopedCupsServer&) = delete;

 private:
  QByteArray saved_[3];
  bool had_[3] = {};
};

}  // namespace pel::test
