#include "signing/SignedContainer.h"

#include <climits>
#include <ctime>

#include "format/VXStreams.h"
#include "signing/OpenSslSupport.h"

namespace pel {

namespace ossl {

X509Ptr ParseDer(std::string_view der) {
  if (der.size() > static_cast<size_t>(LONG_MAX)) return nullptr;
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  return X509Ptr(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
}

std::string ToDer(X509* cert) {
  unsigned char* out = nullptr;
  const int length = i2d_X509(cert, &out);
  if (length <= 0) return {};
  std::string der(reinterpret_cast<const char*>(out), static_cast<size_t>(length));
  OPENSSL_free(out);
  return der;
}

std::string LastErrorText() {
  const unsigned long code = ERR_peek_error();
  if (code == 0) return {};
  const char* reason = ERR_reason_error_string(code);
  if (reason) return reason;
  char buffer[256];
  ERR_error_string_n(code, buffer, sizeof buffer);
  return buffer;
}

}  // namespace ossl

namespace {

ossl::Pkcs7Ptr ParsePkcs7(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > static_cast<size_t>(LONG_MAX)) return nullptr;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  return ossl::Pkcs7Ptr(d2i_PKCS7(nullptr, &p, static_cast<long>(bytes.size())));
}

// The content octets of the first ASN.1 element of `der`; the bytes unchanged when they
// are no DER element.
std::string UnwrapElement(std::string_view der) {
  const auto* start = reinterpret_cast<const unsigned char*>(der.data());
  const unsigned char* p = start;
  long length = 0;
  int tag = 0, xclass = 0;
  const int flags = ASN1_get_object(&p, &length, &tag, &xclass, static_cast<long>(der.size()));
  // 0x80: malformed or longer than the data; 0x21: indefinite length, whose end is unknown.
  if ((flags & 0x80) || flags == 0x21 || length < 0) return std::string(der);
  const size_t offset = static_cast<size_t>(p - start);
  if (offset + static_cast<size_t>(length) > der.size()) return std::string(der);
  return std::string(der.substr(offset, static_cast<size_t>(length)));
}

std::string FirstValueText(X509_ATTRIBUTE* attribute) {
  ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(attribute, 0);
  if (!value) return {};
  unsigned char* der = nullptr;
  const int length = i2d_ASN1_TYPE(value, &der);
  if (length <= 0) return {};
  std::string text = UnwrapElement(std::string_view(reinterpret_cast<const char*>(der), static_cast<size_t>(length)));
  OPENSSL_free(der);
  return text;
}

// The signing time stated by the signature that `cert` made, if it made one and states it.
std::optional<int64_t> SigningTimeBy(STACK_OF(PKCS7_SIGNER_INFO)* signers, X509* cert) {
  for (int i = 0; i < sk_PKCS7_SIGNER_INFO_num(signers); ++i) {
    PKCS7_SIGNER_INFO* si = sk_PKCS7_SIGNER_INFO_value(signers, i);
    // The signer info names its certificate by issuer and serial, as the verifier found it.
    if (!si->issuer_and_serial || X509_NAME_cmp(si->issuer_and_serial->issuer, X509_get_issuer_name(cert)) != 0 ||
        ASN1_INTEGER_cmp(si->issuer_and_serial->serial, X509_get0_serialNumber(cert)) != 0)
      continue;
    ASN1_TYPE* value = PKCS7_get_signed_attribute(si, NID_pkcs9_signingTime);
    if (!value || (value->type != V_ASN1_UTCTIME && value->type != V_ASN1_GENERALIZEDTIME)) return std::nullopt;
    std::tm utc{};
    if (ASN1_TIME_to_tm(value->value.utctime, &utc) != 1) return std::nullopt;
    return static_cast<int64_t>(timegm(&utc));
  }
  return std::nullopt;
}

}  // namespace

bool LooksLikeSignedData(std::string_view bytes) {
  ossl::ErrorScope errors;
  ossl::Pkcs7Ptr p7 = ParsePkcs7(bytes);
  return p7 && PKCS7_type_is_signed(p7.get());
}

std::optional<TSignedMessage> UnwrapSignedData(std::string_view bytes) {
  ossl::ErrorScope errors;
  ossl::Pkcs7Ptr p7 = ParsePkcs7(bytes);
  if (!p7 || !PKCS7_type_is_signed(p7.get()) || PKCS7_get_detached(p7.get())) return std::nullopt;
  ossl::BioPtr out(BIO_new(BIO_s_mem()));
  if (!out) return std::nullopt;
  // No store and no chain: the message proves that the carried certificates signed this
  // very content; whether their issuer is to be trusted is the user's separate check.
  // PKCS7_verify checks every signer info, not just the first.
  if (PKCS7_verify(p7.get(), nullptr, nullptr, nullptr, out.get(), PKCS7_NOVERIFY | PKCS7_BINARY) != 1)
    return std::nullopt;

  TSignedMessage message;
  char* data = nullptr;
  const long size = BIO_get_mem_data(out.get(), &data);
  if (size > 0) message.content.assign(data, static_cast<size_t>(size));

  STACK_OF(X509)* certs = p7->d.sign->cert;
  STACK_OF(PKCS7_SIGNER_INFO)* signers = PKCS7_get_signer_info(p7.get());
  for (int i = 0; i < sk_X509_num(certs); ++i) {
    X509* cert = sk_X509_value(certs, i);
    std::string der = ossl::ToDer(cert);
    if (der.empty()) continue;
    message.layer.certificates.push_back(std::move(der));
    message.layer.signingTimes.push_back(SigningTimeBy(signers, cert));
  }

  for (int i = 0; i < sk_PKCS7_SIGNER_INFO_num(signers); ++i) {
    STACK_OF(X509_ATTRIBUTE)* attributes = PKCS7_get_signed_attributes(sk_PKCS7_SIGNER_INFO_value(signers, i));
    for (int j = 0; j < X509at_get_attr_count(attributes); ++j)
      message.layer.signerTexts.push_back(FirstValueText(X509at_get_attr(attributes, j)));
  }
  return message;
}

bool UnwrapSignedContainer(TStream& s, SignedLayer& layer) {
  std::optional<TSignedMessage> message = UnwrapSignedData(s.Bytes());
  if (!message) return false;
  s.Assign(std::move(message->content));
  DecompressStream(s);
  s.SetPosition(0);
  layer = std::move(message->layer);
  return true;
}

std::vector<SignedLayer> UnwrapSignedLayers(TStream& s) {
  std::vector<SignedLayer> layers;
  s.SetPosition(0);
  while (static_cast<int>(layers.size()) < kMaxSignedLayers && PeekLine(s) != "[HEADER]") {
    SignedLayer layer;
    if (!UnwrapSignedContainer(s, layer)) break;
    layers.push_back(std::move(layer));
    s.SetPosition(0);
  }
  s.SetPosition(0);
  return layers;
}

}  // namespace pel
