// Registration of the document types into temporary XDG folders: the files written and
// valid (checked by the desktop's own tools where they are installed, and always by
// reading them), nothing rewritten on a second start, the commands following a moved
// executable, the default handler only where none was chosen, system entries respected,
// and silence without write access, also through the real window's first activation.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "common/TestSupport.h"
#include "document/GPagina.h"
#include "viewer/FileTypes.h"
#include "viewer/PelmoraMain.h"
#include "viewer/ViewerTestSupport.h"

namespace pel {
namespace {

using test::Recorder;

// Application id used as the base name of every file registered: desktop entry, MIME package,
// icons and thumbnailer.
const QString kId = QStringLiteral("com.tarvex.Pelmora");

// Returns an empty array when the file cannot be opened, so a missing file compares like an empty
// one.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Parent folders are created first; the ASSERT returns from this helper only, not from the calling
// test.
void WriteText(const QString& path, const QByteArray& text) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text);
}

// The value of `key` in `group` of an ini-like text; "<none>" when absent.
QString Value(const QByteArray& text, const QString& group, const QString& key) {
  // Name of the latest "[...]" header; keys before any header belong to the empty group name.
  QString current;
  for (const QByteArray& raw : text.split('\n')) {
    const QString line = QString::fromUtf8(raw);
    // Drops the first and last characters, so "[Desktop Action Print]" gives "Desktop Action
    // Print".
    if (line.startsWith('[')) current = line.mid(1, line.size() - 2);
    else if (current == group && line.startsWith(key + '=')) return line.mid(key.size() + 1);
  }
  // Sentinel that tells an absent key from an empty value: "application/x-vxg=" yields "".
  return QStringLiteral("<none>");
}

// True when the tool is found on PATH; checks that rely on desktop tools are skipped otherwise.
bool Have(const char* tool) { return !QStandardPaths::findExecutable(tool).isEmpty(); }

struct ToolRun {
  int exitCode = -1;
  QString out;
};

ToolRun RunTool(const QString& program, const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
  QProcess p;
  p.setProcessEnvironment(env);
  // Merged channels put the tool's warnings into out as well, so a silent validator leaves out as
  // "".
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  ToolRun r;
  if (!p.waitForFinished(60000)) return r;
  // -1 stays on timeout or failure to start, -2 marks a crash.
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
  r.out = QString::fromUtf8(p.readAll()).trimmed();
  return r;
}

// Every folder the registration reads or writes lies inside one temporary directory, so the real
// user's desktop setup is never touched.
class FileTypes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    Recorder().Clear();
    // Neither program needs to exist; only its path is written into the entries.
    settings_.executable = Path("programas/bin/pelmora");
    settings_.thumbnailer = Path("programas/bin/vxg");
    settings_.dataHome = Path("data");
    settings_.configHome = Path("config");
    // System folders are searched for entries of this program and for system-wide defaults.
    settings_.dataDirs = {Path("system/share")};
    settings_.configDirs = {Path("system/etc")};
    settings_.waitForTools = true;
  }
  QString Path(const QString& name) const { return dir_.filePath(name); }
  // E.g. Data("mime") is "<temporary folder>/data/mime".
  QString Data(const QString& rel) const { return settings_.dataHome + '/' + rel; }
  QString Entry() const { return Data("applications/" + kId + ".desktop"); }
  QString MimeApps() const { return settings_.configHome + "/mimeapps.list"; }

  QTemporaryDir dir_;
  FileTypeSettings settings_;
};

// A first registration into empty folders writes every file and takes both types as default.
TEST_F(FileTypes, WritesTheEntriesAndTheyAreValid) {
  const FileTypeReport report = RegisterDocumentTypes(settings_);
  // The system folders are empty here, so the user registration goes ahead.
  EXPECT_FALSE(report.systemEntriesInForce);
  const QStringList expected = {
      Entry(),
      Data("mime/packages/" + kId + ".xml"),
      Data("icons/hicolor/scalable/apps/" + kId + ".svg"),
      Data("icons/hicolor/48x48/apps/" + kId + ".png"),
      Data("icons/hicolor/256x256/apps/" + kId + ".png"),
      Data("thumbnailers/" + kId + ".thumbnailer"),
      MimeApps(),
  };
  // Each file must be listed in the report and be non-empty on disk.
  for (const QString& f : expected) {
    EXPECT_TRUE(report.written.contains(f)) << f.toStdString();
    EXPECT_GT(QFileInfo(f).size(), 0) << f.toStdString();
  }
  EXPECT_EQ(report.madeDefault, (QStringList{"application/x-vxg", "application/x-vxgs"}));

  // The desktop entry, read the way a desktop reads it.
  const QByteArray entry = ReadAll(Entry());
  // ExecProgram parses the Exec value back into a program path, so this checks that the quoting
  // round-trips.
  EXPECT_EQ(ExecProgram(Value(entry, "Desktop Entry", "Exec")), settings_.executable);
  // %F lets the desktop pass any number of files.
  EXPECT_TRUE(Value(entry, "Desktop Entry", "Exec").endsWith(" %F"));
  EXPECT_EQ(Value(entry, "Desktop Entry", "MimeType"), "application/x-vxg;application/x-vxgs;");
  EXPECT_EQ(Value(entry, "Desktop Entry", "Icon"), kId);
  EXPECT_EQ(Value(entry, "Desktop Entry", "Actions"), "Print;");
  const QString print = Value(entry, "Desktop Action Print", "Exec");
  EXPECT_EQ(ExecProgram(print), settings_.executable);
  // The Print action passes /p before the files.
  EXPECT_TRUE(print.endsWith(" /p %F"));

  const QByteArray thumbnailer = ReadAll(Data("thumbnailers/" + kId + ".thumbnailer"));
  const QString thumbExec = Value(thumbnailer, "Thumbnailer Entry", "Exec");
  EXPECT_EQ(ExecProgram(thumbExec), settings_.thumbnailer);
  // %s, %i and %o are the size, input and output; "--" ends the options, so an input name starting
  // with "-" is not read as one.
  EXPECT_TRUE(thumbExec.endsWith(" thumbnail --size %s -- %i %o"));

  const QByteArray mime = ReadAll(Data("mime/packages/" + kId + ".xml"));
  // Each type is known by its extension glob and by a content magic: "[HEADER]" for plain files,
  // "#VXZ2#" for compressed ones. The signed type is a subclass of pkcs7-mime.
  for (const char* part : {"<mime-type type=\"application/x-vxg\">", "<mime-type type=\"application/x-vxgs\">",
                           "<glob pattern=\"*.vxg\"/>", "<glob pattern=\"*.vxgs\"/>", "value=\"[HEADER]\"",
                           "value=\"#VXZ2#\"", "<sub-class-of type=\"application/pkcs7-mime\"/>",
                           "<comment>VXG Fichero gráfico Tarvex</comment>",
                           "<comment>VXGS Fichero gráfico firmado Tarvex</comment>"})
    EXPECT_TRUE(mime.contains(part)) << part;
  // Certificate bundles are a type of their own; taking their name would take their files.
  EXPECT_FALSE(mime.contains("<alias"));

  // A new mimeapps.list holds only the Default Applications group, one line per type with no
  // trailing semicolon.
  EXPECT_EQ(ReadAll(MimeApps()),
            "[Default Applications]\napplication/x-vxg=com.tarvex.Pelmora.desktop\n"
            "application/x-vxgs=com.tarvex.Pelmora.desktop\n");
  // Registration tells the user nothing.
  EXPECT_TRUE(Recorder().Texts().empty());

  // The external tools run only where installed; the reads above cover every system.
  if (Have("desktop-file-validate")) {
    const ToolRun v = RunTool(QStandardPaths::findExecutable("desktop-file-validate"), {Entry()});
    EXPECT_EQ(v.exitCode, 0) << v.out.toStdString();
    EXPECT_EQ(v.out, "");
  }
  if (Have("update-mime-database")) {
    // toolsRun records each command run as program and argument joined by a space.
    EXPECT_TRUE(report.toolsRun.contains("update-mime-database " + Data("mime")));
    EXPECT_TRUE(QFileInfo::exists(Data("mime/mime.cache")));
    const QByteArray globs = ReadAll(Data("mime/globs2"));
    // globs2 is generated from the package, so these lines show that update-mime-database accepted
    // it.
    EXPECT_TRUE(globs.contains("application/x-vxg:*.vxg"));
    EXPECT_TRUE(globs.contains("application/x-vxgs:*.vxgs"));
  }
  if (Have("update-desktop-database")) {
    // Lines of mimeinfo.cache end each list of desktop files with ";".
    const QByteArray cache = ReadAll(Data("applications/mimeinfo.cache"));
    EXPECT_TRUE(cache.contains("application/x-vxg=" + kId.toUtf8() + ".desktop;"));
  }
}

// The installed desktop tools are queried against the registered folders. The test is skipped
// unless all three tools exist, since the type lookup needs the cache built by
// update-mime-database.
TEST_F(FileTypes, TheDesktopFindsTheTypesAndTheDefaultHandler) {
  if (!Have("xdg-mime") || !Have("gio") || !Have("update-mime-database"))
    GTEST_SKIP() << "xdg-mime, gio or update-mime-database not installed";
  RegisterDocumentTypes(settings_);
  // The system's own database stays visible (for the parent types); the user's comes first.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_DATA_HOME", settings_.dataHome);
  env.insert("XDG_CONFIG_HOME", settings_.configHome);
  env.insert("XDG_DATA_DIRS", "/usr/share");
  env.insert("XDG_CONFIG_DIRS", Path("system/etc"));
  env.insert("XDG_CURRENT_DESKTOP", "GNOME");  // so that xdg-mime asks gio, which reads the database
  env.remove("DISPLAY");

  // Compressed header: the magic, a line, then the start of bzip2 data ("BZh").
  const std::string compressed = "#VXZ2#\r\n10\r\nBZh1";
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* type;
  };
  // The upper- and mixed-case extensions must still match. Files without an extension get their
  // type from the "[HEADER]" or "#VXZ2#" content magic.
  const Case cases[] = {
      {"informe.vxg", "[HEADER]\r\n\r\n[/HEADER]\r\n", "application/x-vxg"},
      {"MAYUSCULAS.VXG", "[HEADER]\r\n", "application/x-vxg"},
      {"firmado.vxgs", "\x30\x82\x01\x00", "application/x-vxgs"},
      {"Firmado.VxGs", "\x30\x82\x01\x00", "application/x-vxgs"},
      {"sin_extension", "[HEADER]\r\n\r\n[/HEADER]\r\n[TAM]\r\n", "application/x-vxg"},
      {"comprimido", QByteArray::fromStdString(compressed), "application/x-vxg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = Path(QString("docs/") + c.name);
    WriteText(file, c.bytes);
    // The query prints just the MIME type, trimmed by RunTool.
    const ToolRun r = RunTool(QStandardPaths::findExecutable("xdg-mime"), {"query", "filetype", file}, env);
    EXPECT_EQ(r.out, c.type);
  }
  env.remove("XDG_CURRENT_DESKTOP");  // the generic lookup reads mimeapps.list itself
  for (const char* type : {"application/x-vxg", "application/x-vxgs"}) {
    // The default is reported as the desktop file name, not its path.
    const ToolRun r = RunTool(QStandardPaths::findExecutable("xdg-mime"), {"query", "default", type}, env);
    EXPECT_EQ(r.out, kId + ".desktop") << type;
  }
}

// A second registration with the same settings must leave the files identical in content and
// modification time.
TEST_F(FileTypes, SecondStartRewritesNothing) {
  RegisterDocumentTypes(settings_);
  QMap<QString, QByteArray> before;
  QMap<QString, QDateTime> stamps;
  for (const QString& f : {Entry(), MimeApps(), Data("mime/packages/" + kId + ".xml")}) {
    before[f] = ReadAll(f);
    stamps[f] = QFileInfo(f).lastModified();
  }
  // The pause makes any rewrite show a later modification time wherever timestamps have sub-second
  // resolution.
  QTest::qWait(20);
  const FileTypeReport second = RegisterDocumentTypes(settings_);
  EXPECT_TRUE(second.written.isEmpty()) << second.written.join(' ').toStdString();
  // Both types are already ours, so none is taken again.
  EXPECT_TRUE(second.madeDefault.isEmpty());
  // The databases are there from the first start; nothing changed to index again.
  if (Have("update-mime-database") && Have("update-desktop-database")) {
    // Checked only where both tools exist, since without them toolsRun is empty anyway.
    EXPECT_TRUE(second.toolsRun.isEmpty());
  }
  for (auto it = before.begin(); it != before.end(); ++it) {
    EXPECT_EQ(ReadAll(it.key()), it.value()) << it.key().toStdString();
    EXPECT_EQ(QFileInfo(it.key()).lastModified(), stamps[it.key()]) << it.key().toStdString();
  }
}

// Moving the programs rewrites only the files that name them.
TEST_F(FileTypes, CommandsFollowTheExecutableWhenItMoves) {
  RegisterDocumentTypes(settings_);
  const QByteArray defaults = ReadAll(MimeApps());
  settings_.executable = Path("otro sitio/bin/pelmora");
  settings_.thumbnailer = Path("otro sitio/bin/vxg");
  const FileTypeReport moved = RegisterDocumentTypes(settings_);
  EXPECT_TRUE(moved.written.contains(Entry()));
  EXPECT_TRUE(moved.written.contains(Data("thumbnailers/" + kId + ".thumbnailer")));
  // The MIME package names no program, so it stays as it was.
  EXPECT_FALSE(moved.written.contains(Data("mime/packages/" + kId + ".xml")));
  const QByteArray entry = ReadAll(Entry());
  EXPECT_EQ(ExecProgram(Value(entry, "Desktop Entry", "Exec")), settings_.executable);
  EXPECT_EQ(ExecProgram(Value(entry, "Desktop Action Print", "Exec")), settings_.executable);
  // TryExec holds the bare path, unlike the quoted Exec.
  EXPECT_EQ(Value(entry, "Desktop Entry", "TryExec"), settings_.executable);
  EXPECT_EQ(ExecProgram(Value(ReadAll(Data("thumbnailers/" + kId + ".thumbnailer")), "Thumbnailer Entry", "Exec")),
            settings_.thumbnailer);
  // Defaults name the desktop file by id, not by path, so mimeapps.list is untouched.
  EXPECT_EQ(ReadAll(MimeApps()), defaults);
  if (Have("update-desktop-database")) {
    // Only the applications folder is indexed again.
    EXPECT_TRUE(moved.toolsRun.contains("update-desktop-database " + Data("applications")));
  }
}

// A choice already made anywhere in the lookup (user list, system list, desktop-specific list,
// removed associations) is kept. Only types with no choice are taken.
TEST_F(FileTypes, BecomesTheDefaultOnlyWhereNoneWasChosen) {
  struct Case {
    const char* name;
    QString file;  // relative to the temporary folder; empty: none
    QByteArray before;
    QByteArray after;  // the user's mimeapps.list afterwards
  };
  const QByteArray ours = "com.tarvex.Pelmora.desktop";
  // Expected results: in case one, x-vxgs joins the existing group and other groups are untouched.
  // In case four, a Default Applications group is appended after a blank line. In case five, the
  // empty value is filled in place and x-vxgs is added at the end of the group.
  const Case cases[] = {
      {"user chose another viewer for one type",
       "config/mimeapps.list",
       "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\napplication/x-vxg=otro.desktop\n\n"
       "[Removed Associations]\nimage/png=gimp.desktop;\n",
       "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\napplication/x-vxg=otro.desktop\n"
       "application/x-vxgs=" + ours + "\n\n[Removed Associations]\nimage/png=gimp.desktop;\n"},
      {"system defaults for both", "system/etc/mimeapps.list",
       "[Default Applications]\napplication/x-vxg=otro.desktop\napplication/x-vxgs=otro.desktop\n", ""},
      {"desktop-specific list of the user", "config/gnome-mimeapps.list",
       "[Default Applications]\napplication/x-vxg=otro.desktop\napplication/x-vxgs=otro.desktop\n", ""},
      {"user took the viewer off one type", "config/mimeapps.list",
       "[Removed Associations]\napplication/x-vxgs=" + ours + ";\n",
       "[Removed Associations]\napplication/x-vxgs=" + ours + ";\n\n[Default Applications]\napplication/x-vxg=" +
           ours + "\n"},
      {"key without a value is filled in", "config/mimeapps.list",
       "[Default Applications]\napplication/x-vxg=\ntext/html=firefox.desktop\n",
       "[Default Applications]\napplication/x-vxg=" + ours + "\ntext/html=firefox.desktop\napplication/x-vxgs=" + ours +
           "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with no user or system configuration.
    QDir(Path("config")).removeRecursively();
    QDir(Path("system")).removeRecursively();
    WriteText(Path(c.file), c.before);
    // "gnome" makes the registration also read gnome-mimeapps.list, which the desktop-specific
    // case relies on.
    settings_.currentDesktops = {"gnome"};
    RegisterDocumentTypes(settings_);
    // Only cases whose input is the user's mimeapps.list expect it rewritten; the others must not
    // create it.
    if (c.file == "config/mimeapps.list") {
      EXPECT_EQ(ReadAll(MimeApps()), c.after);
    } else {
      EXPECT_FALSE(QFileInfo::exists(MimeApps()));
    }
    // A list outside the user's mimeapps.list is left exactly as it was.
    EXPECT_EQ(ReadAll(Path(c.file)), c.file == "config/mimeapps.list" ? c.after : c.before);
  }
}

// When the system folders already hold the MIME package and a desktop entry whose command names
// this executable, nothing is written for the user.
TEST_F(FileTypes, SystemEntriesNamingThisProgramLeaveTheUserAlone) {
  const QString share = Path("system/share");
  WriteText(share + "/mime/packages/" + kId + ".xml", MimePackageText());
  // Entries of another installation do not count.
  WriteText(share + "/applications/" + kId + ".desktop", DesktopEntryText(Path("elsewhere/bin/pelmora")));
  // An entry whose command names another executable does not count.
  EXPECT_FALSE(RegisterDocumentTypes(settings_).systemEntriesInForce);
  // Removes what the first call wrote, so the next checks can see that nothing is created.
  QDir(settings_.dataHome).removeRecursively();
  QDir(settings_.configHome).removeRecursively();

  WriteText(share + "/applications/" + kId + ".desktop", DesktopEntryText(settings_.executable));
  const FileTypeReport report = RegisterDocumentTypes(settings_);
  EXPECT_TRUE(report.systemEntriesInForce);
  EXPECT_TRUE(report.written.isEmpty());
  // Not even the folders are created.
  EXPECT_FALSE(QFileInfo::exists(settings_.dataHome));
  EXPECT_FALSE(QFileInfo::exists(settings_.configHome));
}

TEST_F(FileTypes, WithoutWriteAccessNothingIsWrittenAndNothingShown) {
  // A regular file where the folders should be: even the superuser cannot create them.
  WriteText(Path("blocked"), "not a folder");
  settings_.dataHome = Path("blocked/share");
  settings_.configHome = Path("blocked/config");
  const FileTypeReport report = RegisterDocumentTypes(settings_);
  EXPECT_TRUE(report.written.isEmpty());
  EXPECT_TRUE(report.madeDefault.isEmpty());
  EXPECT_TRUE(Recorder().Texts().empty());

  // No paths at all (no home folder): nothing happens.
  settings_.dataHome.clear();
  settings_.configHome.clear();
  EXPECT_TRUE(RegisterDocumentTypes(settings_).written.isEmpty());
}

// Each path must come back unchanged from ExecProgram after quoting. The paths cover spaces,
// quotes, "$", backquotes, backslashes, "%", non-ASCII letters and shell characters.
TEST_F(FileTypes, ExecArgumentsSurviveQuotingWhateverThePath) {
  const QString paths[] = {
      "/usr/bin/pelmora",
      "/home/ana/mis programas/pelmora",
      "/opt/\"raro\"/$HOME/`id`/pel\\mora",
      "/opt/100%/pelmora",
      "/home/josé/año/pelmora",
      "/opt/a;b&c|d>e<f~g*h?i#j(k)l'm/pelmora",
  };
  for (const QString& p : paths) {
    SCOPED_TRACE(p.toStdString());
    // Every quoted value is wrapped in double quotes.
    const QString quoted = QuoteExecArgument(p);
    EXPECT_TRUE(quoted.startsWith('"') && quoted.endsWith('"'));
    // " %F" is appended as in real entries and must not affect the parsing.
    EXPECT_EQ(ExecProgram(quoted + " %F"), p);
    if (Have("desktop-file-validate")) {
      const QString file = Path("check/" + kId + ".desktop");
      WriteText(file, DesktopEntryText(p));
      const ToolRun v = RunTool(QStandardPaths::findExecutable("desktop-file-validate"), {file});
      EXPECT_EQ(v.exitCode, 0) << v.out.toStdString();
    }
  }
  // A line break would end the line and let the path write keys of its own.
  EXPECT_EQ(QuoteExecArgument("/tmp/x\nExec=rm -rf ~"), "");
  settings_.executable = "/tmp/x\nExec=evil/pelmora";
  // The registration then writes nothing and does not even create the data home.
  EXPECT_TRUE(RegisterDocumentTypes(settings_).written.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(settings_.dataHome));
}

// The real window: its first activation registers through the environment's folders, and
// a start without write access is a normal start with no message.
class FileTypesWindow : public ::testing::Test {
 protected:
  // The five variables are saved, and the system folders and HOME are pointed into the temporary
  // folder, so defaults derived from HOME land there.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    Recorder().Clear();
    for (const char* v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS", "HOME"})
      saved_.append({v, qgetenv(v)});
    qputenv("XDG_DATA_DIRS", dir_.filePath("system/share").toUtf8());
    qputenv("XDG_CONFIG_DIRS", dir_.filePath("system/etc").toUtf8());
    qputenv("HOME", dir_.filePath("home").toUtf8());
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value.isNull()) qunsetenv(name);
      else qputenv(name, value);
    }
  }
  // The window is given the registration as its first activation action, then waited on for up to
  // 100 × 10 ms.
  void StartWindow() {
    TFPelmora w({}, &launcher_);
    w.SetFirstActivationAction(&RegisterDocumentTypesOnFirstActivation);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    for (int i = 0; i < 100 && w.FirstActivationPending(); ++i) QTest::qWait(10);
    EXPECT_FALSE(w.FirstActivationPending());
    EXPECT_TRUE(w.isVisible());
    // Started with no files, the window shows a document of one sheet.
    EXPECT_EQ(w.Document().SheetCount(), 1);
  }
  QTemporaryDir dir_;
  test::FakeLauncher launcher_;
  QList<QPair<const char*, QByteArray>> saved_;
};

// With XDG_CONFIG_HOME unset, mimeapps.list goes to HOME/.config.
TEST_F(FileTypesWindow, FirstActivationRegistersUnderTheUsersFolders) {
  qputenv("XDG_DATA_HOME", dir_.filePath("data").toUtf8());
  qunsetenv("XDG_CONFIG_HOME");  // the default below the home folder
  StartWindow();
  const QByteArray entry = ReadAll(dir_.filePath("data/applications/" + kId + ".desktop"));
  // The Exec line names the running binary, since the window registers with the application's own
  // path.
  EXPECT_EQ(ExecProgram(Value(entry, "Desktop Entry", "Exec")), QCoreApplication::applicationFilePath());
  EXPECT_TRUE(ReadAll(dir_.filePath("home/.config/mimeapps.list")).contains("application/x-vxg=" + kId.toUtf8()));
  EXPECT_TRUE(Recorder().Texts().empty());
}

// The XDG folders lie below a regular file, so nothing can be created. HOME must not appear
// either, so nothing fell back to folders under it.
TEST_F(FileTypesWindow, WithoutWriteAccessTheViewerStartsNormallyAndSilently) {
  WriteText(dir_.filePath("blocked"), "not a folder");
  qputenv("XDG_DATA_HOME", dir_.filePath("blocked/data").toUtf8());
  qputenv("XDG_CONFIG_HOME", dir_.filePath("blocked/config").toUtf8());
  StartWindow();
  EXPECT_TRUE(Recorder().Texts().empty());
  EXPECT_FALSE(QFileInfo::exists(dir_.filePath("home")));
}

}  // namespace
}  // namespace pel
