// A report cut short (by a mail gateway, a full disk, an interrupted download) or with
// damaged records still shows what was read, but never passes for the whole report.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/TestSupport.h"
#include "document/GPagina.h"
#include "document/LoadIntegrity.h"
#include "format/VXStreams.h"

namespace pel {
namespace {

using test::Recorder;

std::string Example(const char* name) {
  return test::ReadFileBytes(std::string(PELMORA_TEST_DATA) + "/../../examples/" + name);
}

class CompletenessTest : public ::testing::Test {
 protected:
  void SetUp() override { Recorder().Clear(); }

  // Loads `bytes` from a file, as the viewer and `vxg` do.
  LoadIntegrity Load(const std::string& bytes, TGPagina& doc) {
    // Test cases run as processes side by side: each writes a file of its own.
    const std::string path =
        (std::filesystem::path(dir_) /
         (std::string("completeness-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
          std::to_string(::getpid()) + ".vxg"))
            .string();
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(doc.LoadFromFile(path));
    std::filesystem::remove(path);
    return doc.Integrity;
  }
  LoadIntegrity Load(const std::string& bytes) {
    TGPagina doc;
    return Load(bytes, doc);
  }

  std::string dir_ = ::testing::TempDir();
};

// Where a cut may fall without losing anything: after the trailer tag, only the empty
// trailer line (which carries nothing) can go.
size_t WholeUpTo(const std::string& bytes) {
  const size_t trailer = bytes.rfind("[MUECHECKSUM]");
  EXPECT_NE(trailer, std::string::npos);
  return trailer + std::string("[MUECHECKSUM]").size();
}

TEST_F(CompletenessTest, EveryCutOfTheExamplesIsIncomplete) {
  for (const char* name : {"informe.vxg", "resultados.vxg"}) {
    SCOPED_TRACE(name);
    const std::string bytes = Example(name);
    ASSERT_FALSE(bytes.empty());
    EXPECT_TRUE(Load(bytes).Complete());
    const size_t whole = WholeUpTo(bytes);
    EXPECT_TRUE(Load(bytes.substr(0, whole)).Complete());
    // Every prefix that loses a byte before the trailer tag's end, walked in steps that
    // land in headers, records, values and closing lines alike.
    std::vector<size_t> cuts = {1, 5, 8, 9, 10, 300, whole - 1, whole - 2, whole - 13, whole - 14, whole - 26};
    for (size_t at = 17; at < whole; at += 211) cuts.push_back(at);
    for (size_t at : cuts) {
      SCOPED_TRACE(at);
      const LoadIntegrity integrity = Load(bytes.substr(0, at));
      EXPECT_FALSE(integrity.Complete());
      EXPECT_FALSE(integrity.Details().empty());
    }
  }
}

TEST_F(CompletenessTest, TheDetailSaysWhereTheDocumentEnds) {
  const std::string bytes = Example("informe.vxg");
  const size_t whole = WholeUpTo(bytes);
  const size_t objectsEnd = bytes.rfind("[/OBJECTS]");
  const struct {
    size_t cut;
    LoadIntegrity::End end;
    std::string detail;
  } cases[] = {
      {300, LoadIntegrity::End::InObjects,
       "El fichero termina en la hoja 1, sin ningún objeto leído, sin cerrar la sección de objetos."},
      {11000, LoadIntegrity::End::InObjects,
       "El fichero termina en la hoja 1, tras 16 objetos, sin cerrar la sección de objetos."},
      {120, LoadIntegrity::End::BeforeObjects, "El fichero termina antes de la sección de objetos."},
      {objectsEnd + 12, LoadIntegrity::End::NoClosing,
       "El fichero termina tras la sección de objetos, sin sus líneas de cierre."},
      {whole - 1, LoadIntegrity::End::NoClosing,
       "El fichero termina tras la sección de objetos, sin sus líneas de cierre."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cut);
    TGPagina doc;
    const LoadIntegrity integrity = Load(bytes.substr(0, c.cut), doc);
    EXPECT_EQ(integrity.end, c.end);
    EXPECT_EQ(integrity.Details(), std::vector<std::string>{c.detail});
    EXPECT_EQ(integrity.Summary(), std::string(kIncompleteNotice) + " " + c.detail);
    // What was read is still there.
    EXPECT_GE(doc.SheetCount(), 1);
    EXPECT_FALSE(doc.Sheet(0)->IsEmpty() && c.cut > 1000);
  }
}

TEST_F(CompletenessTest, ACompressedBodyShortOfItsLengthIsIncomplete) {
  TStream s(Example("informe.vxg"));
  CompressStream(s);
  const std::string packed = s.Bytes();
  // (The last bytes of a bzip2 stream only check it: a cut there loses no content.)
  for (size_t cut : {packed.size() / 2, packed.size() - 40, size_t{40}}) {
    SCOPED_TRACE(cut);
    Recorder().Clear();
    const LoadIntegrity integrity = Load(packed.substr(0, cut));
    EXPECT_FALSE(integrity.Complete());
    EXPECT_FALSE(integrity.bodyDamage.empty());
    ASSERT_FALSE(integrity.Details().empty());
    EXPECT_EQ(integrity.Details()[0], integrity.bodyDamage);
    // The decompressor's own message is still shown, first.
    ASSERT_FALSE(Recorder().entries.empty());
    EXPECT_NE(Recorder().entries[0].text.find(integrity.bodyDamage), std::string::npos);
  }
  EXPECT_TRUE(Load(packed).Complete());
}

TEST_F(CompletenessTest, DamagedRecordsAndStrayClosingLinesAreCounted) {
  const std::string head = "[HEADER]\r\n\r\n[/HEADER]\r\n[OBJECTS]\r\n";
  const std::string tail = "[/OBJECTS]\r\n[MUECHECKSUM]\r\n\r\n";
  // A line whose style is no number cannot be read.
  const std::string damaged =
      "[LINEA]\r\nPOINTS\r\n2\r\n30000\r\n30000\r\n40000\r\n40000\r\nPEN\r\n1\r\n0\r\nBRUSH\r\n0\r\n1\r\n"
      "guia\r\nVER-2\r\nN\r\n0\r\nN\r\n[/LINEA]\r\n";
  const std::string point =
      "[PUNTO]\r\nPOINTS\r\n1\r\n10000\r\n10000\r\nPEN\r\n1\r\n0\r\nBRUSH\r\n0\r\n0\r\n[/PUNTO]\r\n";
  const struct {
    const char* name;
    std::string document;
    std::vector<std::string> details;
  } cases[] = {
      {"whole", head + point + tail, {}},
      {"two damaged", head + damaged + point + damaged + tail, {"Se descartaron 2 registros dañados."}},
      {"stray group end",
       head + point + "[/GRUPO]\r\n" + point + tail,
       {"La lectura se interrumpe en la hoja 1, tras 1 objeto, en un cierre de grupo sin su grupo."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LoadIntegrity integrity = Load(c.document);
    EXPECT_EQ(integrity.Complete(), c.details.empty());
    EXPECT_EQ(integrity.Details(), c.details);
  }
}

TEST_F(CompletenessTest, TextFilesAndReloadsAreJudgedOnTheirOwn) {
  // A text file shown as text has no sections to miss.
  EXPECT_TRUE(Load("Resultados de rotura\r\nLote 7\r\n").Complete());
  // Each load judges its own file: a whole document after a cut one is whole.
  TGPagina doc;
  const std::string bytes = Example("resultados.vxg");
  EXPECT_FALSE(Load(bytes.substr(0, 2000), doc).Complete());
  EXPECT_TRUE(Load(bytes, doc).Complete());
  // A file that cannot be loaded leaves the judgement with the document still shown.
  EXPECT_FALSE(Load(bytes.substr(0, 2000), doc).Complete());
  EXPECT_FALSE(doc.LoadFromFile(dir_ + "/no-existe.vxg"));
  EXPECT_FALSE(doc.Integrity.Complete());
}

}  // namespace
}  // namespace pel
