/*
 * Builds the OpenSSL test material for the signing tests: keys, self-signed roots and certificates
 * they issue, PKCS#7 signed blobs over document bytes, a sample document with signature field
 * groups, and small helpers for files, dates and the time zone. NewKey and NewCertificate feed
 * MakeRoot and MakeCertificate, whose TestIdentity values SignContent then takes as signers or as
 * carried certificates. Each OpenSSL step goes through Check, which prints the OpenSSL error queue
 * to stderr and throws, so a failed step stops the test instead of leaving a half-built
 * certificate.
 */
#include "common/SigningFixtures.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <stdexcept>

namespace pel::test {
namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    ERR_print_errors_fp(stderr);
    throw std::runtime_error(std::string("OpenSSL fixture: ") + what);
  }
}

std::shared_ptr<EVP_PKEY> NewKey(TestKeyKind kind) {
  EVP_PKEY* key = nullptr;
  switch (kind) {
    // X25519 is a key-agreement algorithm and cannot sign, so such a key can only be a subject
    // key; used as a root's key, X509_sign fails and Check throws.
    case TestKeyKind::Ec: key = EVP_EC_gen("P-256"); break;
    case TestKeyKind::Rsa: key = EVP_RSA_gen(2048); break;
    case TestKeyKind::X25519: key = EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519"); break;
  }
  Check(key != nullptr, "key generation");
  return std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free);
}

void AddEntry(X509_NAME* name, const char* field, const std::string& value) {
  // An empty value adds no entry, so a spec with an empty organization gets a subject with only a
  // CN.
  if (value.empty()) return;
  Check(X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(value.c_str()),
                                   -1, -1, 0) == 1,
        "name entry");
}

std::shared_ptr<X509> NewCertificate(const CertificateSpec& spec, EVP_PKEY* subjectKey, X509* issuerCert,
                                     EVP_PKEY* issuerKey, bool ca) {
  X509* x = X509_new();
  Check(x != nullptr, "X509_new");
  std::shared_ptr<X509> cert(x, X509_free);
  // Version value 2 means X.509 v3, which the extensions added below require.
  X509_set_version(x, 2);
  BIGNUM* bn = nullptr;
  // The serial is read as hex: "0A1B" becomes 0x0A1B, that is 2587; an empty or non-hex string
  // parses no digits, so Check throws.
  Check(BN_hex2bn(&bn, spec.serialHex.c_str()) > 0, "serial");
  Check(BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(x)) != nullptr, "serial");
  BN_free(bn);
  // Bounds are Unix seconds as given; Day(2020, 2, 1), for example, is noon UTC of that day.
  Check(ASN1_TIME_set(X509_getm_notBefore(x), static_cast<time_t>(spec.notBefore)) != nullptr, "notBefore");
  Check(ASN1_TIME_set(X509_getm_notAfter(x), static_cast<time_t>(spec.notAfter)) != nullptr, "notAfter");
  X509_NAME* subject = X509_get_subject_name(x);
  AddEntry(subject, "O", spec.organization);
  AddEntry(subject, "CN", spec.commonName);
  // With no issuer certificate the issuer name is the subject itself, and MakeRoot also signs with
  // the subject's own key, giving a self-signed root.
  Check(X509_set_issuer_name(x, issuerCert ? X509_get_subject_name(issuerCert) : subject) == 1, "issuer");
  Check(X509_set_pubkey(x, subjectKey) == 1, "pubkey");
  auto addExtension = [&](int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // For a root the certificate stands as its own issuer in the extension context.
    X509V3_set_ctx(&ctx, issuerCert ? issuerCert : x, x, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    Check(ext != nullptr, "extension");
    X509_add_ext(x, ext, -1);
    X509_EXTENSION_free(ext);
  };
  // MakeRoot passes ca as true and MakeCertificate passes false, so a leaf is a CA only when
  // spec.ca asks for it.
  if (ca || spec.ca) addExtension(NID_basic_constraints, "critical,CA:TRUE");
  // Uses OpenSSL config syntax such as "critical,keyEncipherment"; empty means no key usage
  // extension at all.
  if (!spec.keyUsage.empty()) addExtension(NID_key_usage, spec.keyUsage.c_str());
  // Signed with the issuer's private key, so the chain checks against the issuer certificate's
  // public key.
  Check(X509_sign(x, issuerKey, EVP_sha256()) > 0, "X509_sign");
  return cert;
}

// One attribute type per signer text; the reader does not look at the type.
int TextAttributeNid(size_t index) {
  // Index 0 maps to the OID ending in .7.1. OBJ_create registers it once per process; later calls
  // find it through OBJ_txt2nid, so repeated signing creates no duplicates.
  const std::string oid = "1.3.6.1.4.1.55555.7." + std::to_string(index + 1);
  int nid = OBJ_txt2nid(oid.c_str());
  if (nid == NID_undef) {
    const std::string name = "pelmoraTestSigner" + std::to_string(index + 1);
    nid = OBJ_create(oid.c_str(), name.c_str(), name.c_str());
  }
  Check(nid != NID_undef, "attribute type");
  return nid;
}

std::string Line(const std::string& s) { return s + "\r\n"; }

std::string TextRecord(double x, double y, const std::string& text) {
  // Coordinates are stored as whole ten-thousandths of a cm: x = 2 gives "20000". The cast
  // truncates, so 1.23456 gives 12345.
  std::string r = Line("[TEXTO]") + Line("POINTS") + Line("1") + Line(std::to_string(static_cast<int>(x * 10000))) +
                  Line(std::to_string(static_cast<int>(y * 10000))) + Line("PEN") + Line("1") + Line("0") +
                  Line("BRUSH") + Line("16777215") + Line("1") + Line(text) + Line("0") + Line("40") + Line("0") +
                  Line("Arial") + Line("0") + Line("N") + Line("[VeR]1") + Line(text) + Line("VER-2") + Line("N") +
                  Line("0") + Line("N") + Line("[/TEXTO]");
  return r;
}

// A memo 8 x 2 cm whose paragraph is also its template, as the lab application writes them.
std::string MemoRecord(double x, double y, const std::string& text) {
  // Same scale as TextRecord. The three points are the top-left corner, the top-right corner (x +
  // 8) and the bottom-left corner (y + 2).
  auto coord = [](double v) { return Line(std::to_string(static_cast<int>(v * 10000))); };
  return Line("[MEMO]") + Line("POINTS") + Line("3") + coord(x) + coord(y) + coord(x + 8) + coord(y) + coord(x) +
         coord(y + 2) + Line("PEN") + Line("1") + Line("0") + Line("BRUSH") + Line("16777215") + Line("1") +
         Line("0") + Line("40") + Line("0") + Line("Arial") + Line("0") + Line("VALIGN 0") + Line("AUTOSIZE NO") +
         Line("[BOLD]") + Line("N") + Line(text) + Line("[/MEMO]") + Line("[BARRAS]") + Line("N") + Line("[VeR]3") +
         Line(text) + Line("VER-2") + Line("N") + Line("0") + Line("N") + Line("[/MEMO]");
}

std::string GroupRecord(int field, double y) {
  return Line("[GRUPO]") + Line("BLO-Firma_Digital_" + std::to_string(field)) +
         MemoRecord(2, y, "DOCUMENTO ELECTR\xd3NICO FIRMADO DIGITALMENTE.") + Line("VER-2") + Line("N") + Line("0") +
         Line("N") + Line("[/GRUPO]");
}

}  // namespace

std::string TestIdentity::Der() const {
  unsigned char* out = nullptr;
  const int n = i2d_X509(cert_.get(), &out);
  Check(n > 0, "i2d_X509");
  std::string der(reinterpret_cast<char*>(out), static_cast<size_t>(n));
  OPENSSL_free(out);
  return der;
}

std::string TestIdentity::Pem() const {
  BIO* bio = BIO_new(BIO_s_mem());
  Check(PEM_write_bio_X509(bio, cert_.get()) == 1, "PEM");
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<size_t>(n));
  BIO_free(bio);
  return pem;
}

TestIdentity MakeRoot(const CertificateSpec& spec) {
  TestIdentity id;
  id.key_ = NewKey(spec.key);
  id.cert_ = NewCertificate(spec, id.key_.get(), nullptr, id.key_.get(), true);
  return id;
}

TestIdentity MakeCertificate(const CertificateSpec& spec, const TestIdentity& issuer) {
  TestIdentity id;
  id.key_ = NewKey(spec.key);
  id.cert_ = NewCertificate(spec, id.key_.get(), issuer.Cert(), issuer.Key(), false);
  return id;
}

std::string SignContent(const std::string& content, const std::vector<TestSigner>& signers,
                        const std::vector<const TestIdentity*>& extraCerts, bool breakLastSignature) {
  // PKCS7_PARTIAL holds off finishing, so signers, attributes and certificates can be added before
  // PKCS7_final digests the content. PKCS7_BINARY keeps the CRLF bytes as they are. Without
  // PKCS7_DETACHED the content is embedded in the output.
  const int flags = PKCS7_BINARY | PKCS7_PARTIAL | PKCS7_NOSMIMECAP;
  PKCS7* p7 = PKCS7_sign(nullptr, nullptr, nullptr, nullptr, flags);
  Check(p7 != nullptr, "PKCS7_sign");
  for (const TestSigner& signer : signers) {
    // Signer infos keep the order of the signers vector, and each signer's certificate goes into
    // the message's store.
    PKCS7_SIGNER_INFO* si = PKCS7_sign_add_signer(p7, signer.identity->Cert(), signer.identity->Key(), EVP_sha256(), flags);
    Check(si != nullptr, "PKCS7_sign_add_signer");
    // Text i gets attribute type i, so a signer's first text, such as "1:X", always uses the .7.1
    // type.
    for (size_t i = 0; i < signer.texts.size(); ++i) {
      ASN1_UTF8STRING* value = ASN1_UTF8STRING_new();
      ASN1_STRING_set(value, signer.texts[i].data(), static_cast<int>(signer.texts[i].size()));
      Check(PKCS7_add_signed_attribute(si, TextAttributeNid(i), V_ASN1_UTF8STRING, value) == 1, "attribute");
    }
    if (signer.signingTime) {
      // add0 hands ownership of `when` to the signer info, which is why it is never freed here.
      ASN1_TIME* when = ASN1_TIME_set(nullptr, static_cast<time_t>(*signer.signingTime));
      Check(when != nullptr && PKCS7_add0_attrib_signing_time(si, when) == 1, "signing time");
    }
  }
  // Carried certificates come after the signers' own. In the verify tests the authentication
  // certificate is therefore third, the one that --export 3 writes.
  for (const TestIdentity* extra : extraCerts) Check(PKCS7_add_certificate(p7, extra->Cert()) == 1, "certificate");
  BIO* data = BIO_new_mem_buf(content.data(), static_cast<int>(content.size()));
  Check(PKCS7_final(p7, data, flags) == 1, "PKCS7_final");
  BIO_free(data);
  STACK_OF(PKCS7_SIGNER_INFO)* infos = PKCS7_get_signer_info(p7);
  // Runs after PKCS7_final, so the message still parses, but one flipped bit in the middle of the
  // last signer's signature makes that signature fail to verify.
  if (breakLastSignature && sk_PKCS7_SIGNER_INFO_num(infos) > 0) {
    ASN1_OCTET_STRING* sig = sk_PKCS7_SIGNER_INFO_value(infos, sk_PKCS7_SIGNER_INFO_num(infos) - 1)->enc_digest;
    sig->data[sig->length / 2] ^= 0x40;
  }
  unsigned char* out = nullptr;
  const int n = i2d_PKCS7(p7, &out);
  Check(n > 0, "i2d_PKCS7");
  std::string der(reinterpret_cast<char*>(out), static_cast<size_t>(n));
  OPENSSL_free(out);
  PKCS7_free(p7);
  return der;
}

std::string Tamper(const std::string& bytes, const std::string& needle) {
  std::string copy = bytes;
  const size_t at = copy.find(needle);
  // The needle needs at least one byte after its first occurrence. That byte has its low bit
  // flipped: a '\r' (0x0D) after "[TAM]" becomes 0x0C.
  if (at == std::string::npos || at + needle.size() >= copy.size()) throw std::runtime_error("Tamper: needle not found");
  copy[at + needle.size()] = static_cast<char>(copy[at + needle.size()] ^ 0x01);
  return copy;
}

std::string SignatureFieldsDocument(bool swapDecimals, int sheets) {
  // Page size 21 by 29.7 cm, portrait, the same [TAM] layout that the thumbnail test rewrites to
  // landscape.
  std::string d = Line("[HEADER]") + Line("") + Line("[/HEADER]") + Line("[TAM]") + Line("21") + Line("29.7") +
                  Line("[S&R]") + Line("[/S&R]");
  if (swapDecimals) d += Line("[PUNTOCOMA]");
  d += Line("[GRID]") + Line("1") + Line("1") + Line("[OBJECTS]");
  // Each sheet repeats one text at (2, 2) and three groups at y = 22, 24 and 26 cm; sheets after
  // the first start with [NEWPAG].
  for (int sheet = 0; sheet < sheets; ++sheet) {
    if (sheet > 0) d += Line("[NEWPAG]");
    d += TextRecord(2, 2, "Informe 1.5");
    for (int field = 1; field <= 3; ++field) d += GroupRecord(field, 20 + 2 * field);
  }
  d += Line("[/OBJECTS]") + Line("[MUECHECKSUM]") + Line("");
  return d;
}

std::string HashedStoreName(const TestIdentity& id) {
  char name[16];
  // Named as c_rehash names store files: the subject hash as 8 hex digits plus ".0".
  std::snprintf(name, sizeof name, "%08lx.0", X509_subject_name_hash(id.Cert()));
  return name;
}

int64_t Day(int year, int month, int day) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  // timegm reads the fields as UTC whatever TZ is set to; noon keeps the same calendar day when
  // shown in most time zones.
  t.tm_hour = 12;
  return static_cast<int64_t>(timegm(&t));
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Any buffered write error may only show at fclose, so the result counts as success only when
  // both the write and the close succeed.
  return std::fclose(f) == 0 && ok;
}

ScopedTimeZone::ScopedTimeZone(const char* tz) {
  // Records whether TZ was set, so that the destructor can restore the old value or else unset TZ.
  if (const char* old = std::getenv("TZ")) {
    had_ = true;
    saved_ = old;
  }
  setenv("TZ", tz, 1);
  // tzset makes the C time functions pick up the new TZ at once, not at some later call.
  tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
  if (had_) setenv("TZ", saved_.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

}  // namespace pel::test
