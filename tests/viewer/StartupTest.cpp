// The program's start around the window: Qt's own texts in Spanish, and the box of a
// command-line file that does not open standing over the laid-out window.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFile>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include "common/TestSupport.h"
#include "viewer/PelmoraMain.h"
#include "viewer/ViewerApp.h"
#include "viewer/ViewerTestSupport.h"

namespace pel {
namespace {

TEST(QtTextsTest, DialogButtonsSpeakSpanish) {
  // The skip rests only on the base catalogue file; without it the Spanish captions checked below
  // could not appear.
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!QFile::exists(folder + QStringLiteral("/qtbase_es.qm")))
    GTEST_SKIP() << "Qt's Spanish catalogue is not installed in " << folder.toStdString()
                 << " (Debian package qt6-translations-l10n, installed by scripts/install-deps.sh)";
  // Installed before the boxes are built, so their standard buttons are created with the
  // translated captions.
  ASSERT_TRUE(InstallSpanishQtTexts());
  QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  // Accelerator marks are the platform theme's business.
  const auto caption = [](QAbstractButton* b) { return b->text().remove(QLatin1Char('&')).toStdString(); };
  EXPECT_EQ(caption(buttons.button(QDialogButtonBox::Cancel)), "Cancelar");
  QMessageBox box(QMessageBox::Warning, QStringLiteral("t"), QStringLiteral("x"),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  EXPECT_EQ(caption(box.button(QMessageBox::Cancel)), "Cancelar");
  EXPECT_EQ(caption(box.button(QMessageBox::Yes)), "Sí");
  // Other tests expect Qt as it comes.
  for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
    QCoreApplication::removeTranslator(t);
    delete t;
  }
}

// Notes how the window stood when each message was shown.
class WindowAtMessage final : public MessageService {
 public:
  // Holds a reference to the caller's pointer, so the window can be assigned after the service is
  // in place; while it is null, a message is noted as not visible with an empty size.
  explicit WindowAtMessage(const QWidget*& window) : window_(window) {}
  struct Seen {
    MessageKind kind;
    std::string text;
    bool visible;
    QSize size;
  };
  void Information(const std::string& text) override { Note(MessageKind::Information, text); }
  void Warning(const std::string&, const std::string& text) override { Note(MessageKind::Warning, text); }
  // Both questions return the default offered, so no question waits for an answer.
  bool AskYesNo(const std::string&, bool d) override { return d; }
  bool AskOkCancel(const std::string&, const std::string&, bool d) override { return d; }
  std::vector<Seen> seen;

 private:
  // Visibility and size are taken at the moment of the message, not when the test reads them.
  void Note(MessageKind kind, const std::string& text) {
    seen.push_back({kind, text, window_ && window_->isVisible(), window_ ? window_->size() : QSize()});
  }
  const QWidget*& window_;
};

TEST(FailedOpenTest, TheBoxComesOverTheLaidOutWindowAndNamesTheFile) {
  QTemporaryDir dir;
  const QString missing = dir.filePath("no-existe.vxg");
  const QString empty = dir.filePath("vacio.vxg");
  // The temporary QFile closes at the end of the statement, leaving a zero-byte file.
  QFile(empty).open(QIODevice::WriteOnly);
  // A missing file and an empty one give information boxes; the directory's path exists but cannot
  // be read as a file, which gives the warning.
  const struct {
    QString file;
    MessageKind kind;
    std::string start;
  } cases[] = {
      {missing, MessageKind::Information, "No encuentro el fichero solicitado:\n"},
      {empty, MessageKind::Information, "El fichero está vacío:\n"},
      {dir.path(), MessageKind::Warning, "Error al acceder al fichero \""},
  };
  for (const auto& c : cases) {
    const QWidget* shown = nullptr;
    WindowAtMessage service(shown);
    // Declared before the window, so the service outlives it and stays in place for every message
    // the window shows.
    ScopedMessageService scoped(&service);
    test::FakeLauncher launcher;
    TFPelmora w(QStringList{c.file}, &launcher);
    shown = &w;
    w.show();
    // The message is expected by the end of the window's first activation, waited for up to 2000
    // ms.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.FirstActivationPending(); }, 2000));
    ASSERT_EQ(service.seen.size(), 1u) << c.file.toStdString();
    const auto& seen = service.seen[0];
    EXPECT_EQ(seen.kind, c.kind);
    // rfind from position 0 returns 0 only when the text starts with the expected prefix.
    EXPECT_EQ(seen.text.rfind(c.start, 0), 0u) << seen.text;
    EXPECT_NE(seen.text.find(c.file.toStdString()), std::string::npos) << "names the file: " << seen.text;
    EXPECT_TRUE(seen.visible);
    // Laid out: no longer the small designed size.
    const QRect free = w.screen()->availableGeometry();
    // Half the free screen width shows the window had been laid out before the box came up.
    EXPECT_GE(seen.size.width(), free.width() / 2) << c.file.toStdString();
    EXPECT_EQ(w.windowTitle(), TFPelmora::InitialCaption());
  }
}

}  // namespace
}  // namespace pel
