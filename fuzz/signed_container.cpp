// Signed documents, in two shapes of input.
//
// A DER message (first byte 0x30, a SEQUENCE) goes to the unwrap step as it stands: what any
// file on disk can hold. Mutation cannot forge a signature, though, so on its own that shape
// never gets past verification. Yet anyone may sign hostile content with a certificate of
// their own making, and the viewer reads whatever a valid signature carries. So any other
// input is turned into messages signed here, and the whole signed load runs on them: the
// nested layers, the signer texts written into the signature fields, the content read,
// drawn and written back, and every carried certificate described and checked.
//
// That second shape, byte by byte:
//   byte 0               layers (1 + byte % 3), the signer's name string type (byte / 3 % 5)
//   up to the first NUL  lines: the signer's common name, organisation, then up to four
//                        signer texts ("1:NOMBRE ...")
//   the rest             the innermost content (a document, compressed or not, or anything)
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "DocumentRound.h"
#include "FuzzSupport.h"
#include "common/SigningFixtures.h"
#include "format/VXStreams.h"
#include "signing/SignedContainer.h"
#include "signing/VXFirmas.h"
#include "support/TextLines.h"

namespace {

using pel::test::TestIdentity;

const TestIdentity& Root() {
  static const TestIdentity root = pel::test::MakeRoot({"Fuzz Root", "Fuzz CA"});
  return root;
}

// A certificate issued by the root whose subject carries `commonName` and `organization`
// as raw bytes of the given string type: certificates in the wild carry badly encoded
// names, and the names are shown to people.
TestIdentity SignerIdentity(const std::string& commonName, const std::string& organization, int stringType) {
  TestIdentity id = pel::test::MakeCertificate({"", "", "2A"}, Root());
  static const int kTypes[] = {V_ASN1_UTF8STRING, V_ASN1_BMPSTRING, V_ASN1_T61STRING, V_ASN1_PRINTABLESTRING,
                               V_ASN1_UNIVERSALSTRING};
  const int type = kTypes[stringType % 5];
  X509_NAME* subject = X509_get_subject_name(id.Cert());
  auto add = [&](const char* field, const std::string& value) {
    if (value.empty() || value.size() > 4096) return;
    X509_NAME_add_entry_by_txt(subject, field, type, reinterpret_cast<const unsigned char*>(value.data()),
                               static_cast<int>(value.size()), -1, 0);
  };
  add("O", organization);
  add("CN", commonName);
  X509_sign(id.Cert(), Root().Key(), EVP_sha256());
  return id;
}

void SignedLoad(std::string_view input) {
  const unsigned char control = static_cast<unsigned char>(input[0]);
  input.remove_prefix(1);
  const size_t nul = input.find('\0');
  std::vector<std::string> lines = pel::SplitLineBreaks(input.substr(0, nul));
  if (lines.size() > 6) lines.resize(6);
  std::string content(nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1));

  const TestIdentity signer = SignerIdentity(lines.size() > 0 ? lines[0] : "", lines.size() > 1 ? lines[1] : "",
                                             control / 3);
  pel::test::TestSigner who{&signer, {}};
  for (size_t i = 2; i < lines.size(); ++i) who.texts.push_back(lines[i]);
  for (int layer = 0; layer < 1 + control % 3; ++layer) content = pel::test::SignContent(content, {who}, {&Root()});

  std::vector<std::string> certificates;
  pel::fuzz::LoadDrawSave(std::move(content), false, &certificates);
  const std::string rootDer = Root().Der();
  for (const std::string& der : certificates) {
    (void)pel::IsSignerCertificate(der);
    (void)pel::CertificateDisplayName(der);
    (void)pel::CertificateDescription(der, true);
    (void)pel::ProposedExportName(der);
    (void)pel::ValidationText(der, pel::ValidateAgainstRoot(der, rootDer));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pel::fuzz::Init(true);
  if (size == 0) return 0;
  if (data[0] == 0x30) {
    pel::TStream s(pel::fuzz::Bytes(data, size));
    pel::SignedLayer layer;
    pel::UnwrapSignedContainer(s, layer);
    return 0;
  }
  try {
    SignedLoad(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const std::runtime_error&) {
    // The signing side refused what it was handed (OpenSSL's own limits): nothing to read.
  }
  return 0;
}
