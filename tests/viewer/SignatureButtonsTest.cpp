// The viewer's signature buttons on signed documents made here with OpenSSL, driven with
// QTest on the offscreen platform; the certificate dialogs are answered by the test. The
// certificate store OpenSSL would ask is the test's empty private one (TestSupport).
#include <gtest/gtest.h>

#include <QAction>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "common/SigningFixtures.h"
#include "common/TestSupport.h"
#include "document/GPagina.h"
#include "signing/VXFirmas.h"
#include "viewer/PelmoraMain.h"
#include "viewer/SignatureButtons.h"
#include "viewer/Icons.h"
#include "viewer/ThumbnailPanel.h"
#include "viewer/TrustedRootsDialog.h"
#include "viewer/ViewerMemory.h"
#include "viewer/ViewerTestSupport.h"

namespace pel {
namespace {

using test::Recorder;
using test::TestIdentity;

constexpr const char* kTrusted =
    "Firmante verificado: su certificado procede de una entidad de confianza. No se comprueba si el certificado ha "
    "sido revocado.";
constexpr const char* kUnknownIssuer = "Firmante no verificado: no se encuentra la entidad que emitió su certificado.";

QImage IconImage(const QIcon& icon) { return icon.pixmap(QSize(32, 32)).toImage(); }

// Runs `act` on the trusted roots dialog once it is up (it is modal: the caller is inside
// its exec), then leaves it with the button `close` names.
void WhenTrustedRootsOpen(std::function<void(TTrustedRootsDialog&)> act, QDialogButtonBox::StandardButton close,
                          bool& seen) {
  seen = false;
  auto* timer = new QTimer;
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [=, &seen] {
    auto* d = qobject_cast<TTrustedRootsDialog*>(QApplication::activeModalWidget());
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

class ScriptedDialogs final : public CertificateFileDialogs {
 public:
  std::optional<std::string> ChooseSaveFile(const std::string&, const std::string&, const std::string&) override {
    return answer;
  }
  std::optional<std::string> ChooseOpenFile(const std::string&, const std::string&) override { return answer; }
  std::optional<std::string> answer;
};

class SignatureButtonsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new TestIdentity(test::MakeRoot({"AC RAIZ DE PRUEBAS", "LABORATORIO DE PRUEBAS"}));
    other_ = new TestIdentity(test::MakeRoot({"OTRA RAIZ", "OTRA ENTIDAD"}));
    one_ = new TestIdentity(test::MakeCertificate({"NOMBRE APELLIDOS NOMBRE - NIF 00000000T -", "", "0A"}, *root_));
    auth_ = new TestIdentity(test::MakeCertificate({"APELLIDOS NOMBRE (AUTENTICACIÓN)", "", "0B"}, *root_));
    two_ = new TestIdentity(test::MakeCertificate({"FIRMANTE DOS", "", "0C"}, *root_));
  }
  static void TearDownTestSuite() {
    for (TestIdentity* id : {root_, other_, one_, auth_, two_}) delete id;
  }
  void SetUp() override {
    Recorder().Clear();
    window_ = std::make_unique<TFPelmora>(QStringList{}, &launcher_);
    window_->SetCertificateDialogs(&dialogs_);
    window_->resize(800, 600);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    for (int i = 0; i < 50 && window_->FirstActivationPending(); ++i) QTest::qWait(10);
    Recorder().Clear();
  }
  void TearDown() override {
    window_.reset();
    Recorder().Clear();
  }
  QString Write(const char* name, const std::string& bytes) {
    const QString path = dir_.filePath(name);
    test::WriteFileBytes(path.toStdString(), bytes);
    return path;
  }
  // Certificates in the store: one (signer), auth (no signer), two (signer).
  QString SignedFile() {
    return Write("firmado.vxgs", test::SignContent(test::SignatureFieldsDocument(),
                                                   {{one_, {"1:NOMBRE APELLIDOS NOMBRE - NIF 00000000T"}},
                                                    {auth_, {}},
                                                    {two_, {"2:FIRMANTE DOS"}}}));
  }

  static TestIdentity *root_, *other_, *one_, *auth_, *two_;
  QTemporaryDir dir_;
  test::FakeLauncher launcher_;
  ScriptedDialogs dialogs_;
  std::unique_ptr<TFPelmora> window_;
};
TestIdentity *SignatureButtonsTest::root_, *SignatureButtonsTest::other_, *SignatureButtonsTest::one_,
    *SignatureButtonsTest::auth_, *SignatureButtonsTest::two_;

TEST(SignatureCaptionTest, SplitsNearTheMiddleAtABreakingCharacter) {
  struct Case {
    const char* name;
    const char* caption;
  } cases[] = {
      {"APELLIDOS NOMBRE - NIF 00000000T", "APELLIDOS NOMBRE\n- NIF 00000000T"},
      {"FIRMANTE DOS", "FIRMANTE\nDOS"},
      {"  ANA  ", "AN\nA"},  // no break before two thirds: cut there
      {"ABCDEFGHIJ,KLMNOPQRST", "ABCDEFGHIJ,\nKLMNOPQRST"},
      {"ABCDEFGHIJKLMNOPQRST;UVWXYZ", "ABCDEFGHIJKLMNOPQR\nST;UVWXYZ"},  // 27 / 2 rounds to 14
      {"", "\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(SignatureCaption(QString::fromUtf8(c.name)), QString::fromUtf8(c.caption)) << c.name;
  EXPECT_EQ(QtFileFilter(kExportFilter), "Certificados digitales (*.PFX *.pfx);;Certificados digitales (*.P12 *.p12)");
}

TEST_F(SignatureButtonsTest, OneButtonPerSignerStackedUpwardsInCertificateOrder) {
  ASSERT_TRUE(window_->OpenDocument(SignedFile()));
  const auto& buttons = window_->SignatureButtons();
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[0]->property("tag").toInt(), 1);
  EXPECT_EQ(buttons[1]->property("tag").toInt(), 3);
  EXPECT_EQ(buttons[0]->text(), "APELLIDOS NOMBRE\n- NIF 00000000T");
  EXPECT_EQ(buttons[1]->text(), "FIRMANTE\nDOS");
  // The test's own root vouches for nobody: each button says why.
  EXPECT_EQ(buttons[0]->toolTip(), QString::fromUtf8("Documento firmado por: \nNOMBRE APELLIDOS NOMBRE - NIF 00000000T -\n") +
                                       QString::fromUtf8(kUnknownIssuer));
  EXPECT_EQ(buttons[0]->size(), QSize(150, 25));
  // 27 pixels per certificate from the bottom; the authentication certificate's place
  // stays empty.
  EXPECT_EQ(buttons[1]->y() - buttons[0]->y(), 2 * 27);
  EXPECT_EQ(buttons[0]->x(), buttons[1]->x());
  const QWidget* panel = buttons[0]->parentWidget();
  EXPECT_EQ(panel->contentsRect().bottom() + 1 - buttons[1]->y(), 27);
  for (QToolButton* b : buttons) EXPECT_TRUE(b->isVisible());

  QTest::mouseClick(buttons[1], Qt::LeftButton);
  ASSERT_EQ(Recorder().entries.size(), 1u);
  EXPECT_EQ(Recorder().entries[0].text, CertificateDescription(two_->Der(), true) + "\n\n" + kUnknownIssuer);

  // Opening another file rebuilds them; an unsigned one has none.
  ASSERT_TRUE(window_->OpenDocument(Write("plano.vxg", test::SignatureFieldsDocument())));
  EXPECT_TRUE(window_->SignatureButtons().empty());
  EXPECT_TRUE(window_->findChildren<QToolButton*>().size() > 0);
  for (QToolButton* b : window_->findChildren<QToolButton*>()) EXPECT_FALSE(b->property("tag").isValid());
}

// A signer no trusted authority vouches for keeps its button, with a warning mark and the
// reason; trusting its root makes the next load show it as before.
TEST_F(SignatureButtonsTest, UntrustedSignersCarryAWarningMarkUntilTheirRootIsTrusted) {
  const QString file = SignedFile();
  ASSERT_TRUE(window_->OpenDocument(file));
  const QImage plain = IconImage(Icon(ViewerIcon::Signature));
  const QImage marked = IconImage(WithWarningMark(Icon(ViewerIcon::Signature)));
  ASSERT_NE(plain, marked);
  for (QToolButton* b : window_->SignatureButtons()) {
    EXPECT_FALSE(b->property("trusted").toBool());
    EXPECT_EQ(IconImage(b->icon()), marked);
    EXPECT_TRUE(b->toolTip().endsWith(QStringLiteral("\n") + QString::fromUtf8(kUnknownIssuer))) << b->toolTip().toStdString();
  }

  window_->SetTrustedRoots({root_->Der()});
  // The document shown keeps its verdicts; a reload takes the new anchors.
  EXPECT_FALSE(window_->SignatureButtons()[0]->property("trusted").toBool());
  ASSERT_TRUE(window_->Reload());
  const auto& buttons = window_->SignatureButtons();
  ASSERT_EQ(buttons.size(), 2u);
  for (QToolButton* b : buttons) {
    EXPECT_TRUE(b->property("trusted").toBool());
    EXPECT_EQ(IconImage(b->icon()), plain);
  }
  EXPECT_EQ(buttons[0]->toolTip(), "Documento firmado por: \nNOMBRE APELLIDOS NOMBRE - NIF 00000000T -");
  Recorder().Clear();
  QTest::mouseClick(buttons[1], Qt::LeftButton);
  ASSERT_EQ(Recorder().entries.size(), 1u);
  EXPECT_EQ(Recorder().entries[0].text, CertificateDescription(two_->Der(), true) + "\n\n" + kTrusted);

  // Signed by someone else, the same document is untrusted again.
  const TestIdentity stranger = test::MakeCertificate({"FIRMANTE AJENO", "", "0E"}, *other_);
  ASSERT_TRUE(window_->OpenDocument(
      Write("ajeno.vxgs", test::SignContent(test::SignatureFieldsDocument(), {{&stranger, {"1:FIRMANTE AJENO"}}}))));
  ASSERT_EQ(window_->SignatureButtons().size(), 1u);
  EXPECT_EQ(IconImage(window_->SignatureButtons()[0]->icon()), marked);
}

// The roots are edited in a dialog reached from the Abrir button's list, kept in the
// viewer's settings and taken by the next document opened.
TEST_F(SignatureButtonsTest, TrustedRootsAreEditedAndKept) {
  ViewerMemory memory;
  ASSERT_TRUE(memory.TrustedRoots().empty()) << "no root is trusted by itself";
  window_->SetMemory(&memory);
  // Settings are shared by the whole run: they are left as found, whatever happens.
  struct Forget {
    TFPelmora* window;
    ~Forget() {
      ViewerMemory().SetTrustedRoots({});
      window->SetMemory(nullptr);
    }
  } forget{window_.get()};
  QMenu* menu = window_->RecentMenu();
  ASSERT_NE(menu, nullptr);
  emit menu->aboutToShow();
  ASSERT_TRUE(menu->actions().contains(window_->AcRaices()));
  EXPECT_EQ(window_->AcRaices()->text(), QStringLiteral("Certificados de confianza..."));

  const QString pem = Write("raices.pem", other_->Pem() + root_->Pem());
  const QString text = Write("texto.pem", "no es un certificado\n");
  bool seen = false;
  WhenTrustedRootsOpen(
      [&](TTrustedRootsDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Certificados de confianza"));
        EXPECT_EQ(d.List()->count(), 0);
        EXPECT_FALSE(d.RemoveButton()->isEnabled());
        // A bundle adds each of its roots once; a file without a certificate is refused
        // with a warning; a chooser left without a choice adds nothing.
        for (const QString& chosen : {pem, pem, text, QString()}) {
          d.SetFileChooser([chosen](QWidget*) { return chosen; });
          QTest::mouseClick(d.AddButton(), Qt::LeftButton);
        }
        ASSERT_EQ(d.List()->count(), 2);
        EXPECT_EQ(d.List()->item(0)->text(), QStringLiteral("OTRA RAIZ (OTRA ENTIDAD)"));
        ASSERT_EQ(Recorder().entries.size(), 1u);
        EXPECT_EQ(Recorder().entries[0].title, TTrustedRootsDialog::kUnusableFileTitle);
        QListWidget* list = d.List();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        ASSERT_TRUE(d.RemoveButton()->isEnabled());
        QTest::mouseClick(d.RemoveButton(), Qt::LeftButton);
        EXPECT_EQ(d.Roots(), std::vector<std::string>{root_->Der()});
      },
      QDialogButtonBox::Ok, seen);
  window_->AcRaices()->trigger();
  ASSERT_TRUE(seen);
  EXPECT_EQ(window_->TrustedRoots(), std::vector<std::string>{root_->Der()});
  EXPECT_EQ(memory.TrustedRoots(), std::vector<std::string>{root_->Der()});

  ASSERT_TRUE(window_->OpenDocument(SignedFile()));
  ASSERT_EQ(window_->SignatureButtons().size(), 2u);
  EXPECT_TRUE(window_->SignatureButtons()[0]->property("trusted").toBool());

  // Another window (the next start) finds them; Cancel changes nothing.
  TFPelmora next(QStringList{}, &launcher_);
  next.SetMemory(&memory);
  EXPECT_EQ(next.TrustedRoots(), std::vector<std::string>{root_->Der()});
  WhenTrustedRootsOpen(
      [](TTrustedRootsDialog& d) {
        d.List()->setCurrentRow(0);
        QTest::mouseClick(d.RemoveButton(), Qt::LeftButton);
        EXPECT_TRUE(d.Roots().empty());
      },
      QDialogButtonBox::Cancel, seen);
  next.EditTrustedRoots();
  ASSERT_TRUE(seen);
  EXPECT_EQ(memory.TrustedRoots(), std::vector<std::string>{root_->Der()});

}

// The thumbnails are laid over the left of the page, where the buttons are stacked: they
// stop above the buttons, which stay visible and take clicks, and reach down to the bottom
// again for a document with no signature.
TEST_F(SignatureButtonsTest, TheThumbnailPanelStopsAboveTheButtons) {
  ASSERT_TRUE(window_->OpenDocument(SignedFile()));
  QTest::keyClick(window_.get(), Qt::Key_F9);
  const TThumbnailPanel& thumbnails = window_->Thumbnails();
  ASSERT_TRUE(thumbnails.isVisible());
  const auto& buttons = window_->SignatureButtons();
  ASSERT_EQ(buttons.size(), 2u);
  for (QToolButton* b : buttons) {
    EXPECT_FALSE(thumbnails.geometry().intersects(b->geometry())) << b->text().toStdString();
    const QWidget* page = b->parentWidget();
    const QWidget* hit = page->childAt(b->geometry().center());
    EXPECT_TRUE(hit == b || b->isAncestorOf(hit)) << b->text().toStdString();
  }
  EXPECT_LT(thumbnails.geometry().bottom(), buttons[0]->y());
  EXPECT_GT(thumbnails.height(), 100);

  ASSERT_TRUE(window_->OpenDocument(Write("plano.vxg", test::SignatureFieldsDocument())));
  const QWidget* page = thumbnails.parentWidget();
  EXPECT_EQ(thumbnails.geometry().bottom(), page->contentsRect().bottom() - 2);
}

TEST_F(SignatureButtonsTest, ATamperedFileOpensWithoutButtons) {
  ASSERT_TRUE(window_->OpenDocument(SignedFile()));
  ASSERT_EQ(window_->SignatureButtons().size(), 2u);
  const std::string bytes = test::SignContent(test::SignatureFieldsDocument(), {{one_, {"1:X"}}});
  ASSERT_TRUE(window_->OpenDocument(Write("alterado.vxgs", test::Tamper(bytes, "[TAM]"))));
  EXPECT_TRUE(window_->SignatureButtons().empty());
  EXPECT_TRUE(Recorder().entries.empty());
}

TEST_F(SignatureButtonsTest, TheMenuActsOnTheButtonUnderTheMouse) {
  ASSERT_TRUE(window_->OpenDocument(SignedFile()));
  QToolButton* second = window_->SignatureButtons()[1];
  window_->PopupFirmaPopup(second->mapToGlobal(second->rect().center()));
  EXPECT_EQ(window_->PopupFirmaTag(), 3);
  EXPECT_EQ(window_->PopupFirma()->property("tag").toInt(), 3);

  // Export: Yes, then the file chosen receives the certificate's DER bytes.
  dialogs_.answer = dir_.filePath("exportado.P12").toStdString();
  Recorder().answers = {true};
  window_->AcExpFirma()->trigger();
  EXPECT_EQ(test::ReadFileBytes(*dialogs_.answer), two_->Der());
  ASSERT_EQ(Recorder().entries.size(), 2u);
  EXPECT_EQ(Recorder().entries[0].title, "Exportar certificado de firma");
  EXPECT_EQ(Recorder().entries[1].text, "Certificado grabado con éxito.");

  // Validation against the issuing root, then against another one, then a text file.
  struct Case {
    std::string file;
    MessageKind kind;
    std::string title;
  } cases[] = {
      {Write("raiz.cer", root_->Der()).toStdString(), MessageKind::Information, ""},
      {Write("otra.cer", other_->Der()).toStdString(), MessageKind::Warning, "VERIFICACION NEGATIVA"},
      {Write("texto.cer", "texto\n").toStdString(), MessageKind::Warning, "ERROR EN EL CERTIFICADO RAIZ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Recorder().Clear();
    Recorder().answers = {true};
    dialogs_.answer = c.file;
    window_->FirmaCheck()->trigger();
    ASSERT_EQ(Recorder().entries.size(), 2u);
    EXPECT_EQ(Recorder().entries[0].title, "Verificar autenticidad de la firma");
    EXPECT_EQ(Recorder().entries[1].kind, c.kind);
    EXPECT_EQ(Recorder().entries[1].title, c.title);
    if (c.kind == MessageKind::Information)
      EXPECT_NE(Recorder().entries[1].text.find("\"FIRMANTE DOS\" fue realmente emitido"), std::string::npos);
  }

  // Away from every button the menu acts on nothing.
  window_->PopupFirmaPopup(window_->Imagen()->mapToGlobal(window_->Imagen()->rect().center()));
  EXPECT_EQ(window_->PopupFirmaTag(), 0);
  Recorder().Clear();
  window_->AcExpFirma()->trigger();
  window_->FirmaCheck()->trigger();
  EXPECT_TRUE(Recorder().entries.empty());
}

TEST_F(SignatureButtonsTest, ARightClickOpensTheMenuForThatButton) {
  ASSERT_TRUE(window_->OpenDocument(SignedFile()));
  QToolButton* first = window_->SignatureButtons()[0];
  QContextMenuEvent event(QContextMenuEvent::Mouse, first->rect().center(), first->mapToGlobal(first->rect().center()));
  QApplication::sendEvent(first, &event);
  EXPECT_EQ(window_->PopupFirmaTag(), 1);
  EXPECT_TRUE(window_->PopupFirma()->isVisible());
  window_->PopupFirma()->close();
}

}  // namespace
}  // namespace pel
