#include "format/Bzip2Blocks.h"

#include <bzlib.h>
#include <gtest/gtest.h>
#include <sched.h>

#include <cstdint>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "format/VXStreams.h"

namespace pel {
namespace {

using test::Recorder;

std::string Bzip2(const std::string& data, int level) {
  std::string out(data.size() + data.size() / 100 + 700, '\0');
  unsigned outLen = static_cast<unsigned>(out.size());
  const int rc = BZ2_bzBuffToBuffCompress(out.data(), &outLen, const_cast<char*>(data.data()),
                                          static_cast<unsigned>(data.size()), level, 0, 0);
  EXPECT_EQ(rc, BZ_OK);
  out.resize(outLen);
  return out;
}

std::string Bunzip2(const std::string& packed, size_t size) {
  std::string out(size, '\0');
  unsigned len = static_cast<unsigned>(size);
  const int rc = BZ2_bzBuffToBuffDecompress(out.data(), &len, const_cast<char*>(packed.data()),
                                            static_cast<unsigned>(packed.size()), 0, 0);
  EXPECT_EQ(rc, BZ_OK);
  out.resize(len);
  return out;
}

// Object records with numbers that barely repeat: compresses about three times, so a few
// MB make many blocks at level 1 and several at level 9. The block magics themselves are
// sprinkled in as data: they must not be taken for boundaries of the compressed stream.
std::string Records(size_t bytes) {
  std::string s;
  s.reserve(bytes + 64);
  uint32_t x = 12345;
  int n = 0;
  while (s.size() < bytes) {
    x = x * 1103515245u + 12345u;
    s += "[LINEA]\r\n" + std::to_string(x >> 8) + "\r\n" + std::to_string((x >> 3) % 100000) + "\r\n";
    if (++n % 500 == 0) s += "1AY&SY\x17\x72\x45\x38\x50\x90\r\n";
  }
  return s;
}

const std::string& BigRecords() {
  static const std::string data = Records(2'500'000);
  return data;
}

std::string Vxz2Body(const std::string& packed, int64_t declared) {
  return "#VXZ2#\r\n" + std::to_string(declared) + "\r\n" + packed;
}

struct Outcome {
  std::string bytes;
  std::vector<std::string> messages;
};

Outcome Decompress(const std::string& file, InflatePath path) {
  Recorder().Clear();
  TStream s(file);
  DecompressStream(s, path);
  Outcome o{s.Bytes(), Recorder().Texts()};
  Recorder().Clear();
  return o;
}

// Large bodies at both ends of the level range decode on several threads to exactly the
// serial result, whatever the declared length and the thread count.
TEST(Bzip2Blocks, MultiBlockBodiesDecodeInParallelAsSerially) {
  const std::string& data = BigRecords();
  for (const int level : {1, 9}) {
    const std::string packed = Bzip2(data, level);
    ASSERT_GE(packed.size(), kParallelInflateFloor) << level;
    const std::optional<Bzip2Layout> layout = FindBzip2Blocks(packed);
    ASSERT_TRUE(layout) << level;
    EXPECT_EQ(layout->level, level);
    EXPECT_GE(layout->blocks.size(), level == 1 ? 20u : 3u) << level;
    const int64_t whole = static_cast<int64_t>(data.size());
    const std::pair<int64_t, unsigned> runs[] = {
        {whole, 1}, {whole, 2}, {whole, 5}, {whole - 777, 2}, {-1, 3}};
    for (const auto& [limit, threads] : runs) {
      {
        std::string out = "kept";
        ASSERT_EQ(InflateBzip2Parallel(packed, out, limit, threads), ParallelInflate::Done)
            << level << " " << limit << " " << threads;
        EXPECT_TRUE(out == "kept" + data.substr(0, limit < 0 ? data.size() : limit))
            << level << " " << limit << " " << threads;
      }
    }
    const Outcome parallel = Decompress(Vxz2Body(packed, whole), InflatePath::Automatic);
    EXPECT_TRUE(parallel.bytes == data) << level;
    EXPECT_TRUE(parallel.messages.empty()) << level;
  }
}

// Every block, cut out at whatever bit offset it starts and rewrapped, is a stream libbz2
// decodes on its own; together they are the data.
TEST(Bzip2Blocks, RewrappedBlocksAreStreamsOfTheirOwn) {
  const std::string& data = BigRecords();
  const std::string packed = Bzip2(data, 1);
  const std::optional<Bzip2Layout> layout = FindBzip2Blocks(packed);
  ASSERT_TRUE(layout);
  std::set<uint64_t> shifts;
  std::string joined;
  for (size_t k = 0; k < layout->blocks.size(); ++k) {
    shifts.insert(layout->blocks[k].startBit % 8);
    joined += Bunzip2(RewrapBzip2Block(packed, *layout, k), 200000);
  }
  EXPECT_GE(shifts.size(), 4u);  // the shifting is really exercised
  EXPECT_TRUE(joined == data);
}

// A boundary found inside a block's data (the magic occurring by chance in the compressed
// bits) is refused twice: by the combined CRC at the end of the stream, and, if that were
// to match too, by the CRCs of the two halves it makes.
TEST(Bzip2Blocks, AFalseBoundaryInsideABlockIsRefused) {
  const std::string& data = BigRecords();
  const std::string packed = Bzip2(data, 1);
  const std::optional<Bzip2Layout> real = FindBzip2Blocks(packed);
  ASSERT_TRUE(real);
  ASSERT_GE(real->blocks.size(), 3u);

  Bzip2Layout fake = *real;
  Bzip2Block& cut = fake.blocks[1];
  const uint64_t middle = (cut.startBit + cut.endBit) / 2;
  Bzip2Block second{middle, cut.endBit, 0x12345678u};
  cut.endBit = middle;
  fake.blocks.insert(fake.blocks.begin() + 2, second);

  std::vector<uint32_t> realCrcs, fakeCrcs;
  for (const Bzip2Block& b : real->blocks) realCrcs.push_back(b.crc);
  for (const Bzip2Block& b : fake.blocks) fakeCrcs.push_back(b.crc);
  EXPECT_NE(CombineBzip2Crcs(realCrcs), CombineBzip2Crcs(fakeCrcs));

  std::string out = "kept";
  EXPECT_EQ(InflateBzip2Blocks(packed, fake, out, static_cast<int64_t>(data.size()), 2),
            ParallelInflate::Doubt);
  EXPECT_EQ(out, "kept");
  // The real layout, for contrast, decodes.
  EXPECT_EQ(InflateBzip2Blocks(packed, *real, out, -1, 2), ParallelInflate::Done);
  EXPECT_TRUE(out == "kept" + data);
}

// Small bodies, even of several blocks, and streams of a single block go the serial way.
TEST(Bzip2Blocks, SmallBodiesAndSingleBlocksStaySerial) {
  const std::string small = Records(400'000);
  const std::string smallPacked = Bzip2(small, 1);
  ASSERT_LT(smallPacked.size(), kParallelInflateFloor);
  ASSERT_GE(FindBzip2Blocks(smallPacked)->blocks.size(), 3u);
  // Incompressible bytes: past the floor in one level-9 block.
  std::string noise(400'000, '\0');
  uint32_t x = 7;
  for (char& c : noise) c = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
  const std::string noisePacked = Bzip2(noise, 9);
  ASSERT_GE(noisePacked.size(), kParallelInflateFloor);
  const struct {
    const char* name;
    const std::string& data;
    const std::string& packed;
  } cases[] = {{"small", small, smallPacked}, {"one block", noise, noisePacked}};
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(InflateBzip2Parallel(c.packed, out, -1, 2), ParallelInflate::TooSmall) << c.name;
    EXPECT_TRUE(out.empty()) << c.name;
    const Outcome o = Decompress(Vxz2Body(c.packed, static_cast<int64_t>(c.data.size())),
                                 InflatePath::Automatic);
    EXPECT_TRUE(o.bytes == c.data) << c.name;
    EXPECT_TRUE(o.messages.empty()) << c.name;
  }
}

// Damaged and odd bodies: the automatic path keeps exactly the bytes and the messages of
// the serial one.
TEST(Bzip2Blocks, DamagedBodiesGiveTheSerialResult) {
  const std::string& data = BigRecords();
  const std::string packed = Bzip2(data, 1);
  const int64_t whole = static_cast<int64_t>(data.size());
  const std::optional<Bzip2Layout> layout = FindBzip2Blocks(packed);
  ASSERT_TRUE(layout);
  const size_t inBlock2 = static_cast<size_t>(
      (layout->blocks[2].startBit + layout->blocks[2].endBit) / 16);
  std::string flipped = packed;
  flipped[inBlock2] ^= 0x10;
  std::string badEndCrc = packed;
  badEndCrc[packed.size() - 2] ^= 0x01;
  const std::string vxz2Failure =
      "No se pudo descomprimir el fichero.\nPosiblemente no haya memoria suficiente o\n"
      "le falte el fichero LIBBZ2.DLL en su máquina.\n\n";
  const struct {
    const char* name;
    std::string file;
    std::string message;  // the one message expected, empty for none
  } cases[] = {
      {"truncated", Vxz2Body(packed.substr(0, packed.size() * 6 / 10), whole),
       vxz2Failure + "Los datos comprimidos están incompletos."},
      {"byte flipped in block 2", Vxz2Body(flipped, whole),
       vxz2Failure + "Los datos comprimidos están dañados."},
      // The last bytes and the end marker come out of one call: the damage is seen.
      {"combined CRC damaged, whole length", Vxz2Body(badEndCrc, whole),
       vxz2Failure + "Los datos comprimidos están dañados."},
      {"combined CRC damaged, shorter length", Vxz2Body(badEndCrc, whole - 300'000), ""},
      {"combined CRC damaged, to the end", "#VXZ#\r\n" + badEndCrc,
       "No se pudo descomprimir el fichero\nPosiblemente no haya memoria suficiente o\n"
       "le falte el fichero LIBBZ2.DLL en su máquina."},
      {"declared longer", Vxz2Body(packed, whole + 10),
       vxz2Failure + "Se esperaban " + std::to_string(whole + 10) +
           " bytes descomprimidos y solo se obtuvieron " + std::to_string(whole) + "."},
      {"trailing bytes after the stream", "#VXZ#\r\n" + packed + "BZh91AY&SYgarbage", ""},
  };
  for (const auto& c : cases) {
    const Outcome serial = Decompress(c.file, InflatePath::Serial);
    const Outcome automatic = Decompress(c.file, InflatePath::Automatic);
    EXPECT_TRUE(automatic.bytes == serial.bytes) << c.name;
    EXPECT_EQ(automatic.messages, serial.messages) << c.name;
    EXPECT_EQ(automatic.messages,
              c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message})
        << c.name;
    // What arrived before the damage is kept (a damaged block's own bytes may be wrong).
    EXPECT_GE(automatic.bytes.size(), 90'000u) << c.name;
    EXPECT_TRUE(automatic.bytes.compare(0, 90'000, data, 0, 90'000) == 0) << c.name;
  }
}

// Damage in blocks past the declared length is never read by the serial decoder, which
// stops once it has the length; the blocks are committed in order and stop there too, so
// damage found first by another thread does not send the body the serial way.
TEST(Bzip2Blocks, DamagePastTheDeclaredLengthDoesNotCount) {
  const std::string& data = BigRecords();
  const std::string packed = Bzip2(data, 1);
  const std::optional<Bzip2Layout> layout = FindBzip2Blocks(packed);
  ASSERT_TRUE(layout);
  ASSERT_GE(layout->blocks.size(), 10u);
  std::string damaged = packed;
  for (size_t k = 1; k < layout->blocks.size(); ++k)
    damaged[(layout->blocks[k].startBit + layout->blocks[k].endBit) / 16] ^= 0x10;
  const int64_t declared = 1000;  // inside block 0
  for (const unsigned threads : {1u, 2u, 4u, 8u}) {
    std::string out;
    EXPECT_EQ(InflateBzip2Blocks(damaged, *layout, out, declared, threads), ParallelInflate::Done) << threads;
    EXPECT_TRUE(out == data.substr(0, static_cast<size_t>(declared))) << threads;
    // Without a length the damage counts.
    out = "kept";
    EXPECT_EQ(InflateBzip2Blocks(damaged, *layout, out, -1, threads), ParallelInflate::Doubt) << threads;
    EXPECT_EQ(out, "kept") << threads;
  }
}

// A process allowed on one core decodes serially by default: a second thread would only
// take turns with the first. An explicit thread count is obeyed.
TEST(Bzip2Blocks, OneAllowedCoreDecodesSerially) {
  const std::string packed = Bzip2(BigRecords(), 1);
  cpu_set_t all;
  CPU_ZERO(&all);
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  int first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  std::string out;
  const ParallelInflate byDefault = InflateBzip2Parallel(packed, out, -1);
  const bool emptyAfterDefault = out.empty();
  const ParallelInflate twoThreads = InflateBzip2Parallel(packed, out, -1, 2);
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(byDefault, ParallelInflate::TooSmall);
  EXPECT_TRUE(emptyAfterDefault);
  EXPECT_EQ(twoThreads, ParallelInflate::Done);
  EXPECT_TRUE(out == BigRecords());
}

// Blank data that inflates past the ratio ceiling: the threads stop and leave the decision
// (and its message) to the serial decoder.
TEST(Bzip2Blocks, TheInflateCeilingsSendTheBodyToTheSerialPath) {
  std::string blank = "[HEADER]\r\n";
  blank.resize(static_cast<size_t>(kInflateRatioFloor) + (8 << 20), ' ');
  const std::string packed = Bzip2(blank, 1);
  const std::optional<Bzip2Layout> layout = FindBzip2Blocks(packed);
  ASSERT_TRUE(layout);
  ASSERT_GE(layout->blocks.size(), 2u);
  std::string out;
  EXPECT_EQ(InflateBzip2Blocks(packed, *layout, out, -1, 2), ParallelInflate::Doubt);
  EXPECT_TRUE(out.empty());
}

// Not bzip2, or cut before its end marker: no layout.
TEST(Bzip2Blocks, StreamsWithoutAnEndHaveNoLayout) {
  const std::string packed = Bzip2(Records(300'000), 1);
  const std::string cases[] = {"", "BZh", "BZh0", "BZx9" + packed.substr(4),
                               packed.substr(0, packed.size() - 12), packed.substr(0, 200)};
  for (const std::string& c : cases) EXPECT_FALSE(FindBzip2Blocks(c)) << c.size();
  EXPECT_TRUE(FindBzip2Blocks(packed));
}

}  // namespace
}  // namespace pel
