/*
 * Decides whether a signer's certificate chains up to an anchor. TrustStore gathers the system's
 * default certificate paths and the reader's added roots into one OpenSSL store. Check verifies
 * one DER certificate against that store at the stated signing time, offering the message's
 * certificates as untrusted intermediates. CheckCertificates builds one store and checks every
 * certificate of a document in order, so its results run beside the certificates. ReasonOf turns a
 * failed verification into a TrustReason, a passed one must still pass AllowsSigning, and
 * TrustText gives each reason's text; TrustRootsFromBytes and ReadTrustRootFile turn a DER or PEM
 * root file into the DER list the store takes.
 */
#include "signing/SignerTrust.h"
#include "signing/VXFirmas.h"

#include <openssl/pem.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "signing/OpenSslSupport.h"

namespace pel {
namespace {

struct TrustTextEntry {
  TrustReason reason;
  const char* text;
};

// Every text the trust check gives, in one place.
constexpr TrustTextEntry kTrustTexts[] = {
    {TrustReason::Trusted,
     "Firmante verificado: su certificado procede de una entidad de confianza. No se comprueba si el certificado "
     "ha sido revocado."},
    {TrustReason::Untrusted, "Firmante no verificado: su certificado no procede de una entidad de confianza."},
    {TrustReason::UnknownIssuer, "Firmante no verificado: no se encuentra la entidad que emitió su certificado."},
    {TrustReason::OutsideValidity,
     "Firmante no verificado: su certificado había caducado o aún no era válido en la fecha de la firma."},
    {TrustReason::IssuerOutsideValidity,
     "Firmante no verificado: el certificado de la entidad que emitió el suyo había caducado o aún no era válido "
     "en la fecha de la firma."},
    {TrustReason::NotForSigning, "Firmante no verificado: su certificado no permite firmar."},
    {TrustReason::IssuerSignatureBroken,
     "Firmante no verificado: su certificado no está firmado por la entidad que figura como emisora."},
    {TrustReason::IssuerNotAuthority,
     "Firmante no verificado: la entidad que emitió su certificado no está autorizada para emitir certificados."},
    {TrustReason::Unreadable, "Firmante no verificado: su certificado está dañado y no se puede leer."},
};

// One deleter serves both OpenSSL objects that Check owns; pop_free frees the stack together with
// every certificate pushed on it, so a pushed certificate belongs to the stack.
struct StackFree {
  void operator()(STACK_OF(X509)* s) const { sk_X509_pop_free(s, X509_free); }
  void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
};

// What an OpenSSL verification outcome means for the reader; `depth` 0 is the signer's
// own certificate.
TrustReason ReasonOf(int error, int depth) {
  // Example: an intermediate that had expired at the signing time fails with CERT_HAS_EXPIRED at
  // depth 1 and gives IssuerOutsideValidity; the same failure at depth 0 gives OutsideValidity.
  switch (error) {
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY: return TrustReason::UnknownIssuer;
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID:
      return depth == 0 ? TrustReason::OutsideValidity : TrustReason::IssuerOutsideValidity;
    case X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD:
    case X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD:
    case X509_V_ERR_INVALID_EXTENSION: return TrustReason::Unreadable;
    case X509_V_ERR_CERT_SIGNATURE_FAILURE:
    case X509_V_ERR_UNABLE_TO_DECRYPT_CERT_SIGNATURE:
    case X509_V_ERR_UNABLE_TO_DECODE_ISSUER_PUBLIC_KEY: return TrustReason::IssuerSignatureBroken;
    case X509_V_ERR_INVALID_CA:
    case X509_V_ERR_PATH_LENGTH_EXCEEDED:
    case X509_V_ERR_KEYUSAGE_NO_CERTSIGN: return TrustReason::IssuerNotAuthority;
    default: return TrustReason::Untrusted;  // self-signed, rejected, untrusted and the rest
  }
}

// Only a key usage that is present can forbid signing; without one a certificate may do
// anything its issuer allowed.
bool AllowsSigning(X509* cert) {
  // X509_get_key_usage gives UINT32_MAX when the certificate has no key usage extension. Example:
  // a usage of keyCertSign alone has neither bit and is refused, while digitalSignature alone
  // passes.
  const uint32_t usage = X509_get_key_usage(cert);
  return usage == UINT32_MAX || (usage & (KU_DIGITAL_SIGNATURE | KU_NON_REPUDIATION)) != 0;
}

}  // namespace

const char* TrustText(TrustReason reason) {
  for (const TrustTextEntry& entry : kTrustTexts)
    if (entry.reason == reason) return entry.text;
  // A reason with no entry in the table reads as the Untrusted text, which is the table's second
  // entry.
  return kTrustTexts[1].text;
}

// When X509_STORE_new fails, store_ stays null and every Check gives the default, untrusted
// result. X509_STORE_add_cert takes its own reference, so each parsed root may be freed as the
// loop moves on.
TrustStore::TrustStore(const std::vector<std::string>& roots) : store_(X509_STORE_new()) {
  ossl::ErrorScope errors;
  if (!store_) return;
  // A system without a store (or a missing file) leaves only the reader's roots.
  X509_STORE_set_default_paths(store_);
  for (const std::string& der : roots)
    if (ossl::X509Ptr root = ossl::ParseDer(der)) X509_STORE_add_cert(store_, root.get());
}

TrustStore::~TrustStore() { X509_STORE_free(store_); }

SignerTrust TrustStore::Check(const std::string& der, std::optional<int64_t> signingTime,
                              const std::vector<std::string>& carried) const {
  ossl::ErrorScope errors;
  SignerTrust result;
  ossl::X509Ptr cert = ossl::ParseDer(der);
  if (!cert) {
    result.reason = TrustReason::Unreadable;
    return result;
  }
  // ctx is declared after intermediates and cert, so it is destroyed first, while the stack and
  // the certificate it points at are still alive.
  std::unique_ptr<STACK_OF(X509), StackFree> intermediates(sk_X509_new_null());
  std::unique_ptr<X509_STORE_CTX, StackFree> ctx(X509_STORE_CTX_new());
  // Any allocation failure returns the default result: not trusted, with reason Untrusted.
  if (!store_ || !intermediates || !ctx) return result;
  for (const std::string& bytes : carried)
    if (ossl::X509Ptr other = ossl::ParseDer(bytes))
      if (sk_X509_push(intermediates.get(), other.get()) > 0) other.release();
  if (X509_STORE_CTX_init(ctx.get(), store_, cert.get(), intermediates.get()) != 1) return result;
  X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx.get());
  // PARTIAL_CHAIN lets any certificate in the store end the chain, so a reader's root that is not
  // self-signed still counts as an anchor; carried certificates are never in the store, so they
  // cannot be anchors.
  X509_VERIFY_PARAM_set_flags(param, X509_V_FLAG_PARTIAL_CHAIN);
  // Without a stated time, OpenSSL judges validity at the current time.
  if (signingTime) X509_VERIFY_PARAM_set_time(param, static_cast<time_t>(*signingTime));
  if (X509_verify_cert(ctx.get()) != 1) {
    // The error and depth are those of the failure that stopped the chain. Example:
    // UNABLE_TO_GET_ISSUER_CERT_LOCALLY when neither the store nor the carried certificates hold
    // the issuer gives UnknownIssuer.
    result.reason = ReasonOf(X509_STORE_CTX_get_error(ctx.get()), X509_STORE_CTX_get_error_depth(ctx.get()));
    return result;
  }
  // Key usage is checked only once the chain holds, so a certificate that fails both reports the
  // chain's reason.
  if (!AllowsSigning(cert.get())) {
    result.reason = TrustReason::NotForSigning;
    return result;
  }
  result.trusted = true;
  result.reason = TrustReason::Trusted;
  return result;
}

std::vector<SignerTrust> CheckCertificates(const std::vector<std::string>& certificates,
                                           const std::vector<std::optional<int64_t>>& signingTimes,
                                           const std::vector<std::string>& roots) {
  std::vector<SignerTrust> results;
  // With no certificates, no store is built at all.
  if (certificates.empty()) return results;
  const TrustStore store(roots);
  // Every certificate, the one being checked included, is offered as an intermediate. When the
  // list of times is shorter than the certificates, the rest are checked at the current time.
  for (size_t i = 0; i < certificates.size(); ++i)
    results.push_back(store.Check(certificates[i], i < signingTimes.size() ? signingTimes[i] : std::nullopt,
                                  certificates));
  return results;
}

std::vector<std::string> TrustRootsFromBytes(const std::string& bytes) {
  ossl::ErrorScope errors;
  std::vector<std::string> roots;
  // A single DER certificate is tried first, and the parsed certificate is re-encoded with ToDer.
  if (ossl::X509Ptr one = ossl::ParseDer(bytes)) {
    roots.push_back(ossl::ToDer(one.get()));
    return roots;
  }
  // BIO_new_mem_buf takes an int length, so larger input gives no roots.
  if (bytes.size() > static_cast<size_t>(INT_MAX)) return roots;
  ossl::BioPtr bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
  if (!bio) return roots;
  // A bundle may hold many; reading stops at the first block that is no certificate.
  while (ossl::X509Ptr cert = ossl::X509Ptr(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr))) {
    std::string der = ossl::ToDer(cert.get());
    // A certificate that does not re-encode is dropped rather than added as empty bytes.
    if (!der.empty()) roots.push_back(std::move(der));
  }
  return roots;
}

std::vector<std::string> ReadTrustRootFile(const std::string& path, std::string& error) {
  const std::string bytes = ReadCertificateFileBytes(path, error);
  // A read failure returns nothing, with the system's reason already in error.
  if (!error.empty()) return {};
  std::vector<std::string> roots = TrustRootsFromBytes(bytes);
  if (roots.empty()) error = "El fichero no contiene un certificado X.509 (DER o PEM).";
  return roots;
}

}  // namespace pel
