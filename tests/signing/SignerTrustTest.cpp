// Whether signers are trusted, on signed messages made here with OpenSSL: the chain to a
// trusted root (given by the reader or found in a private system-style store), validity
// at the signing time the signature states, and the key usage.
#include <gtest/gtest.h>

#include <unistd.h>

#include <ctime>
#include <filesystem>

#include "common/SigningFixtures.h"
#include "common/TestSupport.h"
#include "signing/SignedContainer.h"
#include "signing/SignerTrust.h"

namespace pel {
namespace {

using test::CertificateSpec;
using test::Day;
using test::TestIdentity;

// Expected verdict texts are compared verbatim with TrustText, so any rewording of the product's
// messages must be copied here.
constexpr const char* kTrusted =
    "Firmante verificado: su certificado procede de una entidad de confianza. No se comprueba si el certificado ha "
    "sido revocado.";
constexpr const char* kUntrusted = "Firmante no verificado: su certificado no procede de una entidad de confianza.";
constexpr const char* kUnknownIssuer = "Firmante no verificado: no se encuentra la entidad que emitió su certificado.";
constexpr const char* kExpired =
    "Firmante no verificado: su certificado había caducado o aún no era válido en la fecha de la firma.";
constexpr const char* kNotForSigning = "Firmante no verificado: su certificado no permite firmar.";

// The default span, 2 January 2020 to 1 January 2030, covers the mid-2021 signing time that most
// cases use. Callers narrow or move it to test expiry.
CertificateSpec Dated(const char* cn, const char* serial, int64_t from = Day(2020, 1, 2), int64_t to = Day(2030, 1, 1)) {
  CertificateSpec spec{cn, "", serial};
  spec.notBefore = from;
  spec.notAfter = to;
  return spec;
}

class SignerTrustTest : public ::testing::Test {
 protected:
  // The root is valid from 2005, which is earlier than every certificate below it. Each expiry
  // case therefore tests the signer's own dates or its issuer's, never the root's.
  static void SetUpTestSuite() {
    CertificateSpec root{"AC RAIZ DE CONFIANZA", "ENTIDAD DE CONFIANZA", "01"};
    root.notBefore = Day(2005, 1, 1);
    root_ = new TestIdentity(test::MakeRoot(root));
    // Same name, another key: a root anybody could make to pass for the real one.
    forgedRoot_ = new TestIdentity(test::MakeRoot(root));
    stranger_ = new TestIdentity(test::MakeRoot({"AC CASERA", "NADIE", "02"}));
    CertificateSpec intermediate = Dated("AC INTERMEDIA", "03", Day(2006, 1, 1));
    intermediate.ca = true;
    intermediate_ = new TestIdentity(test::MakeCertificate(intermediate, *root_));
    // This authority expired on 1 January 2019, so anything it issued is judged against an issuer
    // that is already out of date in 2021.
    CertificateSpec expiredCa = Dated("AC CADUCADA", "04", Day(2006, 1, 1), Day(2019, 1, 1));
    expiredCa.ca = true;
    expiredCa_ = new TestIdentity(test::MakeCertificate(expiredCa, *root_));

    good_ = new TestIdentity(test::MakeCertificate(Dated("FIRMANTE VIGENTE", "10"), *root_));
    // old_ is valid only from 2015 through 1 January 2019, which brackets the before-expiry and
    // after-expiry cases.
    old_ = new TestIdentity(test::MakeCertificate(Dated("FIRMANTE ANTIGUO", "11", Day(2015, 1, 1), Day(2019, 1, 1)), *root_));
    CertificateSpec encipher = Dated("FIRMANTE CIFRADO", "12");
    // The key usage is critical and has no signing bit, which gives the "not for signing" verdict.
    encipher.keyUsage = "critical,keyEncipherment";
    encipher_ = new TestIdentity(test::MakeCertificate(encipher, *root_));
    CertificateSpec nonRepudiation = Dated("FIRMANTE NO REPUDIO", "13");
    // Non-repudiation alone counts as permission to sign, as the table expects a trusted verdict
    // for it.
    nonRepudiation.keyUsage = "critical,nonRepudiation";
    nonRepudiation_ = new TestIdentity(test::MakeCertificate(nonRepudiation, *root_));
    belowIntermediate_ = new TestIdentity(test::MakeCertificate(Dated("FIRMANTE INTERMEDIO", "14"), *intermediate_));
    belowExpired_ = new TestIdentity(test::MakeCertificate(Dated("FIRMANTE DE CADUCADA", "15"), *expiredCa_));
    homeMade_ = new TestIdentity(test::MakeCertificate(Dated("FIRMANTE CASERO", "16"), *stranger_));
    forged_ = new TestIdentity(test::MakeCertificate(Dated("FIRMANTE FALSO", "17"), *forgedRoot_));
    // Issued by good_, which is an ordinary signer and not marked as an authority. This exercises
    // the check that an issuer may issue certificates.
    belowLeaf_ = new TestIdentity(test::MakeCertificate(Dated("FIRMANTE DE FIRMANTE", "18"), *good_));
  }
  static void TearDownTestSuite() {
    for (TestIdentity* id : {root_, forgedRoot_, stranger_, intermediate_, expiredCa_, good_, old_, encipher_,
                             nonRepudiation_, belowIntermediate_, belowExpired_, homeMade_, forged_, belowLeaf_})
      delete id;
  }

  // The verdict on the signer of a message it signed at `when`, carrying `carried` too.
  static SignerTrust Verdict(const TestIdentity& signer, std::optional<int64_t> when,
                             const std::vector<const TestIdentity*>& carried,
                             const std::vector<const TestIdentity*>& anchors) {
    const auto message =
        UnwrapSignedData(test::SignContent(test::SignatureFieldsDocument(), {{&signer, {"1:X"}, when}}, carried));
    // A message that fails to unwrap records a failure and yields a default verdict, so the table
    // loop goes on to the next case.
    EXPECT_TRUE(message.has_value());
    if (!message) return {};
    std::vector<std::string> roots;
    for (const TestIdentity* anchor : anchors) roots.push_back(anchor->Der());
    // CheckCertificates takes certificates and signing times as parallel lists and returns one
    // verdict per certificate. The anchors are passed as DER.
    const std::vector<SignerTrust> verdicts =
        CheckCertificates(message->layer.certificates, message->layer.signingTimes, roots);
    EXPECT_EQ(verdicts.size(), message->layer.certificates.size());
    // The signer's certificate comes first in the message, ahead of the carried ones, so
    // verdicts[0] is the signer's.
    return verdicts.empty() ? SignerTrust{} : verdicts[0];
  }

  static TestIdentity *root_, *forgedRoot_, *stranger_, *intermediate_, *expiredCa_, *good_, *old_, *encipher_,
      *nonRepudiation_, *belowIntermediate_, *belowExpired_, *homeMade_, *forged_, *belowLeaf_;
};
TestIdentity *SignerTrustTest::root_, *SignerTrustTest::forgedRoot_, *SignerTrustTest::stranger_,
    *SignerTrustTest::intermediate_, *SignerTrustTest::expiredCa_, *SignerTrustTest::good_, *SignerTrustTest::old_,
    *SignerTrustTest::encipher_, *SignerTrustTest::nonRepudiation_, *SignerTrustTest::belowIntermediate_,
    *SignerTrustTest::belowExpired_, *SignerTrustTest::homeMade_, *SignerTrustTest::forged_,
    *SignerTrustTest::belowLeaf_;

TEST_F(SignerTrustTest, EachOutcomeHasItsReason) {
  // Mid-2021 falls within every signer's default validity and within every authority's except
  // expiredCa_.
  const std::optional<int64_t> in2021 = Day(2021, 6, 1);
  struct Case {
    const char* what;
    const TestIdentity* signer;
    std::optional<int64_t> when;
    std::vector<const TestIdentity*> carried;
    std::vector<const TestIdentity*> anchors;
    const char* text;
  } cases[] = {
      {"a root nobody trusts, not carried", homeMade_, in2021, {}, {}, kUnknownIssuer},
      {"a root nobody trusts, carried", homeMade_, in2021, {stranger_}, {}, kUntrusted},
      {"a trusted root's signer, root not carried", good_, in2021, {}, {}, kUnknownIssuer},
      {"the root is trusted", good_, in2021, {}, {root_}, kTrusted},
      {"the root trusted and carried", good_, in2021, {root_}, {root_}, kTrusted},
      {"another root trusted", homeMade_, in2021, {stranger_}, {root_}, kUntrusted},
      {"a signer is no anchor of its own when only its root is carried", good_, in2021, {root_}, {}, kUntrusted},
      {"the intermediate carried", belowIntermediate_, in2021, {intermediate_}, {root_}, kTrusted},
      {"the intermediate missing", belowIntermediate_, in2021, {}, {root_}, kUnknownIssuer},
      {"an intermediate the reader trusts", belowIntermediate_, in2021, {}, {intermediate_}, kTrusted},
      {"signed before it expired, checked after", old_, Day(2018, 6, 1), {}, {root_}, kTrusted},
      {"signed after it expired", old_, Day(2019, 6, 1), {}, {root_}, kExpired},
      {"signed before it was valid", good_, Day(2019, 6, 1), {}, {root_}, kExpired},
      {"no stated time is judged now", old_, std::nullopt, {}, {root_}, kExpired},
      {"the issuer had expired at the signing time", belowExpired_, in2021, {expiredCa_}, {root_},
       "Firmante no verificado: el certificado de la entidad que emitió el suyo había caducado o aún no era válido en "
       "la fecha de la firma."},
      {"key usage without signing", encipher_, in2021, {}, {root_}, kNotForSigning},
      {"key usage of non-repudiation", nonRepudiation_, in2021, {}, {root_}, kTrusted},
      {"a forged root of the same name", forged_, in2021, {}, {root_},
       "Firmante no verificado: su certificado no está firmado por la entidad que figura como emisora."},
      {"issued by a signer, not an authority", belowLeaf_, in2021, {good_}, {root_},
       "Firmante no verificado: la entidad que emitió su certificado no está autorizada para emitir certificados."},
  };
  // The cases separate an issuer that cannot be found (not carried, not an anchor) from a chain
  // that builds but ends at an untrusted root. For dates, old_ signed on 1 June 2018 is trusted,
  // signed on 1 June 2019 it is expired, and with no stated time it is judged now, which is past
  // 2019, so expired.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SignerTrust verdict = Verdict(*c.signer, c.when, c.carried, c.anchors);
    EXPECT_STREQ(TrustText(verdict.reason), c.text);
    // The flag must agree with the text: trusted is true only when the reason reads as trusted.
    EXPECT_EQ(verdict.trusted, std::string(c.text) == kTrusted);
  }
}

TEST_F(SignerTrustTest, TheStatedSigningTimeIsKeptBesideItsCertificate) {
  const auto stated = UnwrapSignedData(test::SignContent(
      test::SignatureFieldsDocument(), {{good_, {}, Day(2021, 3, 4)}, {old_, {}, Day(2018, 5, 6)}}, {root_}));
  ASSERT_TRUE(stated.has_value());
  // The root is carried as a third certificate, so the times list has three entries, kept at the
  // same index as the certificate each belongs to.
  ASSERT_EQ(stated->layer.certificates.size(), 3u);
  ASSERT_EQ(stated->layer.signingTimes.size(), 3u);
  EXPECT_EQ(stated->layer.signingTimes[0], Day(2021, 3, 4));
  EXPECT_EQ(stated->layer.signingTimes[1], Day(2018, 5, 6));
  EXPECT_EQ(stated->layer.signingTimes[2], std::nullopt);  // the root signed nothing

  // OpenSSL states the moment of signing when it is not told one.
  const auto now = UnwrapSignedData(test::SignContent(test::SignatureFieldsDocument(), {{good_, {}}}));
  ASSERT_TRUE(now.has_value() && now->layer.signingTimes.size() == 1u && now->layer.signingTimes[0]);
  // The stated time must fall within 300 seconds of the test's clock.
  EXPECT_NEAR(static_cast<double>(*now->layer.signingTimes[0]), static_cast<double>(std::time(nullptr)), 300);
}

// The system's store as OpenSSL finds it: a bundle file or a hashed folder, moved here
// with SSL_CERT_FILE and SSL_CERT_DIR.
TEST_F(SignerTrustTest, TheSystemStoreIsAnAnchor) {
  // With no environment variable set, nothing vouches for good_, so any later trusted verdict
  // comes from the files written here.
  EXPECT_FALSE(Verdict(*good_, Day(2021, 6, 1), {}, {}).trusted) << "the pinned store is empty";
  // The process id in the folder name keeps concurrent test runs from sharing files.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("pelmora-sistema-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "hashed");
  // The bundle lists stranger_ before root_, so root_ must be found even when it is not the first
  // entry.
  ASSERT_TRUE(test::WriteFileBytes((dir / "bundle.pem").string(), stranger_->Pem() + root_->Pem()));
  // The file is named as OpenSSL's hashed-directory lookup expects, so the folder alone can locate
  // root_.
  ASSERT_TRUE(test::WriteFileBytes((dir / "hashed" / test::HashedStoreName(*root_)).string(), root_->Pem()));
  {
    // Each variable holds only inside its own braces; the final check relies on both being gone.
    test::ScopedEnvironment file("SSL_CERT_FILE", (dir / "bundle.pem").string());
    const SignerTrust verdict = Verdict(*good_, Day(2021, 6, 1), {}, {});
    EXPECT_TRUE(verdict.trusted);
    EXPECT_STREQ(TrustText(verdict.reason), kTrusted);
  }
  {
    test::ScopedEnvironment folder("SSL_CERT_DIR", (dir / "hashed").string());
    EXPECT_TRUE(Verdict(*good_, Day(2021, 6, 1), {}, {}).trusted);
    // The store's roots follow the same rules as the reader's.
    EXPECT_STREQ(TrustText(Verdict(*old_, Day(2019, 6, 1), {}, {}).reason), kExpired);
  }
  EXPECT_FALSE(Verdict(*good_, Day(2021, 6, 1), {}, {}).trusted) << "the store is asked afresh each time";
  std::filesystem::remove_all(dir);
}

TEST_F(SignerTrustTest, RootFilesAreDerOrPemBundles) {
  // DER, single PEM and PEM bundles all come back as DER certificates, in the order they appear in
  // the input.
  EXPECT_EQ(TrustRootsFromBytes(root_->Der()), std::vector<std::string>{root_->Der()});
  EXPECT_EQ(TrustRootsFromBytes(root_->Pem()), std::vector<std::string>{root_->Der()});
  EXPECT_EQ(TrustRootsFromBytes(root_->Pem() + "\n" + stranger_->Pem()),
            (std::vector<std::string>{root_->Der(), stranger_->Der()}));
  // Unreadable or empty bytes give no roots rather than an error.
  EXPECT_TRUE(TrustRootsFromBytes("no es un certificado\n").empty());
  EXPECT_TRUE(TrustRootsFromBytes("").empty());

  const std::string dir = test::EmptyTrustStoreFolder();
  std::string error;
  // A missing file yields no roots and fills in the error text.
  EXPECT_TRUE(ReadTrustRootFile(dir + "/no-existe.cer", error).empty());
  EXPECT_FALSE(error.empty());
  error.clear();
  // A file that exists but holds no certificate gets this exact message.
  EXPECT_TRUE(ReadTrustRootFile(test::EmptyTrustStoreFile(), error).empty());
  EXPECT_EQ(error, "El fichero no contiene un certificado X.509 (DER o PEM).");
  // Damaged bytes among the anchors are skipped, not fatal.
  const TrustStore store({"basura", root_->Der()});
  // Despite the damaged entry, root_ still anchors good_.
  EXPECT_TRUE(store.Check(good_->Der(), Day(2021, 6, 1), {}).trusted);
  EXPECT_STREQ(TrustText(store.Check("basura", std::nullopt, {}).reason),
               "Firmante no verificado: su certificado está dañado y no se puede leer.");
}

}  // namespace
}  // namespace pel
