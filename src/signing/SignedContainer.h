#pragma once
// Signed containers (.VXGS): a document wrapped in a DER PKCS#7 signed-data message.
// Opening one is a step before parsing, like DecompressStream: the message is verified
// against the certificates it carries itself (no trust store: who the signers are is shown,
// and trusting their issuer is a separate, explicit check) and its content takes the place
// of the data, while what the document keeps of the message (its certificates, the
// signers' names) is handed back for the document to take.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pel {

class TStream;

// What one signed message carried besides its content.
struct SignedLayer {
  // DER bytes of every certificate of the message, in the message's order.
  std::vector<std::string> certificates;
  // For every signed attribute of every signature (signatures in message order, then their
  // attributes in encoded order): its first value unwrapped from its ASN.1 element, taken
  // as 8-bit text without conversion. The signer texts "1:NOMBRE ..." are among them, next
  // to content type, digest and signing time, which callers skip.
  std::vector<std::string> signerTexts;
  // Beside `certificates`, one entry each: the signing time (seconds since 1970, UTC) that
  // the signature made with that certificate states in its signed attributes; nothing for
  // a certificate that made no signature or whose signature states no time.
  std::vector<std::optional<int64_t>> signingTimes{};
};

// One verified signed-data message: its content and what it carried.
struct TSignedMessage {
  std::string content;  // as signed: possibly a compressed body, possibly signed again
  SignedLayer layer;
};

// Verifies `bytes` as a DER PKCS#7 signed-data message with encapsulated content. Nothing
// when it is no such message, carries no signature, or any signature does not verify
// against the message's own certificates: the data is then not signed and is read as
// plain. Never throws; leaves no OpenSSL errors queued.
std::optional<TSignedMessage> UnwrapSignedData(std::string_view bytes);

// True when `bytes` parse as a PKCS#7 signed-data message, verified or not (a damaged or
// tampered signed file is still recognisably one).
bool LooksLikeSignedData(std::string_view bytes);

// When the whole of `s` is a signed message that verifies, replaces the stream's content
// by the content inside it, decompressed (DecompressStream), fills `layer` and returns
// true; the position is then 0. Otherwise returns false and leaves the stream as it was
// and `layer` untouched: the data is parsed as it stands. Shows no message of its own
// (a damaged compressed body inside is reported by DecompressStream).
bool UnwrapSignedContainer(TStream& s, SignedLayer& layer);

// Signed layers beyond this many are left as data: each layer must shrink the data, but a
// crafted file could still nest enough of them to keep the reader busy for hours.
inline constexpr int kMaxSignedLayers = 32;

// Unwraps layer after layer while the data does not begin with the line "[HEADER]" and
// verifies, at most kMaxSignedLayers. The layers taken off, outermost first; none leaves
// the stream untouched. The position ends at 0.
std::vector<SignedLayer> UnwrapSignedLayers(TStream& s);

}  // namespace pel
