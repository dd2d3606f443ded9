#pragma once
// Owning handles for the OpenSSL objects the signing code uses, and the guard that keeps
// OpenSSL's per-thread error queue from leaking failures into unrelated code.
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <string_view>

namespace pel::ossl {

struct Free {
  void operator()(BIO* p) const { BIO_free(p); }
  void operator()(PKCS7* p) const { PKCS7_free(p); }
  void operator()(X509* p) const { X509_free(p); }
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
using BioPtr = std::unique_ptr<BIO, Free>;
using Pkcs7Ptr = std::unique_ptr<PKCS7, Free>;
using X509Ptr = std::unique_ptr<X509, Free>;
using KeyPtr = std::unique_ptr<EVP_PKEY, Free>;

// Empties the error queue when the scope ends, whatever happened inside.
class ErrorScope {
 public:
  ErrorScope() = default;
  ~ErrorScope() { ERR_clear_error(); }
  ErrorScope(const ErrorScope&) = delete;
  ErrorScope& operator=(const ErrorScope&) = delete;
};

// The certificate held by DER bytes; null when they are no certificate.
X509Ptr ParseDer(std::string_view der);
// DER bytes of a certificate; empty when it cannot be encoded.
std::string ToDer(X509* cert);
// The oldest queued error's reason as text; empty when none is queued.
std::string LastErrorText();

}  // namespace pel::ossl
