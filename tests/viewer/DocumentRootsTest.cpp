// Where the viewer's documents reach files: their scratch folder in the user's cache, and
// the folders the reader trusts, kept in the viewer's settings and edited in the
// "Carpetas de confianza" dialog of the window.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "common/TestSupport.h"
#include "document/GPagina.h"
#include "scripting/Calculator.h"
#include "viewer/PelmoraMain.h"
#include "viewer/TrustedFoldersDialog.h"
#include "viewer/ViewerApp.h"
#include "viewer/ViewerMemory.h"
#include "viewer/ViewerTestSupport.h"

namespace pel {
namespace {

using test::Recorder;

// Sets an environment variable (or unsets it, for nothing) for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<QByteArray> value) : name_(name) {
    if (qEnvironmentVariableIsSet(name)) saved_ = qgetenv(name);
    if (value) qputenv(name, *value);
    else qunsetenv(name);
  }
  ~ScopedEnv() {
    if (saved_) qputenv(name_, *saved_);
    else qunsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<QByteArray> saved_;
};

// Runs `act` on the trusted folders dialog once it is up (it is modal: the caller is
// inside its exec), then leaves it with the button `close` names.
void WhenTrustedFoldersOpen(std::function<void(TTrustedFoldersDialog&)> act, QDialogButtonBox::StandardButton close,
                            bool& seen) {
  seen = false;
  auto* timer = new QTimer;
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [=, &seen] {
    auto* d = qobject_cast<TTrustedFoldersDialog*>(QApplication::activeModalWidget());
    if (!d && ++*tries < 500) return;
    timer->stop();
    timer->deleteLater();
    if (!d) return;
    seen = true;
    act(*d);
    QTest::mouseClick(d->Buttons()->button(close), Qt::LeftButton);
  });
  timer->start(10);
}

class DocumentRootsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Recorder().Clear();
    for (QSettings::Format f : {QSettings::NativeFormat, QSettings::IniFormat})
      QSettings::setPath(f, QSettings::UserScope, settings_.path());
    for (const char* folder : {"confianza/informes", "correo", "otra"}) QDir(dir_.path()).mkpath(folder);
  }

  std::unique_ptr<TFPelmora> Start(ViewerMemory& memory) {
    auto w = std::make_unique<TFPelmora>(QStringList{}, &launcher_);
    w->SetMemory(&memory);
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->FirstActivationPending(); }, 2000));
    return w;
  }
  // Opens the dialog from the Abrir button's list, as the reader reaches it.
  static void OpenDialogFromTheMenu(TFPelmora& w) {
    QMenu* menu = w.RecentMenu();
    ASSERT_NE(menu, nullptr);
    emit menu->aboutToShow();
    ASSERT_FALSE(menu->actions().isEmpty());
    QAction* last = menu->actions().last();
    ASSERT_EQ(last, w.AcCarpetas());
    EXPECT_EQ(last->text(), QStringLiteral("Carpetas de confianza..."));
    last->trigger();
  }
  // Clicks the list's row as the reader would.
  static void ClickRow(TTrustedFoldersDialog& d, int row) {
    QListWidget* list = d.List();
    ASSERT_LT(row, list->count());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
  }
  static bool Trusted(TFPelmora& w) { return w.Document().Run()->files.Trusted(); }
  QString Path(const QString& name) const { return QDir::cleanPath(dir_.filePath(name)); }

  QTemporaryDir settings_;
  QTemporaryDir dir_;
  test::FakeLauncher launcher_;
};

TEST_F(DocumentRootsTest, TrustedFoldersAreEditedKeptAndTakenByTheNextDocument) {
  const QString trustedDoc = test::WriteDocument(Path("confianza/informes/propio.vxg"), 1);
  const QString mailedDoc = test::WriteDocument(Path("correo/recibido.vxg"), 1);
  {
    ViewerMemory memory;
    EXPECT_TRUE(memory.TrustedFolders().isEmpty()) << "no folder is trusted by itself";
    auto w = Start(memory);
    ASSERT_TRUE(w->OpenDocument(trustedDoc));
    EXPECT_FALSE(Trusted(*w));

    bool seen = false;
    WhenTrustedFoldersOpen(
        [&](TTrustedFoldersDialog& d) {
          EXPECT_EQ(d.windowTitle(), QStringLiteral("Carpetas de confianza"));
          EXPECT_EQ(d.List()->count(), 0);
          EXPECT_FALSE(d.RemoveButton()->isEnabled());
          // The same folder twice, spelled two ways, is one entry; a chooser left without a
          // choice adds nothing.
          for (const QString& chosen : {Path("confianza") + "/informes/..", Path("confianza"), QString(), Path("otra")}) {
            d.SetFolderChooser([chosen](QWidget*) { return chosen; });
            QTest::mouseClick(d.AddButton(), Qt::LeftButton);
          }
          EXPECT_EQ(d.Folders(), (QStringList{Path("confianza"), Path("otra")}));
          ClickRow(d, 1);
          ASSERT_TRUE(d.RemoveButton()->isEnabled());
          QTest::mouseClick(d.RemoveButton(), Qt::LeftButton);
          EXPECT_EQ(d.Folders(), QStringList{Path("confianza")});
        },
        QDialogButtonBox::Ok, seen);
    OpenDialogFromTheMenu(*w);
    ASSERT_TRUE(seen);
    EXPECT_EQ(w->TrustedFolders(), QStringList{Path("confianza")});
    EXPECT_EQ(memory.TrustedFolders(), QStringList{Path("confianza")});
    // The document shown keeps what it was loaded with; reloading it (F5) takes the list.
    EXPECT_FALSE(Trusted(*w));
    QTest::keyClick(w.get(), Qt::Key_F5);
    EXPECT_TRUE(Trusted(*w));
    ASSERT_TRUE(w->OpenDocument(mailedDoc));
    EXPECT_FALSE(Trusted(*w));
    w->close();
  }

  // The next start finds the list; a change left with Cancel changes nothing.
  ViewerMemory memory;
  EXPECT_EQ(memory.TrustedFolders(), QStringList{Path("confianza")});
  auto w = Start(memory);
  ASSERT_TRUE(w->OpenDocument(trustedDoc));
  EXPECT_TRUE(Trusted(*w));
  bool seen = false;
  WhenTrustedFoldersOpen(
      [&](TTrustedFoldersDialog& d) {
        ASSERT_EQ(d.List()->count(), 1);
        ClickRow(d, 0);
        QTest::mouseClick(d.RemoveButton(), Qt::LeftButton);
        EXPECT_EQ(d.List()->count(), 0);
      },
      QDialogButtonBox::Cancel, seen);
  OpenDialogFromTheMenu(*w);
  ASSERT_TRUE(seen);
  EXPECT_EQ(memory.TrustedFolders(), QStringList{Path("confianza")});

  // Removed and accepted: gone from the settings, and the next document opened from there
  // is an outsider like any other.
  WhenTrustedFoldersOpen(
      [&](TTrustedFoldersDialog& d) {
        ClickRow(d, 0);
        QTest::mouseClick(d.RemoveButton(), Qt::LeftButton);
      },
      QDialogButtonBox::Ok, seen);
  OpenDialogFromTheMenu(*w);
  ASSERT_TRUE(seen);
  EXPECT_TRUE(ViewerMemory().TrustedFolders().isEmpty());
  ASSERT_TRUE(w->OpenDocument(trustedDoc));
  EXPECT_FALSE(Trusted(*w));
  EXPECT_TRUE(Recorder().entries.empty());
}

TEST_F(DocumentRootsTest, SettingsThatNameNoUsableFolderTrustNothing) {
  QSettings(QSettings::UserScope, QStringLiteral("Pelmora"), QStringLiteral("Pelmora"))
      .setValue(QStringLiteral("carpetasDeConfianza"),
                QStringList{QString(), QStringLiteral("relativa"), Path("otra"), Path("otra")});
  EXPECT_EQ(ViewerMemory().TrustedFolders(), QStringList{Path("otra")});
}

TEST_F(DocumentRootsTest, TheScratchFolderIsInTheUsersCache) {
  QTemporaryDir home;
  QTemporaryDir cache;
  const ScopedEnv homeEnv("HOME", QFile::encodeName(home.path()));
  const QString fromHome = QDir::cleanPath(home.path() + "/.cache/pelmora/scratch");
  const struct {
    const char* what;
    std::optional<QByteArray> xdg;
    QString folder;
  } cases[] = {
      {"set", QFile::encodeName(cache.path()), QDir::cleanPath(cache.path() + "/pelmora/scratch")},
      {"unset", std::nullopt, fromHome},
      {"empty", QByteArray(), fromHome},
      {"relative", QByteArray("cache"), fromHome},
  };
  for (const auto& c : cases) {
    const ScopedEnv xdg("XDG_CACHE_HOME", c.xdg);
    EXPECT_EQ(ViewerScratchFolder(), c.folder) << c.what;
  }

  // A document opened with the viewer's context writes there, into a folder of its own.
  const ScopedEnv xdg("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
  auto doc = test::MakeDocument(1);
  auto calc = std::make_unique<TGCalc>("CALC1");
  calc->Script = "GrabaFichero('salida.txt', 'hola');";
  calc->NeedsRun = false;  // saved as set up; the script runs once opened
  doc->Sheet(0)->AddObject(std::move(calc));
  const QString file = test::WriteDocument(*doc, Path("correo/escribe.vxg"));
  ViewerMemory memory;
  TFPelmora w(ViewerContext(&memory), {}, &launcher_);
  w.SetMemory(&memory);
  w.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w.FirstActivationPending(); }, 2000));
  ASSERT_TRUE(w.OpenDocument(file));
  const QString scratch = cache.path() + "/pelmora/scratch";
  QFile written(scratch + "/salida.txt");
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), QByteArray("hola\r\n"));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(scratch).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_FALSE(QFileInfo::exists(Path("correo/salida.txt")));
  EXPECT_TRUE(Recorder().entries.empty()) << Recorder().Texts()[0];
}

}  // namespace
}  // namespace pel
