#pragma once
// Signed containers (.VXGS): a document wrapped in a PKCS#7 signed-data message. Opening
// one is a step before parsing, like DecompressStream: the message is verified and its
// content takes the place of the data, while what the document keeps of the message (its
// certificates, the signers' names) is handed back for the document to take.
#include <string>
#include <vector>

namespace pel {

class TStream;

// What one signed message carried besides its content.
struct SignedLayer {
  // DER bytes of every certificate of the message, in the message's order.
  std::vector<std::string> certificates;
  // The first value of every signed attribute of the signature, unwrapped from its ASN.1
  // element, in order (the signer texts "1:NOMBRE ..." are among them).
  std::vector<std::string> signerTexts;
};

// When the whole of `s` is a signed message that verifies, replaces the stream's content
// by the content inside it, decompressed (DecompressStream), fills `layer` and returns
// true; the position is then 0. Otherwise returns false and leaves the stream as it was
// and `layer` untouched: the data is parsed as it stands. Never shows a message.
bool UnwrapSignedContainer(TStream& s, SignedLayer& layer);

}  // namespace pel
