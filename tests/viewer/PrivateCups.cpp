/*
 * Runs a throwaway CUPS scheduler for tests inside an auto-removed temporary directory and points
 * processes at its Unix socket. The constructor lays out the directory tree. Start writes
 * cupsd.conf and cups-files.conf there, launches cupsd in the foreground and waits for its socket.
 * AddQueue and RemoveQueue then drive lpadmin and cupsdisable through Run, which gives each child
 * the environment from Environment. ScopedCupsServer instead edits this process's own environment
 * and puts CUPS_SERVER, PRINTER and LPDEST back when it is destroyed.
 */
#include "viewer/PrivateCups.h"

#include <cups/cups.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace pel::test {
namespace {

// Absolute paths: Unavailable checks these exact files, and Start and Run launch them by these
// paths, not through PATH.
const char kCupsd[] = "/usr/sbin/cupsd";
const char kLpadmin[] = "/usr/sbin/lpadmin";
const char kCupsdisable[] = "/usr/sbin/cupsdisable";
// Indexed in step with ScopedCupsServer's had_ and saved_ arrays.
const char* const kVariables[] = {"CUPS_SERVER", "PRINTER", "LPDEST"};

// Returns false only when the file cannot be opened; WriteOnly truncates an existing file.
bool WriteText(const QString& path, const QString& text) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.write(text.toUtf8());
  return true;
}

}  // namespace

PrivateCups::PrivateCups() {
  // The whole tree, logs and spool included, is deleted when the object is destroyed.
  dir_.setAutoRemove(true);
  root_ = dir_.path();
  // Mode 755 lets other users' processes traverse the tree; QTemporaryDir creates it owner-only.
  QFile::setPermissions(root_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                   QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
  for (const char* sub : {"spool", "cache", "state", "log", "tmp", "runtime"}) QDir(root_).mkpath(sub);
  QFile::setPermissions(Path("tmp"), QFile::Permissions(0x7777));
  // Owner-only, the mode Qt expects of XDG_RUNTIME_DIR, which Environment points here.
  QFile::setPermissions(Path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

PrivateCups::~PrivateCups() {
  // SIGTERM first; kill only if cupsd has not exited within 5 seconds. The directory is removed
  // after this body, once cupsd has stopped.
  if (cupsd_.state() != QProcess::NotRunning) {
    cupsd_.terminate();
    if (!cupsd_.waitForFinished(5000)) {
      cupsd_.kill();
      cupsd_.waitForFinished(5000);
    }
  }
}

// Binaries are checked first, then the effective user id; an empty result means a scheduler can be
// started.
QString PrivateCups::Unavailable() {
  if (!QFileInfo::exists(kCupsd) || !QFileInfo::exists(kLpadmin) || !QFileInfo::exists(kCupsdisable))
    return QStringLiteral("CUPS (cups-daemon) is not installed");
  if (geteuid() != 0) return QStringLiteral("a private CUPS scheduler needs root to run its backends");
  return {};
}

QString PrivateCups::Start() {
  // Listen on a path makes cupsd serve only a Unix socket inside the root. The Location blocks
  // allow every request, /admin included, so lpadmin needs no authentication.
  const QString conf = QStringLiteral(
      "Listen %1\nLogLevel warn\nDirtyCleanInterval 0\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
      "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
      "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
      "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                           .arg(Socket());
  const QString files = QStringLiteral(
      "ServerRoot %1\nRequestRoot %1/spool\nCacheDir %1/cache\nStateDir %1/state\nTempDir %1/tmp\n"
      "AccessLog %1/log/access_log\nErrorLog %1/log/error_log\nPageLog %1/log/page_log\nFileDevice Yes\n")
                            .arg(root_);
  if (!WriteText(Path("cupsd.conf"), conf) || !WriteText(Path("cups-files.conf"), files))
    return QStringLiteral("cannot write the configuration");
  cupsd_.setWorkingDirectory(root_);
  cupsd_.setProcessChannelMode(QProcess::MergedChannels);
  // -f keeps cupsd in the foreground so this QProcess owns it and the destructor can stop it.
  cupsd_.start(QString::fromLatin1(kCupsd), {QStringLiteral("-f"), QStringLiteral("-c"), Path("cupsd.conf"),
                                             QStringLiteral("-s"), Path("cups-files.conf")});
  if (!cupsd_.waitForStarted(10000)) return QStringLiteral("cupsd did not start");
  // Up to 100 polls of 100 ms, about 10 seconds; qWait keeps events flowing. On failure the merged
  // output explains why.
  for (int i = 0; i < 100 && !QFileInfo::exists(Socket()); ++i) QTest::qWait(100);
  if (!QFileInfo::exists(Socket())) return QStringLiteral("cupsd opened no socket: ") + cupsd_.readAll();
  return {};
}

bool PrivateCups::AddQueue(const QString& name, bool makeDefault) {
  if (!Run(kLpadmin, {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                      QStringLiteral("file:///dev/null")}))
    return false;
  if (makeDefault && !Run(kLpadmin, {QStringLiteral("-d"), name})) return false;
  // Disabled last, after any -d, so the queue accepts jobs but never processes them.
  return Run(kCupsdisable, {name});
}

bool PrivateCups::RemoveQueue(const QString& name) { return Run(kLpadmin, {QStringLiteral("-x"), name}); }

// The child reaches only this scheduler: no display, and no default printer named outside the
// test.
QProcessEnvironment PrivateCups::Environment() const {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("CUPS_SERVER"), Socket());
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Path("runtime"));
  env.remove(QStringLiteral("DISPLAY"));
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  env.remove(QStringLiteral("QT_QPA_PLATFORM"));
  env.remove(QStringLiteral("PRINTER"));
  env.remove(QStringLiteral("LPDEST"));
  return env;
}

bool PrivateCups::Run(const char* program, const QStringList& args) {
  QProcess p;
  p.setProcessEnvironment(Environment());
  p.start(QString::fromLatin1(program), args);
  // Success needs all three: finished within 20 seconds, no crash, exit code 0. A program that
  // never started also gives false.
  return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

ScopedCupsServer::ScopedCupsServer(const QString& socket) {
  // Whether each variable was set is kept apart from its value, so the destructor can tell an
  // unset variable from an empty one.
  for (int i = 0; i < 3; ++i) {
    had_[i] = qEnvironmentVariableIsSet(kVariables[i]);
    saved_[i] = qgetenv(kVariables[i]);
    qunsetenv(kVariables[i]);
  }
  qputenv("CUPS_SERVER", QFile::encodeName(socket));
  // The CUPS library remembers the server it first talked to; forgetting it makes the next
  // request read CUPS_SERVER again.
  cupsSetServer(nullptr);
}

ScopedCupsServer::~ScopedCupsServer() {
  for (int i = 0; i < 3; ++i) {
    if (had_[i]) qputenv(kVariables[i], saved_[i]);
    else qunsetenv(kVariables[i]);
  }
  // Forgets the cached server again so later requests read the restored environment.
  cupsSetServer(nullptr);
}

}  // namespace pel::test
