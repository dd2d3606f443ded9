#include "viewer/FileTypes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtGlobal>

#include "viewer/PelmoraMain.h"

// Resources of a static library must be brought in by name, from the global namespace.
static void InitFileTypeResources() { Q_INIT_RESOURCE(FileTypes); }

namespace pel {

namespace {

constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};
// The tools index a few files; a minute means they hang, and the viewer must not.
constexpr int kToolTimeoutMs = 60000;

QByteArray Resource(const QString& name) {
  QFile f(QStringLiteral(":/filetypes/") + name);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

bool HasControlCharacters(const QString& s) {
  for (QChar c : s)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
  return false;
}

// A path as a plain string value of a desktop entry (TryExec).
QString StringValue(const QString& s) {
  QString out = s;
  out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
  return out;
}

QByteArray Fill(QByteArray text, const char* pathKey, const QString& path, const char* execKey) {
  text.replace(pathKey, StringValue(path).toUtf8());
  text.replace(execKey, QuoteExecArgument(path).toUtf8());
  return text;
}

// A variable of the XDG base directory rules: its value when absolute, else the default.
QString XdgHome(const char* variable, const char* underHome) {
  const QString value = qEnvironmentVariable(variable);
  if (!value.isEmpty() && QDir::isAbsolutePath(value)) return QDir::cleanPath(value);
  const QString home = qEnvironmentVariable("HOME");
  // Without a home there is no user folder to write to; guessing one could land anywhere.
  if (home.isEmpty() || !QDir::isAbsolutePath(home)) return {};
  return QDir::cleanPath(home + QLatin1Char('/') + QLatin1String(underHome));
}

QStringList XdgDirs(const char* variable, const QStringList& fallback) {
  QStringList out;
  for (const QString& d : qEnvironmentVariable(variable).split(QLatin1Char(':'), Qt::SkipEmptyParts))
    if (QDir::isAbsolutePath(d)) out << QDir::cleanPath(d);
  return out.isEmpty() ? fallback : out;
}

// Writes `bytes` unless the file already holds exactly them. False when nothing was written.
bool WriteIfChanged(const QString& path, const QByteArray& bytes) {
  QFile existing(path);
  if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes) return false;
  existing.close();
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly)) return false;
  if (out.write(bytes) != bytes.size()) {
    out.cancelWriting();
    return false;
  }
  return out.commit();
}

// The keys and values of one group of an ini-like file (desktop entries, mimeapps.list).
QList<QPair<QString, QString>> GroupEntries(const QByteArray& text, const QString& group) {
  QList<QPair<QString, QString>> out;
  bool inGroup = false;
  for (const QByteArray& raw : text.split('\n')) {
    const QString line = QString::fromUtf8(raw).trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      inGroup = line == QLatin1Char('[') + group + QLatin1Char(']');
      continue;
    }
    if (!inGroup || line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0) continue;
    out.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
  }
  return out;
}

QByteArray ReadAllOf(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool SamePath(const QString& a, const QString& b) {
  if (a.isEmpty() || b.isEmpty()) return false;
  const QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
  return ca.isEmpty() || cb.isEmpty() ? QDir::cleanPath(a) == QDir::cleanPath(b) : ca == cb;
}

// Whether a system data folder holds our desktop entry naming this executable (directly,
// or by a bare name that the search path resolves to it) and our MIME package.
bool SystemEntriesNameUs(const FileTypeSettings& s) {
  const QString id = QLatin1String(kDesktopId);
  for (const QString& dir : s.dataDirs) {
    const QString entry = dir + QLatin1String("/applications/") + id + QLatin1String(".desktop");
    if (!QFileInfo::exists(dir + QLatin1String("/mime/packages/") + id + QLatin1String(".xml"))) continue;
    for (const auto& [key, value] : GroupEntries(ReadAllOf(entry), QStringLiteral("Desktop Entry"))) {
      if (key != QLatin1String("Exec")) continue;
      QString program = ExecProgram(value);
      if (!program.isEmpty() && !QDir::isAbsolutePath(program))
        program = QStandardPaths::findExecutable(program);
      if (SamePath(program, s.executable)) return true;
    }
  }
  return false;
}

// The default lists in the order the desktop consults them.
QStringList DefaultLists(const FileTypeSettings& s) {
  QStringList folders;
  folders << s.configHome << s.configDirs;
  if (!s.dataHome.isEmpty()) folders << s.dataHome + QLatin1String("/applications");
  for (const QString& d : s.dataDirs) folders << d + QLatin1String("/applications");
  QStringList out;
  for (const QString& folder : folders) {
    if (folder.isEmpty()) continue;
    for (const QString& desktop : s.currentDesktops) out << folder + QLatin1Char('/') + desktop + QLatin1String("-mimeapps.list");
    out << folder + QLatin1String("/mimeapps.list");
  }
  return out;
}

// Whether the user (or the system) already chose a handler for the type, or took this
// viewer off its list: either way the choice is theirs.
bool DefaultAlreadyChosen(const FileTypeSettings& s, const QString& type) {
  const QString ours = QLatin1String(kDesktopId) + QLatin1String(".desktop");
  for (const QString& list : DefaultLists(s)) {
    const QByteArray text = ReadAllOf(list);
    if (text.isEmpty()) continue;
    for (const auto& [key, value] : GroupEntries(text, QStringLiteral("Default Applications")))
      if (key == type && !value.isEmpty()) return true;
    for (const auto& [key, value] : GroupEntries(text, QStringLiteral("Removed Associations")))
      if (key == type && value.split(QLatin1Char(';')).contains(ours)) return true;
  }
  return false;
}

// The user's mimeapps.list with "type=ours" in its default group for every given type; the
// rest of the file is kept as it is. A key of the group without a value is filled in.
QByteArray WithDefaults(const QByteArray& text, const QStringList& types) {
  const QByteArray ours = QByteArray(kDesktopId) + ".desktop";
  QList<QByteArray> lines = text.split('\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  int section = -1;
  for (int i = 0; i < lines.size(); ++i)
    if (lines[i].trimmed() == "[Default Applications]") section = i;
  if (section < 0) {
    if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines << QByteArray();
    lines << "[Default Applications]";
    section = static_cast<int>(lines.size()) - 1;
  }
  int end = section + 1;
  while (end < lines.size() && !lines[end].trimmed().startsWith('[')) ++end;
  // New keys go after the group's last entry, not after the blank lines that separate it.
  int insertAt = end;
  while (insertAt > section + 1 && lines[insertAt - 1].trimmed().isEmpty()) --insertAt;
  for (const QString& type : types) {
    const QByteArray key = type.toUtf8();
    bool filled = false;
    for (int i = section + 1; i < end; ++i) {
      const QByteArray l = lines[i].trimmed();
      if (l.startsWith(key) && l.mid(key.size()).trimmed() == "=") {
        lines[i] = key + '=' + ours;
        filled = true;
      }
    }
    if (filled) continue;
    lines.insert(insertAt++, key + '=' + ours);
    ++end;
  }
  return lines.join('\n') + '\n';
}

void RunTool(const QString& name, const QString& argument, const FileTypeSettings& s, FileTypeReport& report) {
  const QString program = QStandardPaths::findExecutable(name);
  if (program.isEmpty()) return;
  QProcess process;
  process.setProgram(program);
  process.setArguments({argument});
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  report.toolsRun << name + QLatin1Char(' ') + argument;
  if (!s.waitForTools) {
    process.startDetached();
    return;
  }
  process.start();
  if (!process.waitForFinished(kToolTimeoutMs)) process.kill();
}

}  // namespace

FileTypeSettings FileTypeSettings::FromEnvironment() {
  FileTypeSettings s;
  s.executable = QCoreApplication::applicationFilePath();
  const QString vxg = QFileInfo(s.executable).absolutePath() + QLatin1String("/vxg");
  if (QFileInfo(vxg).isExecutable()) s.thumbnailer = vxg;
  s.dataHome = XdgHome("XDG_DATA_HOME", ".local/share");
  s.configHome = XdgHome("XDG_CONFIG_HOME", ".config");
  s.dataDirs = XdgDirs("XDG_DATA_DIRS", {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")});
  s.configDirs = XdgDirs("XDG_CONFIG_DIRS", {QStringLiteral("/etc/xdg")});
  for (const QString& d : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
    s.currentDesktops << d.toLower();
  return s;
}

QString QuoteExecArgument(const QString& argument) {
  if (HasControlCharacters(argument)) return {};
  QString quoted;
  for (QChar c : argument) {
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
      quoted += QLatin1Char('\\');
    quoted += c;
    // A percent sign would start a field code.
    if (c == QLatin1Char('%')) quoted += c;
  }
  return StringValue(QLatin1Char('"') + quoted + QLatin1Char('"'));
}

QString ExecProgram(const QString& execValue) {
  // Escapes of string values first.
  QString v;
  for (int i = 0; i < execValue.size(); ++i) {
    const QChar c = execValue[i];
    if (c != QLatin1Char('\\') || i + 1 == execValue.size()) {
      v += c;
      continue;
    }
    const QChar n = execValue[++i];
    if (n == QLatin1Char('s')) v += QLatin1Char(' ');
    else if (n == QLatin1Char('n')) v += QLatin1Char('\n');
    else if (n == QLatin1Char('t')) v += QLatin1Char('\t');
    else if (n == QLatin1Char('r')) v += QLatin1Char('\r');
    else if (n == QLatin1Char('\\')) v += QLatin1Char('\\');
    else v += QLatin1Char('\\') + QString(n);
  }
  int i = 0;
  while (i < v.size() && v[i] == QLatin1Char(' ')) ++i;
  QString program;
  if (i < v.size() && v[i] == QLatin1Char('"')) {
    for (++i; i < v.size(); ++i) {
      if (v[i] == QLatin1Char('"')) break;
      if (v[i] == QLatin1Char('\\') && i + 1 < v.size()) ++i;
      program += v[i];
    }
    if (i >= v.size()) return {};  // no closing quote
  } else {
    while (i < v.size() && v[i] != QLatin1Char(' ')) program += v[i++];
  }
  program.replace(QLatin1String("%%"), QLatin1String("%"));
  return program;
}

QByteArray DesktopEntryText(const QString& executable) {
  InitFileTypeResources();
  return Fill(Resource(QStringLiteral("com.tarvex.Pelmora.desktop.in")), "@PELMORA_PATH@", executable,
              "@PELMORA_EXEC@");
}

QByteArray ThumbnailerText(const QString& vxg) {
  InitFileTypeResources();
  return Fill(Resource(QStringLiteral("com.tarvex.Pelmora.thumbnailer.in")), "@VXG_PATH@", vxg, "@VXG_EXEC@");
}

QByteArray MimePackageText() {
  InitFileTypeResources();
  return Resource(QStringLiteral("com.tarvex.Pelmora.xml"));
}

FileTypeReport RegisterDocumentTypes(const FileTypeSettings& s) {
  FileTypeReport report;
  InitFileTypeResources();
  // A path the entries cannot carry safely is not written at all.
  if (s.executable.isEmpty() || !QDir::isAbsolutePath(s.executable) || QuoteExecArgument(s.executable).isEmpty())
    return report;
  if (s.dataHome.isEmpty() || !QDir::isAbsolutePath(s.dataHome)) return report;
  if (SystemEntriesNameUs(s)) {
    report.systemEntriesInForce = true;
    return report;
  }

  const QString id = QLatin1String(kDesktopId);
  const QString data = s.dataHome;
  auto write = [&report](const QString& path, const QByteArray& bytes) {
    if (bytes.isEmpty() || !WriteIfChanged(path, bytes)) return false;
    report.written << path;
    return true;
  };

  const QString applications = data + QLatin1String("/applications");
  const QString mime = data + QLatin1String("/mime");
  const bool entryChanged = write(applications + QLatin1Char('/') + id + QLatin1String(".desktop"), DesktopEntryText(s.executable));
  const bool mimeChanged = write(mime + QLatin1String("/packages/") + id + QLatin1String(".xml"), MimePackageText());
  const QString icons = data + QLatin1String("/icons/hicolor/");
  write(icons + QLatin1String("scalable/apps/") + id + QLatin1String(".svg"), Resource(QStringLiteral("pelmora.svg")));
  for (int size : kIconSizes) {
    write(icons + QStringLiteral("%1x%1/apps/").arg(size) + id + QLatin1String(".png"),
          Resource(QStringLiteral("pelmora-%1.png").arg(size)));
  }
  if (!s.thumbnailer.isEmpty() && QDir::isAbsolutePath(s.thumbnailer) && !QuoteExecArgument(s.thumbnailer).isEmpty())
    write(data + QLatin1String("/thumbnailers/") + id + QLatin1String(".thumbnailer"), ThumbnailerText(s.thumbnailer));

  // Indexing a folder that could not be written would only fail again.
  if (s.runTools) {
    if (QFileInfo(mime + QLatin1String("/packages")).isDir() &&
        (mimeChanged || !QFileInfo::exists(mime + QLatin1String("/mime.cache"))))
      RunTool(QStringLiteral("update-mime-database"), mime, s, report);
    if (QFileInfo(applications).isDir() &&
        (entryChanged || !QFileInfo::exists(applications + QLatin1String("/mimeinfo.cache"))))
      RunTool(QStringLiteral("update-desktop-database"), applications, s, report);
  }

  if (!s.configHome.isEmpty() && QDir::isAbsolutePath(s.configHome)) {
    QStringList missing;
    for (const char* type : {kVxgMimeType, kVxgsMimeType})
      if (!DefaultAlreadyChosen(s, QLatin1String(type))) missing << QLatin1String(type);
    if (!missing.isEmpty()) {
      const QString list = s.configHome + QLatin1String("/mimeapps.list");
      // A list that exists but cannot be read must not be replaced by our two lines.
      QFile existing(list);
      if (existing.exists() && !existing.open(QIODevice::ReadOnly)) return report;
      existing.close();
      if (write(list, WithDefaults(ReadAllOf(list), missing))) report.madeDefault = missing;
    }
  }
  return report;
}

void RegisterDocumentTypesOnFirstActivation(TFPelmora&) {
  try {
    RegisterDocumentTypes(FileTypeSettings::FromEnvironment());
  } catch (...) {
    // Registration never stands in the way of the viewer.
  }
}

}  // namespace pel
