// Opening signed documents made here with OpenSSL: the signature fields are filled from
// the signed attributes and the certificates kept; anything unverified opens unsigned.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/SigningFixtures.h"
#include "common/TestSupport.h"
#include "document/GPagina.h"
#include "format/VXStreams.h"
#include "objects/GGrupo.h"
#include "objects/GTexto.h"
#include "support/Encoding.h"

namespace pel {
namespace {

using test::Recorder;
using test::TestIdentity;

const std::string kUnsigned = Doc("DOCUMENTO ELECTRÓNICO FIRMADO DIGITALMENTE.");
std::string SignedBy(const std::string& name) { return Doc("Documento electrónico firmado digitalmente por\r\n") + name; }

class SignedDocumentTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new TestIdentity(test::MakeRoot({"RAIZ DE PRUEBAS", "LABORATORIO DE PRUEBAS"}));
    one_ = new TestIdentity(test::MakeCertificate({"NOMBRE FIRMANTE UNO", "", "11"}, *root_));
    two_ = new TestIdentity(test::MakeCertificate({"FIRMANTE DOS", "", "12"}, *root_));
  }
  static void TearDownTestSuite() {
    delete root_;
    delete one_;
    delete two_;
  }
  void SetUp() override {
    Recorder().Clear();
    dir_ = std::filesystem::temp_directory_path() / ("pelmora_signed_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    Recorder().Clear();
    std::filesystem::remove_all(dir_);
  }
  // Writes the bytes to a file and opens it in `doc`.
  bool Open(TGPagina& doc, const std::string& bytes, const char* name = "doc.vxgs") {
    const std::string path = (dir_ / name).string();
    test::WriteFileBytes(path, bytes);
    return doc.LoadFromFile(path);
  }
  // The text of signature field d on sheet `sheet` (0-based).
  static std::string Field(TGPagina& doc, int d, int sheet = 0) {
    for (auto& object : doc.Sheet(sheet)->Objects())
      if (auto* g = dynamic_cast<TGGrupo*>(object.get()); g && g->BlockName() == "Firma_Digital_" + std::to_string(d))
        return dynamic_cast<TGTextoObj&>(*g->Children.at(0)).GetText();
    return "(no field)";
  }
  static std::string Report(TGPagina& doc) {
    for (auto& object : doc.Sheet(0)->Objects())
      if (auto* t = dynamic_cast<TGTextoObj*>(object.get())) return t->GetText();
    return "(no text)";
  }

  static TestIdentity* root_;
  static TestIdentity* one_;
  static TestIdentity* two_;
  std::filesystem::path dir_;
};
TestIdentity* SignedDocumentTest::root_ = nullptr;
TestIdentity* SignedDocumentTest::one_ = nullptr;
TestIdentity* SignedDocumentTest::two_ = nullptr;

TEST_F(SignedDocumentTest, SignerTextsFillTheirFieldsAndCertificatesAreKept) {
  const std::string bytes = test::SignContent(
      test::SignatureFieldsDocument(false, 2),
      {{one_, {"1:NOMBRE FIRMANTE UNO", "4:X", "1-X"}}, {two_, {"2:FIRMANTE DOS", "3"}}}, {root_});
  TGPagina doc;
  ASSERT_TRUE(Open(doc, bytes));
  EXPECT_TRUE(Recorder().entries.empty());
  ASSERT_EQ(doc.SheetCount(), 2);
  for (int sheet = 0; sheet < 2; ++sheet) {
    SCOPED_TRACE(sheet);
    EXPECT_EQ(Field(doc, 1, sheet), SignedBy("FIRMANTE UNO"));
    EXPECT_EQ(Field(doc, 2, sheet), SignedBy("FIRMANTE DOS"));
    EXPECT_EQ(Field(doc, 3, sheet), kUnsigned);
  }
  EXPECT_EQ(Report(doc), "Informe 1.5");
  EXPECT_EQ(doc.Certificates, (std::vector<std::string>{one_->Der(), two_->Der(), root_->Der()}));

  // The next file opened starts with an empty store.
  ASSERT_TRUE(Open(doc, test::SignatureFieldsDocument(), "plain.vxg"));
  EXPECT_TRUE(doc.Certificates.empty());
  EXPECT_EQ(Field(doc, 1), kUnsigned);
}

TEST_F(SignedDocumentTest, CompressedAndNestedContentOpenLikeThePlainDocument) {
  TStream compressed(test::SignatureFieldsDocument());
  CompressStream(compressed);
  const std::string inner = test::SignContent(compressed.Bytes(), {{two_, {"2:FIRMANTE DOS"}}});
  TGPagina doc;
  ASSERT_TRUE(Open(doc, inner));
  EXPECT_EQ(Field(doc, 2), SignedBy("FIRMANTE DOS"));
  EXPECT_EQ(doc.Certificates, std::vector<std::string>{two_->Der()});

  const std::string outer = test::SignContent(inner, {{one_, {"1:NOMBRE FIRMANTE UNO"}}});
  ASSERT_TRUE(Open(doc, outer));
  EXPECT_EQ(Field(doc, 1), SignedBy("FIRMANTE UNO"));
  EXPECT_EQ(Field(doc, 2), SignedBy("FIRMANTE DOS"));
  EXPECT_EQ(doc.Certificates, (std::vector<std::string>{one_->Der(), two_->Der()}));
  EXPECT_TRUE(Recorder().entries.empty());
}

// Each layer's signing times stay beside its certificates, outer layer first like them,
// and go with them when the next file loads.
TEST_F(SignedDocumentTest, SigningTimesRunBesideTheCertificates) {
  const std::string inner =
      test::SignContent(test::SignatureFieldsDocument(), {{two_, {"2:FIRMANTE DOS"}, test::Day(2021, 2, 3)}});
  const std::string outer = test::SignContent(inner, {{one_, {"1:NOMBRE FIRMANTE UNO"}, test::Day(2022, 4, 5)}}, {root_});
  TGPagina doc;
  ASSERT_TRUE(Open(doc, outer));
  ASSERT_EQ(doc.Certificates, (std::vector<std::string>{one_->Der(), root_->Der(), two_->Der()}));
  EXPECT_EQ(doc.SigningTimes,
            (std::vector<std::optional<int64_t>>{test::Day(2022, 4, 5), std::nullopt, test::Day(2021, 2, 3)}));

  // A stream added to the document adds its own beside the ones there.
  TStream again(inner);
  ASSERT_TRUE(doc.LoadFromStream(again));
  EXPECT_EQ(doc.Certificates.size(), 4u);
  EXPECT_EQ(doc.SigningTimes.size(), 4u);
  EXPECT_EQ(doc.SigningTimes.back(), test::Day(2021, 2, 3));

  ASSERT_TRUE(Open(doc, test::SignatureFieldsDocument(), "plano.vxg"));
  EXPECT_TRUE(doc.Certificates.empty());
  EXPECT_TRUE(doc.SigningTimes.empty());
}

TEST_F(SignedDocumentTest, ATamperedContainerOpensUnsignedWithoutAMessage) {
  const std::string bytes = test::SignContent(test::SignatureFieldsDocument(), {{one_, {"1:NOMBRE FIRMANTE UNO"}}});
  TGPagina doc;
  ASSERT_TRUE(Open(doc, bytes));
  ASSERT_FALSE(doc.Certificates.empty());
  ASSERT_TRUE(Open(doc, test::Tamper(bytes, "Informe 1")));
  EXPECT_TRUE(Recorder().entries.empty());
  EXPECT_TRUE(doc.Certificates.empty());
  // The container's bytes are read as they stand: the document inside shows, unsigned.
  EXPECT_EQ(Field(doc, 1), kUnsigned);
  EXPECT_EQ(Report(doc), "Informe 1/5");
}

TEST_F(SignedDocumentTest, FilledTextsSwapDecimalsWhenTheDocumentAsksForIt) {
  const std::string bytes =
      test::SignContent(test::SignatureFieldsDocument(true), {{one_, {"1:NOMBRE FIRMANTE 1.5"}}});
  TGPagina doc;
  ASSERT_TRUE(Open(doc, bytes));
  EXPECT_EQ(Field(doc, 1), SignedBy("FIRMANTE 1,5"));
  EXPECT_EQ(Report(doc), "Informe 1.5");  // untouched texts keep their separators
}

// Opening a file runs nothing, not even the blocks a signature field holds (file managers
// preview every file that arrives), and a name from the signed message is data.
TEST_F(SignedDocumentTest, FillingTheFieldsEvaluatesNothing) {
  std::string document = test::SignatureFieldsDocument();
  const std::string block = " {Valor:=GrabaFichero('firma-sonda.txt', 'x')|T}";
  // Field 1 only (its text and its template): the groups come in field order.
  for (size_t at = 0, n = 0; n < 2; ++n) {
    at = document.find(kUnsigned, at);
    ASSERT_NE(at, std::string::npos);
    document.replace(at, kUnsigned.size(), kUnsigned + block);
    at += kUnsigned.size() + block.size();
  }
  const std::string bytes =
      test::SignContent(document, {{one_, {"1:NOMBRE FIRMANTE UNO"}}, {two_, {"2:NOMBRE {Valor:='cambiado'|T} [X]"}}});
  TGPagina doc;
  ASSERT_TRUE(Open(doc, bytes));
  EXPECT_EQ(Field(doc, 1), SignedBy("FIRMANTE UNO") + block);
  EXPECT_EQ(Field(doc, 2), SignedBy("(Valor:='cambiado'|T) (X)"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "firma-sonda.txt"));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "firma-sonda.txt"));
}

}  // namespace
}  // namespace pel
