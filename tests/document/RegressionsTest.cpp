// Every file under tests/regressions once misbehaved somewhere; each must keep loading
// cleanly: no crash, no hang, a usable document that saves and reads back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "document/GPagina.h"
#include "format/VXStreams.h"

namespace pel {
namespace {

#ifndef PELMORA_REGRESSIONS
#define PELMORA_REGRESSIONS "tests/regressions"
#endif

std::vector<std::string> RegressionFiles() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(PELMORA_REGRESSIONS))
    if (entry.is_regular_file()) files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(Regressions, EveryDamagedFileLoadsAndSavesCleanly) {
  const auto files = RegressionFiles();
  ASSERT_FALSE(files.empty());
  for (const std::string& file : files) {
    test::Recorder().Clear();
    TGPagina doc;
    if (!doc.LoadFromFile(file)) {
      // Refused (empty or binary): said so, and the document is still usable.
      EXPECT_EQ(test::Recorder().entries.size(), 1u) << file;
      doc.CurrentSheet();
    }
    EXPECT_GE(doc.SheetCount(), 1) << file;
    EXPECT_GT(doc.PageWidth(), 0) << file;
    EXPECT_GT(doc.PageHeight(), 0) << file;
    TStream s;
    EXPECT_NO_THROW(doc.SaveToStream(s)) << file;
    CompressStream(s);
    DecompressStream(s);
    TGPagina again;
    EXPECT_TRUE(again.LoadFromStream(s)) << file;
    EXPECT_EQ(again.SheetCount(), doc.SheetCount()) << file;
  }
}

// The damaged compressed bodies say what went wrong and keep what could be read.
TEST(Regressions, DamagedBodiesReportTheirFault) {
  const std::string prefix =
      "No se pudo descomprimir el fichero.\nPosiblemente no haya memoria suficiente o\n"
      "le falte el fichero LIBBZ2.DLL en su máquina.\n\n";
  const struct {
    const char* file;
    const char* detail;
    bool objectsKept;
  } cases[] = {
      {"doc_vxz2_negative_length.vxg", "La longitud declarada de los datos (-2000) no es válida.", false},
      {"doc_vxz2_length_huge.vxg", "Se esperaban 2147483647 bytes", true},
      {"doc_vxz2_length_too_large.vxg", "Se esperaban ", true},
      {"doc_vxz2_truncated.vxg", "Los datos comprimidos están incompletos.", true},
      {"doc_bzip2_garbage.vxg", "Los datos comprimidos están dañados.", false},
  };
  for (const auto& c : cases) {
    test::Recorder().Clear();
    TGPagina doc;
    ASSERT_TRUE(doc.LoadFromFile(std::string(PELMORA_REGRESSIONS) + "/" + c.file)) << c.file;
    // The body's fault comes first; a record cut in the middle may add its own message.
    const auto texts = test::Recorder().Texts();
    ASSERT_GE(texts.size(), 1u) << c.file;
    EXPECT_EQ(texts[0].rfind(prefix + c.detail, 0), 0u) << texts[0];
    EXPECT_EQ(doc.SheetCount() == 1 && !doc.Sheet(0)->IsEmpty(), c.objectsKept) << c.file;
  }
}

}  // namespace
}  // namespace pel
