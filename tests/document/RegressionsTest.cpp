// Every file under tests/regressions once misbehaved somewhere; each must keep loading
// cleanly: no crash, no hang, a usable document that saves and reads back.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "document/GPagina.h"
#include "drawing/DrawingTestSupport.h"
#include "drawing/Glaser.h"
#include "drawing/QtTargets.h"
#include "drawing/RecordingCanvas.h"
#include "format/VXStreams.h"
#include "objects/GObjeto.h"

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

// Draws every sheet of `file` on a page image, recording each call on its way to the real
// canvas.
std::vector<TCanvasCall> DrawAllSheets(const std::string& file) {
  TGPagina doc;
  doc.LoadFromFile(file);
  QImage image = test::WhiteImage(800, 1131);
  TImageTarget pixels(&image);
  RecordingCanvas recorder(pixels.Canvas());
  test::FakeTarget target(TTargetKind::Screen, image.width(), image.height(), &recorder);
  for (int sheet = 1; sheet <= doc.SheetCount(); ++sheet) {
    doc.SetCurrentSheet(sheet);
    TGLaser surface;
    surface.Create(&target, doc.PageWidth(), doc.PageHeight());
    doc.DrawSheet(surface);
  }
  pixels.Flush();
  return recorder.Calls;
}

// However far off the page a file puts things, the canvas gets coordinates it can add
// and negate, and escapements within one turn.
TEST(Regressions, EveryDamagedFileDrawsWithinDeviceRange) {
  constexpr long long kLimit = 1 << 24;
  for (const std::string& file : RegressionFiles()) {
    test::Recorder().Clear();
    for (const TCanvasCall& call : DrawAllSheets(file)) {
      for (int v : call.Args) EXPECT_LE(std::llabs(v), 3 * kLimit) << file << ": " << call.Describe();
      EXPECT_LT(std::abs(call.FontEscapement), 3600) << file << ": " << call.Describe();
    }
  }
}

// A text stored 2147483648 radians from the horizontal: drawn turned by that angle taken
// within one turn, and saved with its angle as it was (rounded to whole degrees).
TEST(Regressions, HugeTextAngleTurnsWithinOneTurn) {
  const std::string file = std::string(PELMORA_REGRESSIONS) + "/text_angle_escapement_overflow.vxg";
  const auto calls = DrawAllSheets(file);
  const auto text = std::find_if(calls.begin(), calls.end(), [](const TCanvasCall& c) {
    return c.Op == "TextOut" && c.Text.find("Muestra") != std::string::npos;
  });
  ASSERT_NE(text, calls.end());
  // Whole degrees of the stored angle, counted anticlockwise in tenths.
  const long double degrees = std::nearbyint(2147483648.0L * 180 / std::numbers::pi_v<long double>);
  const long double expected = std::remainder(-degrees * 10, 3600.0L);
  EXPECT_NEAR(text->FontEscapement, static_cast<double>(expected), 1.0);

  TGPagina doc;
  ASSERT_TRUE(doc.LoadFromFile(file));
  TStream saved;
  doc.SaveToStream(saved);
  EXPECT_NE(saved.Bytes().find("\r\n2147483648.00423\r\n"), std::string::npos);
}

// A copyright band 214 km above the page bottom: nothing of it lands on the page, the
// offset survives a save, and the page itself is drawn.
TEST(Regressions, CopyrightFarOffThePageIsKept) {
  const std::string file = std::string(PELMORA_REGRESSIONS) + "/header_copyright_offset_overflow.vxg";
  const auto calls = DrawAllSheets(file);
  EXPECT_FALSE(calls.empty());
  for (const TCanvasCall& c : calls) {
    if (c.Op == "TextOut" && c.Text.find("Laboratorio") != std::string::npos) {
      EXPECT_LT(c.Args[1], 0);
    }
  }
  TGPagina doc;
  ASSERT_TRUE(doc.LoadFromFile(file));
  TStream saved;
  doc.SaveToStream(saved);
  EXPECT_NE(saved.Bytes().find("[2147483647]"), std::string::npos);
}

// 2 KB that would inflate to 2.3 GB: inflating stops at the ratio ceiling, says so, and
// the objects before the padding load.
TEST(Regressions, DecompressionBombStopsAtTheCeiling) {
  test::Recorder().Clear();
  TGPagina doc;
  ASSERT_TRUE(doc.LoadFromFile(std::string(PELMORA_REGRESSIONS) + "/doc_vxz2_decompression_bomb.vxg"));
  const auto texts = test::Recorder().Texts();
  ASSERT_GE(texts.size(), 1u);
  EXPECT_EQ(texts[0],
            "No se pudo descomprimir el fichero.\nPosiblemente no haya memoria suficiente o\n"
            "le falte el fichero LIBBZ2.DLL en su máquina.\n\n"
            "Los datos descomprimidos (32 MB) ocupan más de 1000 veces los 425 bytes comprimidos.");
  ASSERT_GE(doc.SheetCount(), 1);
  ASSERT_FALSE(doc.Sheet(0)->IsEmpty());
  EXPECT_EQ(std::string(doc.Sheet(0)->Object(0)->ClassName()), "TGPolilinea");
}

}  // namespace
}  // namespace pel
