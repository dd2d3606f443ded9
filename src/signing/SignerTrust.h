#pragma once
// Whether a signer's certificate comes from an issuer the reader trusts. A signed message
// proves only that the certificates it carries signed the content, and anyone can make a
// certificate with any name on it; so each signer's certificate is also chained up to a
// trust anchor: the system's certificate store (OpenSSL's default paths, which follow
// SSL_CERT_FILE and SSL_CERT_DIR) and the root certificates the reader added.
//
// The chain may use the certificates the message carries as intermediates (never as
// anchors); validity is judged at the signing time the signature states (the signer's own
// claim: there is no time-stamp authority), else now; a key usage, when the certificate
// has one, must allow signing. Revocation is not checked, and the texts say so.
//
// Certificates are DER bytes as carried; texts are UTF-8. Nothing here throws.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

typedef struct x509_store_st X509_STORE;

namespace pel {

// Why a signer is trusted or not; each has one text (TrustText).
enum class TrustReason {
  Trusted,
  Untrusted,              // the chain ends at a certificate no anchor vouches for
  UnknownIssuer,          // the issuer's certificate is neither carried nor an anchor
  OutsideValidity,        // the signer's certificate had expired or was not yet valid
  IssuerOutsideValidity,  // the same for a certificate above it in the chain
  NotForSigning,          // its key usage allows neither signatures nor non-repudiation
  IssuerSignatureBroken,  // the issuer named did not sign it
  IssuerNotAuthority,     // a certificate above it may not issue certificates
  Unreadable,             // the certificate (or a date in it) cannot be read
};

struct SignerTrust {
  bool trusted = false;
  TrustReason reason = TrustReason::Untrusted;
};

// The text that tells the reader about a reason, e.g. "Firmante no verificado: su
// certificado no procede de una entidad de confianza.".
const char* TrustText(TrustReason reason);

// The anchors, gathered once for checking many certificates.
class TrustStore {
 public:
  // The system's store and `roots` (DER bytes; bytes that are no certificate are skipped).
  // A root added here is an anchor even when it is not self-signed: a reader who adds an
  // issuing authority's certificate trusts what that authority issues.
  explicit TrustStore(const std::vector<std::string>& roots);
  ~TrustStore();
  TrustStore(const TrustStore&) = delete;
  TrustStore& operator=(const TrustStore&) = delete;

  // Checks `der` at `signingTime` (seconds since 1970, UTC; nothing: now) with `carried`
  // (the message's certificates) as untrusted intermediates.
  SignerTrust Check(const std::string& der, std::optional<int64_t> signingTime,
                    const std::vector<std::string>& carried) const;

 private:
  X509_STORE* store_;
};

// Every certificate of a document checked at its own signing time (`signingTimes` runs
// beside `certificates`; a missing entry means now), with all of them as intermediates.
std::vector<SignerTrust> CheckCertificates(const std::vector<std::string>& certificates,
                                           const std::vector<std::optional<int64_t>>& signingTimes,
                                           const std::vector<std::string>& roots);

// The certificates of a root file: one DER certificate, or PEM text holding one or more.
// Empty, with `error` set (for people), when the file cannot be read or holds none.
std::vector<std::string> ReadTrustRootFile(const std::string& path, std::string& error);
// The same from bytes already read.
std::vector<std::string> TrustRootsFromBytes(const std::string& bytes);

}  // namespace pel
