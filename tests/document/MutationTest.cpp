// Every fixture with a fraction of its bytes changed, from a fixed seed, through load, draw
// and save: a damaged document must never crash, hang or blow up; it loads what it can.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "document/GPagina.h"
#include "document/ProgramContexts.h"
#include "drawing/DrawingTestSupport.h"
#include "drawing/Glaser.h"
#include "drawing/RecordingCanvas.h"
#include "format/VXStreams.h"

namespace pel {
namespace {

constexpr int kVariantsPerFixture = 24;
constexpr uint32_t kSeed = 13;

std::vector<std::string> Fixtures() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(PELMORA_TEST_DATA)) {
    const std::string ext = entry.path().extension().string();
    if (entry.is_regular_file() && (ext == ".vxg" || ext == ".txt")) files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Changes about one byte in fifty (at least one): mostly to bytes that matter to the
// format (digits, signs, line ends, brackets), sometimes to anything, sometimes a run of
// nines that makes a number huge.
std::string Mutate(std::string bytes, std::mt19937& rng) {
  if (bytes.empty()) return bytes;
  static const std::string kMeaningful = "0123456789-.,\r\n[]/<>{}&#ESN ";
  const size_t changes = std::max<size_t>(1, bytes.size() / 50);
  std::uniform_int_distribution<size_t> at(0, bytes.size() - 1);
  std::uniform_int_distribution<int> kind(0, 9);
  for (size_t i = 0; i < changes; ++i) {
    const size_t p = at(rng);
    const int k = kind(rng);
    if (k < 6)
      bytes[p] = kMeaningful[rng() % kMeaningful.size()];
    else if (k < 9)
      bytes[p] = static_cast<char>(rng() & 0xFF);
    else
      bytes.insert(p, std::string(1 + rng() % 30, '9'));
  }
  return bytes;
}

long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(Mutation, DamagedFixturesLoadDrawAndSave) {
  const auto fixtures = Fixtures();
  ASSERT_GE(fixtures.size(), 5u);
  // Scripts in damaged documents get a short leash; nothing else is special.
  ProgramContext context = CoreContext();
  context.scripts.calculatorTimeout = 0.2;
  context.scripts.templateTimeout = 0.2;
  const long rssBefore = PeakRssKb();
  std::mt19937 rng(kSeed);
  int variants = 0;
  for (const std::string& file : fixtures) {
    const std::string original = ReadAll(file);
    for (int v = 0; v < kVariantsPerFixture; ++v, ++variants) {
      const std::string bytes = Mutate(original, rng);
      SCOPED_TRACE(file + " variant " + std::to_string(v));
      test::Recorder().Clear();
      TGPagina doc(context);
      TStream in(bytes);
      DecompressStream(in);
      if (!doc.LoadFromStream(in)) {
        EXPECT_FALSE(test::Recorder().entries.empty()) << "refused without a word";
        continue;
      }
      EXPECT_GE(doc.SheetCount(), 1);
      RecordingCanvas canvas;
      test::FakeTarget target(TTargetKind::Screen, 800, 1131, &canvas);
      for (int sheet = 1; sheet <= doc.SheetCount(); ++sheet) {
        doc.SetCurrentSheet(sheet);
        TGLaser surface;
        surface.Create(&target, doc.PageWidth(), doc.PageHeight());
        EXPECT_NO_THROW(doc.DrawSheet(surface));
      }
      TStream out;
      EXPECT_NO_THROW(doc.SaveToStream(out));
      TGPagina again(context);
      EXPECT_TRUE(again.LoadFromStream(out));
    }
  }
  EXPECT_GE(variants, 200);
  // A few hundred damaged documents of a few KB each: growth of the peak beyond a few
  // hundred MB means some damage made a reader allocate out of proportion.
  EXPECT_LT(PeakRssKb() - rssBefore, 512 * 1024);
}

}  // namespace
}  // namespace pel
