// `vxg verify` run as a process on signed documents made here with OpenSSL, and the
// certificates of `vxg info`. The programs inherit the test's empty private certificate
// store (TestSupport) unless a test gives them one of its own.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QDir>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <map>
#include <string>

#include "common/SigningFixtures.h"
#include "common/TestSupport.h"

namespace pel {
namespace {

using test::TestIdentity;

struct VxgRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

constexpr const char* kTrusted =
    "Firmante verificado: su certificado procede de una entidad de confianza. No se comprueba si el certificado ha "
    "sido revocado.";
constexpr const char* kUntrusted = "Firmante no verificado: su certificado no procede de una entidad de confianza.";
constexpr const char* kUnknownIssuer = "Firmante no verificado: no se encuentra la entidad que emitió su certificado.";
constexpr const char* kExpired =
    "Firmante no verificado: su certificado había caducado o aún no era válido en la fecha de la firma.";
constexpr const char* kNotForSigning = "Firmante no verificado: su certificado no permite firmar.";

// `extra` adds to (or replaces in) the test's own environment.
VxgRun Vxg(const QStringList& args, const std::map<QString, QString>& extra = {}) {
  QProcess p;
  // Local times and date formats of the descriptions are pinned.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TZ", "UTC0");
  env.insert("LC_ALL", "C");
  env.insert("LANG", "C");
  for (const auto& [name, value] : extra) env.insert(name, value);
  p.setProcessEnvironment(env);
  p.start(QString(PELMORA_BIN_DIR) + "/vxg", args);
  VxgRun r;
  if (!p.waitForFinished(60000)) return r;
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
  r.out = p.readAllStandardOutput().toStdString();
  r.err = p.readAllStandardError().toStdString();
  return r;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class VxgVerifyTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new TestIdentity(test::MakeRoot({"AC RAIZ DE PRUEBAS", "LABORATORIO DE PRUEBAS"}));
    other_ = new TestIdentity(test::MakeRoot({"OTRA RAIZ", "OTRA ENTIDAD"}));
    one_ = new TestIdentity(test::MakeCertificate({"NOMBRE APELLIDOS NOMBRE - NIF 00000000T -", "", "0A1B"}, *root_));
    two_ = new TestIdentity(test::MakeCertificate({"FIRMANTE DOS", "", "0C"}, *root_));
    auth_ = new TestIdentity(test::MakeCertificate({"FIRMANTE DOS (AUTENTICACIÓN)", "", "0D"}, *root_));
    stranger_ = new TestIdentity(test::MakeCertificate({"FIRMANTE AJENO", "", "0E"}, *other_));
  }
  static void TearDownTestSuite() {
    for (TestIdentity* id : {root_, other_, one_, two_, auth_, stranger_}) delete id;
  }
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString Write(const char* name, const std::string& bytes) {
    const QString path = dir_.filePath(name);
    test::WriteFileBytes(path.toStdString(), bytes);
    return path;
  }
  // Signed by one and two, carrying an authentication certificate as well (a root carried
  // in the message would count as a signer: only the FNMT's are told apart, by name).
  QString SignedFile() {
    return Write("firmado.vxgs",
                 test::SignContent(test::SignatureFieldsDocument(),
                                   {{one_, {"1:NOMBRE APELLIDOS NOMBRE - NIF 00000000T"}}, {two_, {"2:FIRMANTE DOS"}}},
                                   {auth_}));
  }

  static TestIdentity *root_, *other_, *one_, *two_, *auth_, *stranger_;
  QTemporaryDir dir_;
};
TestIdentity *VxgVerifyTest::root_, *VxgVerifyTest::other_, *VxgVerifyTest::one_, *VxgVerifyTest::two_,
    *VxgVerifyTest::auth_, *VxgVerifyTest::stranger_;

TEST_F(VxgVerifyTest, DescribesEverySignerCertificate) {
  const VxgRun r = Vxg({"verify", SignedFile()});
  // Nobody vouches for the test's own root.
  ASSERT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(Count(r.out, "Documento firmado digitalmente mediante el siguiente \"Certificado de Firma Digital\":\n\n"),
            2u);
  EXPECT_NE(r.out.find(" - Emitido por: \"LABORATORIO DE PRUEBAS - AC RAIZ DE PRUEBAS\".\n"
                       " - A nombre de: \"APELLIDOS NOMBRE - NIF 00000000T\".\n"
                       " - Con número de serie: \"0A1B\".\n - Válido desde: "),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(" - A nombre de: \"FIRMANTE DOS\".\n"), std::string::npos);
  EXPECT_EQ(r.out.find("AUTENTICACI"), std::string::npos);  // no signer, not described
  EXPECT_NE(r.out.find("03:04:05"), std::string::npos) << r.out;
  EXPECT_LT(r.out.find("APELLIDOS NOMBRE"), r.out.find("FIRMANTE DOS"));
  // Each description is followed by its signer's trust, on a line of its own.
  EXPECT_EQ(Count(r.out, std::string("\n") + kUnknownIssuer + "\n"), 2u) << r.out;
  EXPECT_LT(r.out.find(kUnknownIssuer), r.out.find("FIRMANTE DOS"));
  EXPECT_EQ(r.out.substr(r.out.size() - std::string(kUnknownIssuer).size() - 1), std::string(kUnknownIssuer) + "\n");
}

TEST_F(VxgVerifyTest, TrustedRootsDecideTheExitStatus) {
  const QString file = SignedFile();
  const QString der = Write("raiz.cer", root_->Der());
  const VxgRun trusted = Vxg({"verify", file, "--trust-root", der});
  EXPECT_EQ(trusted.exitCode, 0) << trusted.err;
  EXPECT_EQ(Count(trusted.out, std::string("\n") + kTrusted + "\n"), 2u) << trusted.out;
  EXPECT_EQ(Count(trusted.out, "Documento firmado digitalmente mediante"), 2u);

  // PEM as well as DER; the option is repeatable, and a root that vouches for nobody here
  // takes nothing away.
  const QString pem = Write("raiz.pem", root_->Pem());
  EXPECT_EQ(Vxg({"verify", file, "--trust-root", pem}).exitCode, 0);
  const QString otherRoot = Write("otra.cer", other_->Der());
  EXPECT_EQ(Vxg({"verify", file, "--trust-root", otherRoot}).exitCode, 1);
  EXPECT_EQ(Vxg({"verify", file, "--trust-root", otherRoot, "--trust-root", pem}).exitCode, 0);

  // A system-style store: a bundle file, or a folder hashed as c_rehash names it.
  Write("sistema.pem", other_->Pem() + root_->Pem());
  ASSERT_TRUE(QDir(dir_.path()).mkdir("hashed"));
  Write(("hashed/" + test::HashedStoreName(*root_)).c_str(), root_->Pem());
  EXPECT_EQ(Vxg({"verify", file}, {{"SSL_CERT_FILE", dir_.filePath("sistema.pem")}}).exitCode, 0);
  const VxgRun hashed = Vxg({"verify", file}, {{"SSL_CERT_DIR", dir_.filePath("hashed")}});
  EXPECT_EQ(hashed.exitCode, 0) << hashed.out;
  EXPECT_EQ(Count(hashed.out, kTrusted), 2u);

  // One signer nobody vouches for is enough to fail.
  const QString mixed =
      Write("mezcla.vxgs", test::SignContent(test::SignatureFieldsDocument(), {{one_, {}}, {stranger_, {}}}, {other_}));
  const VxgRun some = Vxg({"verify", mixed, "--trust-root", der});
  EXPECT_EQ(some.exitCode, 1);
  EXPECT_EQ(Count(some.out, kTrusted), 1u);
  // The stranger's self-made root is carried, so nothing vouches for it; carried, that
  // root counts as a signer too (only the FNMT's roots are told apart, by name).
  EXPECT_EQ(Count(some.out, kUntrusted), 2u) << some.out;
  EXPECT_LT(some.out.find(kTrusted), some.out.find("FIRMANTE AJENO"));

  // A root file that holds no certificate is refused before anything is checked.
  for (const QString& bad : {Write("texto.pem", "no es un certificado\n"), dir_.filePath("no-existe.pem")}) {
    SCOPED_TRACE(bad.toStdString());
    const VxgRun r = Vxg({"verify", file, "--trust-root", bad});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("como certificado de confianza"), std::string::npos) << r.err;
  }
}

// Validity is judged at the signing time each signature states; the key usage must allow
// signing.
TEST_F(VxgVerifyTest, UntrustedSignersSayWhy) {
  auto dated = [](const char* cn, const char* serial, int64_t from, int64_t to) {
    test::CertificateSpec s{cn, "", serial};
    s.notBefore = from;
    s.notAfter = to;
    return s;
  };
  const TestIdentity old(
      test::MakeCertificate(dated("FIRMANTE ANTIGUO", "21", test::Day(2020, 2, 1), test::Day(2021, 1, 1)), *root_));
  test::CertificateSpec encipherSpec = dated("FIRMANTE CIFRADO", "22", test::Day(2020, 1, 1), test::Day(2030, 1, 1));
  encipherSpec.keyUsage = "critical,keyEncipherment";
  const TestIdentity encipher(test::MakeCertificate(encipherSpec, *root_));
  const QString root = Write("raiz.cer", root_->Der());
  struct Case {
    const char* file;
    const TestIdentity* signer;
    int64_t when;
    int exitCode;
    const char* text;
  } cases[] = {
      {"caducado.vxgs", &old, test::Day(2021, 6, 1), 1, kExpired},
      {"antiguo.vxgs", &old, test::Day(2020, 6, 1), 0, kTrusted},  // expired since, valid then
      {"cifrado.vxgs", &encipher, test::Day(2021, 6, 1), 1, kNotForSigning},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const QString file =
        Write(c.file, test::SignContent(test::SignatureFieldsDocument(), {{c.signer, {"1:X"}, c.when}}));
    const VxgRun r = Vxg({"verify", file, "--trust-root", root});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_EQ(Count(r.out, std::string("\n") + c.text + "\n"), 1u) << r.out;
  }
}

// The validity bounds follow the clock of the reader's locale, without the time zone that
// Qt's long time formats end in.
TEST_F(VxgVerifyTest, ValidityBoundsInTheReadersLocale) {
  const QString file = SignedFile();
  const struct {
    const char* locale;
    const char* bounds;
  } cases[] = {
      {"es_ES.UTF-8", " - Válido desde: 2/1/20 3:04:05\n - Válido hasta: 1/1/30 0:00:00\n"},
      {"en_US.UTF-8", " - Válido desde: 1/2/20 3:04:05 AM\n - Válido hasta: 1/1/30 12:00:00 AM\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    const VxgRun r = Vxg({"verify", file}, {{"LC_ALL", c.locale}, {"LANG", c.locale}});
    // Nobody vouches for the test's signers: described, but not trusted.
    ASSERT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(Count(r.out, c.bounds), 2u) << r.out;
  }
}

TEST_F(VxgVerifyTest, UnsignedOrTamperedDocumentsAreNotSigned) {
  const std::string signed_ = test::SignContent(test::SignatureFieldsDocument(), {{one_, {}}});
  for (const QString& file : {Write("plano.vxg", test::SignatureFieldsDocument()),
                              Write("alterado.vxgs", test::Tamper(signed_, "[TAM]"))}) {
    SCOPED_TRACE(file.toStdString());
    const VxgRun r = Vxg({"verify", file});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.err, "El documento no está firmado digitalmente.\n");
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(Vxg({"verify", dir_.filePath("no-existe.vxgs")}).exitCode, 2);
  EXPECT_EQ(Vxg({"verify"}).exitCode, 64);
}

TEST_F(VxgVerifyTest, RootValidationOutcomesAndExitCodes) {
  const QString file = SignedFile();
  const VxgRun good = Vxg({"verify", file, "--root", Write("raiz.cer", root_->Der())});
  EXPECT_EQ(good.exitCode, 0) << good.err;
  EXPECT_EQ(Count(good.out, "Validación CORRECTA\n\nEl certificado digital a nombre de \""), 2u) << good.out;
  EXPECT_EQ(Vxg({"verify", file, "--root", Write("raiz.pem", root_->Pem())}).exitCode, 0);

  const VxgRun bad = Vxg({"verify", file, "--root", Write("otra.cer", other_->Der())});
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(Count(bad.out, "VERIFICACION NEGATIVA: ¡¡ Validación INCORRECTA !!"), 2u) << bad.out;

  // One signer from another issuer is enough to fail.
  const QString mixed = Write("mezcla.vxgs", test::SignContent(test::SignatureFieldsDocument(), {{one_, {}}, {stranger_, {}}}));
  const VxgRun some = Vxg({"verify", mixed, "--root", dir_.filePath("raiz.cer")});
  EXPECT_EQ(some.exitCode, 1);
  EXPECT_EQ(Count(some.out, "Validación CORRECTA"), 1u);
  EXPECT_NE(some.out.find("NO FUE realmente emitido"), std::string::npos);

  for (const QString& root : {Write("texto.cer", "no es un certificado\n"), dir_.filePath("no-existe.cer")}) {
    SCOPED_TRACE(root.toStdString());
    const VxgRun err = Vxg({"verify", file, "--root", root});
    EXPECT_EQ(err.exitCode, 2);
    EXPECT_EQ(err.err.rfind("ERROR EN EL CERTIFICADO RAIZ: El fichero proporcionado como certificado raiz NO es válido", 0), 0u)
        << err.err;
    EXPECT_EQ(err.out, "");
  }
}

TEST_F(VxgVerifyTest, ExportWritesTheCarriedDerBytes) {
  const QString file = SignedFile();
  const QString out = dir_.filePath("exportado.cer");
  const VxgRun r = Vxg({"verify", file, "--export", "3", out});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(test::ReadFileBytes(out.toStdString()), auth_->Der());  // store order, signers or not
  EXPECT_EQ(r.out, "Certificado grabado con éxito.\n");
  for (const char* n : {"0", "5", "x"}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(Vxg({"verify", file, "--export", n, out}).exitCode, 2);
  }
  EXPECT_EQ(Vxg({"verify", file, "--export", "1", dir_.filePath("no/existe.cer")}).exitCode, 2);
  EXPECT_EQ(Vxg({"verify", file, "--export", "1"}).exitCode, 64);
}

TEST_F(VxgVerifyTest, InfoListsTheCertificatesAndTheFilledFields) {
  QProcess p;
  p.start(QString(PELMORA_BIN_DIR) + "/vxg", {"info", SignedFile()});
  ASSERT_TRUE(p.waitForFinished(60000));
  ASSERT_EQ(p.exitCode(), 0);
  const QByteArray out = p.readAllStandardOutput();
  const QJsonObject j = QJsonDocument::fromJson(out).object();
  const QJsonArray certificates = j["certificates"].toArray();
  ASSERT_EQ(certificates.size(), 3);
  const QJsonObject first = certificates[0].toObject();
  EXPECT_EQ(first["subject"].toString(), "NOMBRE APELLIDOS NOMBRE - NIF 00000000T -");
  EXPECT_TRUE(first["signer"].toBool());
  EXPECT_EQ(first["name"].toString(), "APELLIDOS NOMBRE - NIF 00000000T");
  EXPECT_EQ(first["issuer"].toString(), "LABORATORIO DE PRUEBAS - AC RAIZ DE PRUEBAS");
  EXPECT_EQ(first["serial"].toString(), "0A1B");
  EXPECT_FALSE(certificates[2].toObject()["signer"].toBool());
  EXPECT_EQ(certificates[2].toObject()["subject"].toString(), "FIRMANTE DOS (AUTENTICACIÓN)");
  EXPECT_TRUE(out.contains("Documento electrónico firmado digitalmente por\\r\\nAPELLIDOS NOMBRE - NIF 00000000T"))
      << out.toStdString();
  EXPECT_TRUE(out.contains("Documento electrónico firmado digitalmente por\\r\\nFIRMANTE DOS"));
}

TEST_F(VxgVerifyTest, InfoTellsWhetherEachCertificateIsTrusted) {
  const QString file = SignedFile();
  auto certificates = [](const QStringList& args) {
    QProcess p;
    p.start(QString(PELMORA_BIN_DIR) + "/vxg", args);
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object()["certificates"].toArray();
  };
  const QJsonArray plain = certificates({"info", file});
  ASSERT_EQ(plain.size(), 3);
  for (const QJsonValue& c : plain) {
    EXPECT_FALSE(c.toObject()["trusted"].toBool());
    EXPECT_EQ(c.toObject()["trust"].toString(), QString::fromUtf8(kUnknownIssuer));
  }
  const QJsonArray trusted = certificates({"info", file, "--trust-root", Write("raiz.pem", root_->Pem())});
  ASSERT_EQ(trusted.size(), 3);
  for (const QJsonValue& c : trusted) {
    EXPECT_TRUE(c.toObject()["trusted"].toBool());
    EXPECT_EQ(c.toObject()["trust"].toString(), QString::fromUtf8(kTrusted));
  }

  // The option is shared by the commands that open documents; a root that is no
  // certificate is a mistake in the command line.
  const VxgRun bad = Vxg({"info", file, "--trust-root", Write("texto.pem", "nada\n")});
  EXPECT_EQ(bad.exitCode, 64);
  EXPECT_NE(bad.err.find("--trust-root"), std::string::npos) << bad.err;
  EXPECT_EQ(Vxg({"text", file, "--trust-root", dir_.filePath("raiz.pem")}).exitCode, 0);
}

}  // namespace
}  // namespace pel
