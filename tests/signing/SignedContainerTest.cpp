// Signed-data messages made here with OpenSSL, unwrapped as a signed document is opened.
#include <gtest/gtest.h>

#include "common/SigningFixtures.h"
#include "common/TestSupport.h"
#include "format/VXStreams.h"
#include "signing/SignedContainer.h"

namespace pel {
namespace {

using test::CertificateSpec;
using test::TestIdentity;

// Fixture for signed-message tests: a root and two signers it issued, shared by every test in the
// suite. They are built once and freed only at suite teardown, so a test must not delete or
// replace them.
class SignedContainerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new TestIdentity(test::MakeRoot({"RAIZ DE PRUEBAS", "LABORATORIO DE PRUEBAS"}));
    // The two signers differ only in name and serial and share root_ as issuer, so each test can
    // tell their certificates apart by DER alone.
    one_ = new TestIdentity(test::MakeCertificate({"NOMBRE FIRMANTE UNO", "", "11"}, *root_));
    two_ = new TestIdentity(test::MakeCertificate({"FIRMANTE DOS", "", "12"}, *root_));
  }
  static void TearDownTestSuite() {
    delete root_;
    delete one_;
    delete two_;
  }
  static TestIdentity* root_;
  static TestIdentity* one_;
  static TestIdentity* two_;
  // Each test gets its own copy of the unsigned document, so any test that compares unwrapped
  // bytes compares them against the original content.
  const std::string content_ = test::SignatureFieldsDocument();
};
TestIdentity* SignedContainerTest::root_ = nullptr;
TestIdentity* SignedContainerTest::one_ = nullptr;
TestIdentity* SignedContainerTest::two_ = nullptr;

// Signer texts are checked by membership because the tests do not fix their order within a layer.
bool Contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

TEST_F(SignedContainerTest, AVerifiedMessageGivesItsContentCertificatesAndSignerTexts) {
  // Each signer is paired with the attribute texts it signs. The last list holds certificates that
  // are carried in the message without signing it, here the root.
  const std::string signed_ = test::SignContent(
      content_, {{one_, {"1:NOMBRE FIRMANTE UNO"}}, {two_, {"2:FIRMANTE DOS", "4:X"}}}, {root_});
  const auto message = UnwrapSignedData(signed_);
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(message->content, content_);
  // Signer certificates as the message carries them, then the root added after them.
  ASSERT_EQ(message->layer.certificates.size(), 3u);
  EXPECT_EQ(message->layer.certificates[0], one_->Der());
  EXPECT_EQ(message->layer.certificates[1], two_->Der());
  EXPECT_EQ(message->layer.certificates[2], root_->Der());
  // Every signed attribute of both signatures, the standard ones included.
  EXPECT_TRUE(Contains(message->layer.signerTexts, "1:NOMBRE FIRMANTE UNO"));
  EXPECT_TRUE(Contains(message->layer.signerTexts, "2:FIRMANTE DOS"));
  EXPECT_TRUE(Contains(message->layer.signerTexts, "4:X"));
  // This is a lower bound, so standard attributes added beside the three custom texts can vary in
  // number without breaking the test.
  EXPECT_GE(message->layer.signerTexts.size(), 7u);  // content type, signing time, digest per signature
  EXPECT_TRUE(LooksLikeSignedData(signed_));
}

TEST_F(SignedContainerTest, AnythingThatDoesNotVerifyIsNotSigned) {
  const std::string good = test::SignContent(content_, {{one_, {"1:A"}}, {two_, {"2:B"}}});
  // Every case must fail to unwrap. The looksSigned column keeps shape detection apart from
  // verification: tampered, damaged or signerless messages still look signed, while truncated or
  // non-message bytes do not.
  struct Case {
    const char* what;
    std::string bytes;
    bool looksSigned;
  } cases[] = {
      {"one byte of content changed", test::Tamper(good, "[TAM]"), true},
      {"the second of two signatures damaged", test::SignContent(content_, {{one_, {}}, {two_, {}}}, {}, true), true},
      {"no signature at all", test::SignContent(content_, {}, {one_}), true},
      {"cut short", good.substr(0, good.size() / 2), false},
      {"a plain document", content_, false},
      {"empty", std::string(), false},
      {"text", "hola\r\nmundo\r\n", false},
  };
  for (const Case& c : cases) {
    // Labels each failure with the case it came from, since all cases share one loop.
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(UnwrapSignedData(c.bytes).has_value());
    EXPECT_EQ(LooksLikeSignedData(c.bytes), c.looksSigned);
  }
}

// The inner message signs the compressed document and the outer message signs the inner one.
// Unwrapping must therefore peel the outer layer, then the inner layer, and then decompress.
TEST_F(SignedContainerTest, LayersComeOffOutermostFirstWithCompressedContent) {
  TStream compressed(content_);
  CompressStream(compressed);
  const std::string inner = test::SignContent(compressed.Bytes(), {{two_, {"2:FIRMANTE DOS"}}});
  const std::string outer = test::SignContent(inner, {{one_, {"1:NOMBRE FIRMANTE UNO"}}});

  TStream s(outer);
  const std::vector<SignedLayer> layers = UnwrapSignedLayers(s);
  ASSERT_EQ(layers.size(), 2u);
  // After unwrapping, the stream holds the plain document, rewound to its start.
  EXPECT_EQ(s.Bytes(), content_);
  EXPECT_EQ(s.Position(), 0);
  // Layers are listed outermost first, so index 0 is the outer signer one_.
  EXPECT_EQ(layers[0].certificates, std::vector<std::string>{one_->Der()});
  EXPECT_EQ(layers[1].certificates, std::vector<std::string>{two_->Der()});
  EXPECT_TRUE(Contains(layers[0].signerTexts, "1:NOMBRE FIRMANTE UNO"));
  EXPECT_TRUE(Contains(layers[1].signerTexts, "2:FIRMANTE DOS"));
}

TEST_F(SignedContainerTest, AnInnerLayerThatDoesNotVerifyStaysAsData) {
  const std::string inner = test::Tamper(test::SignContent(content_, {{two_, {}}}), "[TAM]");
  const std::string outer = test::SignContent(inner, {{one_, {}}});
  TStream s(outer);
  const std::vector<SignedLayer> layers = UnwrapSignedLayers(s);
  // Only the outer layer verifies, so unwrapping stops there and leaves the tampered inner message
  // in the stream byte for byte, as content.
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_EQ(s.Bytes(), inner);

  // One layer at a time: a failure leaves the stream and the layer as they were.
  SignedLayer untouched{{"x"}, {}};
  TStream alone(inner);
  EXPECT_FALSE(UnwrapSignedContainer(alone, untouched));
  EXPECT_EQ(alone.Bytes(), inner);
  EXPECT_EQ(untouched.certificates, std::vector<std::string>{"x"});

  TStream plain(content_);
  // Bytes that are not a signed message give no layers and leave the stream unchanged.
  EXPECT_TRUE(UnwrapSignedLayers(plain).empty());
  EXPECT_EQ(plain.Bytes(), content_);
}

TEST_F(SignedContainerTest, NestingStopsAtTheLayerLimit) {
  // Cheap to build with one small certificate: the content is already a document.
  std::string bytes = content_;
  // Wraps the document kMaxSignedLayers + 2 times, so two more layers than the limit allows.
  for (int i = 0; i < kMaxSignedLayers + 2; ++i) bytes = test::SignContent(bytes, {{one_, {}}});
  TStream s(bytes);
  // Only kMaxSignedLayers layers come off. The two extra layers stay in the stream, which is why
  // the remaining bytes still look like signed data.
  EXPECT_EQ(UnwrapSignedLayers(s).size(), static_cast<size_t>(kMaxSignedLayers));
  EXPECT_TRUE(LooksLikeSignedData(s.Bytes()));
}

}  // namespace
}  // namespace pel
