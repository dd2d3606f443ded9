#pragma once
// Certificates and signed messages made at run time with OpenSSL, as the lab application
// would make them: a root, certificates it issues, and PKCS#7 signed-data messages whose
// signed attributes carry the signer texts.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;

namespace pel::test {

enum class TestKeyKind { Ec, Rsa, X25519 };

struct CertificateSpec {
  std::string commonName;    // UTF-8; empty: no CN entry
  std::string organization;  // UTF-8; empty: no O entry
  std::string serialHex = "01";
  // Validity bounds in seconds since 1970 (UTC).
  int64_t notBefore = 1577934245;  // 2020-01-02 03:04:05
  int64_t notAfter = 1893456000;   // 2030-01-01 00:00:00
  TestKeyKind key = TestKeyKind::Ec;
  // A keyUsage extension in OpenSSL's configuration form ("critical,keyEncipherment");
  // empty: none.
  std::string keyUsage{};
  // Marks it as an authority (basicConstraints CA:TRUE), as roots always are.
  bool ca = false;
};

// A key pair with its certificate.
class TestIdentity {
 public:
  std::string Der() const;
  std::string Pem() const;
  EVP_PKEY* Key() const { return key_.get(); }
  X509* Cert() const { return cert_.get(); }

  std::shared_ptr<EVP_PKEY> key_;
  std::shared_ptr<X509> cert_;
};

// A self-signed root (a CA certificate).
TestIdentity MakeRoot(const CertificateSpec& spec);
// A certificate issued (signed) by `issuer`.
TestIdentity MakeCertificate(const CertificateSpec& spec, const TestIdentity& issuer);

struct TestSigner {
  const TestIdentity* identity;
  // Each text becomes one signed attribute of its own type (UTF8String values).
  std::vector<std::string> texts;
  // The signing time the signature states (seconds since 1970, UTC); nothing: now, as
  // OpenSSL writes it by itself.
  std::optional<int64_t> signingTime = std::nullopt;
};

// A DER PKCS#7 signed-data message with `content` encapsulated, one signature per signer
// (each signer's certificate included), plus `extraCerts` in the certificate set.
// With `breakLastSignature` the last signer's signature value is damaged afterwards.
std::string SignContent(const std::string& content, const std::vector<TestSigner>& signers,
                        const std::vector<const TestIdentity*>& extraCerts = {}, bool breakLastSignature = false);

// A copy of `bytes` with the first byte after the first occurrence of `needle` changed.
std::string Tamper(const std::string& bytes, const std::string& needle);

// A small plain document with one sheet holding the three signature groups (each a block
// "Firma_Digital_<d>" with one memo "DOCUMENTO ELECTRÓNICO FIRMADO DIGITALMENTE." that is
// also its template) and an ordinary text "Informe 1.5"; with `swapDecimals` it carries
// "[PUNTOCOMA]". Windows-1252 bytes.
std::string SignatureFieldsDocument(bool swapDecimals = false, int sheets = 1);

// The name a hashed certificate folder (SSL_CERT_DIR) gives the certificate, as c_rehash
// names it: its subject's hash in eight hex digits and ".0".
std::string HashedStoreName(const TestIdentity& id);

// Seconds since 1970 (UTC) of a calendar day at noon.
int64_t Day(int year, int month, int day);

// Writes bytes to a file; false when it cannot.
bool WriteFileBytes(const std::string& path, const std::string& bytes);

// Pins the time zone (TZ) for the lifetime of the object, so that local times are known.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz);
  ~ScopedTimeZone();

 private:
  std::string saved_;
  bool had_ = false;
};

}  // namespace pel::test
