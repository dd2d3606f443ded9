// Names, descriptions, export and validation of signers' certificates made here with OpenSSL.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/SigningFixtures.h"
#include "common/TestSupport.h"
#include "signing/VXFirmas.h"

namespace pel {
namespace {

using test::CertificateSpec;
using test::Recorder;
using test::TestIdentity;
using test::TestKeyKind;

// Three roots are built once for the suite and shared through static pointers, created in
// SetUpTestSuite and deleted in TearDownTestSuite. Each test also starts with an empty Recorder,
// so counts of message entries start from zero.
class CertificateTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new TestIdentity(test::MakeRoot({"AC RAIZ DE PRUEBAS", "LABORATORIO DE PRUEBAS"}));
    other_ = new TestIdentity(test::MakeRoot({"OTRA RAIZ", "OTRA ENTIDAD"}));
    dnie_ = new TestIdentity(test::MakeRoot({"AC DNIE 001", "DIRECCION GENERAL DE LA POLICIA"}));
  }
  static void TearDownTestSuite() {
    delete root_;
    delete other_;
    delete dnie_;
  }
  void SetUp() override {
    Recorder().Clear();
    // The folder name holds only the process id, so the tests of one process reuse it; TearDown
    // removes it after each.
    dir_ = std::filesystem::temp_directory_path() / ("pelmora_cert_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    Recorder().Clear();
    std::filesystem::remove_all(dir_);
  }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  // Builds a certificate with the given common name, organization, hex serial and key kind, signed
  // by the issuer, and returns its DER bytes.
  static std::string Signer(const std::string& cn, const TestIdentity& issuer, const std::string& serial = "01",
                            TestKeyKind key = TestKeyKind::Ec, const std::string& o = "") {
    CertificateSpec spec{cn, o, serial};
    spec.key = key;
    return test::MakeCertificate(spec, issuer).Der();
  }

  static TestIdentity* root_;
  static TestIdentity* other_;
  static TestIdentity* dnie_;
  std::filesystem::path dir_;
};
// Static members are defined outside the class and stay null until the suite is set up.
TestIdentity* CertificateTest::root_ = nullptr;
TestIdentity* CertificateTest::other_ = nullptr;
TestIdentity* CertificateTest::dnie_ = nullptr;

// Traced: the leading "NOMBRE " and trailing " -" are dropped, giving "APELLIDOS NOMBRE - NIF
// 00000000T", and outer spaces are trimmed. "(AUTENTICACIÓN)" names, the "AC" name, an empty name
// and an X25519 key are not signers; for the X25519 case the name falls back to "Certificado raíz
// de" and the trimmed organization.
TEST_F(CertificateTest, SignersAndTheirNames) {
  struct Case {
    std::string cn;
    TestKeyKind key;
    bool signer;
    std::string name;
  } cases[] = {
      {"NOMBRE APELLIDOS NOMBRE - NIF 00000000T -", TestKeyKind::Ec, true, "APELLIDOS NOMBRE - NIF 00000000T"},
      {"  PEREZ GARCIA JUAN  ", TestKeyKind::Ec, true, "PEREZ GARCIA JUAN"},
      {"NOMBREFIRMANTE", TestKeyKind::Ec, true, "NOMBREFIRMANTE"},
      {"APELLIDOS NOMBRE (AUTENTICACIÓN)", TestKeyKind::Ec, false, "APELLIDOS NOMBRE (AUTENTICACIÓN)"},
      {"AC FNMT Usuarios", TestKeyKind::Ec, false, "AC FNMT Usuarios"},
      {"", TestKeyKind::Ec, false, ""},
      {"LLAVE SIN FIRMA", TestKeyKind::X25519, false, "Certificado raíz de ENTIDAD CON ESPACIOS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cn);
    const std::string der = Signer(c.cn, *root_, "01", c.key, "  ENTIDAD CON ESPACIOS ");
    EXPECT_EQ(IsSignerCertificate(der), c.signer);
    EXPECT_EQ(CertificateDisplayName(der), c.name);
  }
  EXPECT_TRUE(IsSignerCertificate(Signer("RSA FIRMANTE", *root_, "01", TestKeyKind::Rsa)));
  // Bytes that do not parse as a certificate are neither a signer nor named.
  EXPECT_FALSE(IsSignerCertificate("no es un certificado"));
  EXPECT_EQ(CertificateDisplayName("no es un certificado"), "");
}

TEST_F(CertificateTest, IssuersAndSerials) {
  // Organization and common name are joined as "O - CN"; the "AC DNIE" issuer is described as an
  // electronic identity card, and when one part is empty the other stands alone.
  EXPECT_EQ(IssuerDescription(Signer("A", *root_)), "LABORATORIO DE PRUEBAS - AC RAIZ DE PRUEBAS");
  EXPECT_EQ(IssuerDescription(Signer("A", *dnie_)), "DNI electrónico \"AC DNIE 001\"");
  const TestIdentity onlyCn = test::MakeRoot({"SOLO NOMBRE", ""});
  EXPECT_EQ(IssuerDescription(Signer("A", onlyCn)), "SOLO NOMBRE");
  const TestIdentity onlyO = test::MakeRoot({"", "SOLO ORGANIZACION"});
  EXPECT_EQ(IssuerDescription(Signer("A", onlyO)), "SOLO ORGANIZACION");

  // Serials print as upper-case hex of the DER integer bytes.
  EXPECT_EQ(SerialText(Signer("A", *root_, "0a1b2c")), "0A1B2C");
  // A serial whose first byte has its high bit set carries a zero byte in front.
  EXPECT_EQ(SerialText(Signer("A", *root_, "80ff")), "0080FF");
}

// Validity is shown in local time: under UTC the start is 03:04:05; under "CET-1", one hour ahead,
// the format "h.nn" turns it into "4.04", hour unpadded and no seconds. With true, a sentence
// naming the certificate kind heads the text.
TEST_F(CertificateTest, DescriptionShowsValidityWithDateAndTimeInLocalTime) {
  const std::string der = Signer("NOMBRE APELLIDOS NOMBRE - NIF 00000000T -", *root_, "1F");
  test::ScopedTimeZone utc("UTC0");
  const std::string body =
      " - Emitido por: \"LABORATORIO DE PRUEBAS - AC RAIZ DE PRUEBAS\".\n"
      " - A nombre de: \"APELLIDOS NOMBRE - NIF 00000000T\".\n"
      " - Con número de serie: \"1F\".\n"
      " - Válido desde: 02/01/2020 03:04:05\n"
      " - Válido hasta: 01/01/2030 00:00:00";
  EXPECT_EQ(CertificateDescription(der, false), body);
  EXPECT_EQ(CertificateDescription(der, true),
            "Documento firmado digitalmente mediante el siguiente \"Certificado de Firma Digital\":\n\n" + body);
  {
    test::ScopedTimeZone madrid("CET-1");
    UserLocale locale = CurrentLocale();
    const UserLocale saved = locale;
    locale.shortDateFormat = "yyyy-mm-dd";
    locale.dateSeparator = '-';
    locale.timeFormat = "h.nn";
    SetCurrentLocale(locale);
    const std::string text = CertificateDescription(der, false);
    // The locale is restored right after the one call that needs it.
    SetCurrentLocale(saved);
    EXPECT_NE(text.find(" - Válido desde: 2020-01-02 4.04\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" - Válido hasta: 2030-01-01 1.00"), std::string::npos) << text;
  }
}

// The root may be given as DER or PEM. Another root, or the RSA root with another key, gives
// Incorrect; a file that is not a certificate or is missing gives RootError, the only outcome with
// an error text, and for a missing file that text is the system's own message.
TEST_F(CertificateTest, ValidationAgainstARoot) {
  const std::string der = Signer("NOMBRE FIRMANTE UNO", *root_);
  test::WriteFileBytes(Path("raiz.cer"), root_->Der());
  test::WriteFileBytes(Path("raiz.pem"), root_->Pem());
  test::WriteFileBytes(Path("otra.cer"), other_->Der());
  test::WriteFileBytes(Path("texto.cer"), "esto no es un certificado\n");
  const TestIdentity rsaRoot = test::MakeRoot({"RAIZ RSA", "", "01", 1577934245, 1893456000, TestKeyKind::Rsa});
  test::WriteFileBytes(Path("rsa.cer"), rsaRoot.Der());

  struct Case {
    const char* file;
    ValidationOutcome outcome;
  } cases[] = {
      {"raiz.cer", ValidationOutcome::Correct},   {"raiz.pem", ValidationOutcome::Correct},
      {"otra.cer", ValidationOutcome::Incorrect}, {"rsa.cer", ValidationOutcome::Incorrect},
      {"texto.cer", ValidationOutcome::RootError}, {"no-existe.cer", ValidationOutcome::RootError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const TValidation v = ValidateAgainstRootFile(der, Path(c.file));
    EXPECT_EQ(v.outcome, c.outcome);
    EXPECT_EQ(v.error.empty(), c.outcome != ValidationOutcome::RootError);
  }
  EXPECT_EQ(ValidateAgainstRootFile(der, Path("no-existe.cer")).error, "No such file or directory");
}

// Answers the file dialogs from a script and remembers what they were asked.
class FakeDialogs final : public CertificateFileDialogs {
 public:
  std::optional<std::string> ChooseSaveFile(const std::string& filter, const std::string& defaultExtension,
                                            const std::string& proposedName) override {
    asked.push_back(filter + " " + defaultExtension + " " + proposedName);
    return answer;
  }
  std::optional<std::string> ChooseOpenFile(const std::string& title, const std::string& filter) override {
    asked.push_back(title + " " + filter);
    return answer;
  }
  std::optional<std::string> answer;
  std::vector<std::string> asked;
};

// Answering No shows only the question and opens no dialog. The proposed file name is the raw
// common name with "/" turned into "_" plus ".P12", while the question uses the display name "A/B
// FIRMANTE". A chosen file is replaced by exactly the DER bytes and a second entry confirms it; an
// unwritable path gives a Warning with the system error, and a null certificate shows nothing.
TEST_F(CertificateTest, ExportAsksThenWritesTheDerBytes) {
  const std::string der = Signer("NOMBRE A/B FIRMANTE -", *root_);
  FakeDialogs dialogs;

  Recorder().answers = {false};
  ExportCertificate(&der, dialogs);
  ASSERT_EQ(Recorder().entries.size(), 1u);
  EXPECT_EQ(Recorder().entries[0].kind, MessageKind::YesNo);
  EXPECT_EQ(Recorder().entries[0].title, "Exportar certificado de firma");
  EXPECT_EQ(Recorder().entries[0].text, ExportQuestionText(der));
  EXPECT_EQ(ExportQuestionText(der).rfind(
                "Esta opción exporta a fichero el certificado de firma digital elegido, correspondiente a la firma "
                "de \"A/B FIRMANTE\" para que pueda ser verificado de forma independiente con la entidad emisora "
                "\"LABORATORIO DE PRUEBAS - AC RAIZ DE PRUEBAS\" en caso de requerirse.\n\n",
                0),
            0u);
  // The question points to "vxg verify" and names no Windows tool.
  EXPECT_NE(ExportQuestionText(der).find("vxg verify"), std::string::npos);
  EXPECT_EQ(ExportQuestionText(der).find("Windows"), std::string::npos);
  EXPECT_TRUE(dialogs.asked.empty());

  Recorder().Clear();
  ExportCertificate(&der, dialogs);  // Yes, then the dialog is cancelled
  EXPECT_EQ(dialogs.asked, std::vector<std::string>{std::string(kExportFilter) + " .P12 NOMBRE A_B FIRMANTE -.P12"});
  EXPECT_EQ(Recorder().entries.size(), 1u);

  Recorder().Clear();
  dialogs.answer = Path("exportado.P12");
  test::WriteFileBytes(*dialogs.answer, std::string(10000, 'x'));  // overwritten, not appended to
  ExportCertificate(&der, dialogs);
  EXPECT_EQ(test::ReadFileBytes(*dialogs.answer), der);
  ASSERT_EQ(Recorder().entries.size(), 2u);
  EXPECT_EQ(Recorder().entries[1].text, "Certificado grabado con éxito.");

  Recorder().Clear();
  dialogs.answer = Path("no/existe/aqui.P12");
  ExportCertificate(&der, dialogs);
  ASSERT_EQ(Recorder().entries.size(), 2u);
  EXPECT_EQ(Recorder().entries[1].kind, MessageKind::Warning);
  EXPECT_NE(Recorder().entries[1].text.find("No such file or directory"), std::string::npos);

  Recorder().Clear();
  ExportCertificate(nullptr, dialogs);
  EXPECT_TRUE(Recorder().entries.empty());
}

// A No returns false after only the question. For each root, the open dialog is titled with the
// issuer description; only the matching root returns true, with an untitled Information box, while
// a wrong root and an unreadable file give titled Warnings.
TEST_F(CertificateTest, ValidateAsksChoosesARootAndShowsTheOutcome) {
  const std::string der = Signer("NOMBRE FIRMANTE UNO", *root_);
  test::WriteFileBytes(Path("raiz.cer"), root_->Der());
  test::WriteFileBytes(Path("otra.cer"), other_->Der());
  test::WriteFileBytes(Path("texto.cer"), "esto no es un certificado\n");
  FakeDialogs dialogs;

  Recorder().answers = {false};
  EXPECT_FALSE(ValidateCertificate(der, dialogs));
  ASSERT_EQ(Recorder().entries.size(), 1u);
  EXPECT_EQ(Recorder().entries[0].title, "Verificar autenticidad de la firma");
  const std::string question = Recorder().entries[0].text;
  EXPECT_EQ(question.rfind("Verificar la autenticidad de una firma consiste en asegurarse de que el certificado de "
                           "firma digital utilizado realmente fue emitido por quien dice estarlo, en este caso "
                           "\"LABORATORIO DE PRUEBAS - AC RAIZ DE PRUEBAS\".\n\n",
                           0),
            0u);
  EXPECT_NE(question.find("vxg verify"), std::string::npos);
  EXPECT_EQ(question.find(".P7B"), std::string::npos);
  EXPECT_NE(question.find("\n\n¿ Continuamos (necesitará el certificado raiz) ?"), std::string::npos);
  EXPECT_TRUE(dialogs.asked.empty());

  struct Case {
    const char* file;
    bool result;
    MessageKind kind;
    std::string title;
    std::string start;
  } cases[] = {
      {"raiz.cer", true, MessageKind::Information, "",
       "Validación CORRECTA\n\nEl certificado digital a nombre de \"FIRMANTE UNO\" fue realmente emitido por "
       "\"LABORATORIO DE PRUEBAS - AC RAIZ DE PRUEBAS\".\n\nNOTA: Puede exportar"},
      {"otra.cer", false, MessageKind::Warning, "VERIFICACION NEGATIVA",
       "¡¡ Validación INCORRECTA !!\n\nEl certificado digital a nombre de \"FIRMANTE UNO\" NO FUE realmente emitido "
       "por \"LABORATORIO DE PRUEBAS - AC RAIZ DE PRUEBAS\".\n\nNOTA: Algunas administraciones"},
      {"texto.cer", false, MessageKind::Warning, "ERROR EN EL CERTIFICADO RAIZ",
       "El fichero proporcionado como certificado raiz NO es válido, por lo que no se ha podido comprobar la "
       "autenticidad de la firma, ni positiva ni negativamente.\n\nError: El fichero no contiene"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Recorder().Clear();
    dialogs.asked.clear();
    dialogs.answer = Path(c.file);
    EXPECT_EQ(ValidateCertificate(der, dialogs), c.result);
    EXPECT_EQ(dialogs.asked, std::vector<std::string>{"Leer certificado raiz de LABORATORIO DE PRUEBAS - AC RAIZ DE "
                                                      "PRUEBAS " + std::string(kRootFilter)});
    ASSERT_EQ(Recorder().entries.size(), 2u);
    EXPECT_EQ(Recorder().entries[1].kind, c.kind);
    EXPECT_EQ(Recorder().entries[1].title, c.title);
    EXPECT_EQ(Recorder().entries[1].text.rfind(c.start, 0), 0u) << Recorder().entries[1].text;
  }
  // Recorder is cleared at the start of each case, so this counts only the last case's beep, from
  // its Warning.
  EXPECT_EQ(Recorder().beeps, 1);  // the warning box beeps

  Recorder().Clear();
  // A cancelled dialog returns false, leaving only the question.
  dialogs.answer.reset();
  EXPECT_FALSE(ValidateCertificate(der, dialogs));
  EXPECT_EQ(Recorder().entries.size(), 1u);
}

}  // namespace
}  // namespace pel
