/*
 * Exercises the line-based value stream helpers, the compressed body wrappers (`#VXZ2#` with a
 * declared length, plus the legacy `#VXZ#` and `ZIPPED` headers) and the SHA-1 text digest.
 * Compressed inputs are built with libbz2 directly, so `DecompressStream` is checked against bytes
 * it did not produce itself. Failures are checked through the messages `Recorder()` collects.
 * `Recorder()` is shared across tests, so the compression tests clear it before each case and
 * count messages per case.
 */
#include <bzlib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "format/VXStreams.h"

namespace pel {
namespace {

using test::Recorder;

// The common opening of every `VXZ2` failure message; the specific reason follows the blank line,
// so tests compare either the whole text or this prefix.
const std::string kVxz2Failure =
    "No se pudo descomprimir el fichero.\nPosiblemente no haya memoria suficiente o\n"
    "le falte el fichero LIBBZ2.DLL en su máquina.\n\n";
// The legacy headers report only this text, with no period after the first line and no reason
// appended.
const std::string kLegacyFailure =
    "No se pudo descomprimir el fichero\nPosiblemente no haya memoria suficiente o\n"
    "le falte el fichero LIBBZ2.DLL en su máquina.";

// Loops on `AtEndOfStream`, so a last line without a terminator is still returned, and a trailing
// terminator adds no empty line.
std::vector<std::string> ReadAllLines(TStream& s) {
  std::vector<std::string> lines;
  while (!AtEndOfStream(s)) lines.push_back(ReadLine(s));
  return lines;
}

// libbzip2 output is at most about 1% larger than its input plus a few hundred bytes, so this
// buffer always fits. The result is resized down to the length the call reports.
std::string Bzip2(const std::string& data, int blockSize = 9) {
  std::string out(data.size() + data.size() / 100 + 700, '\0');
  unsigned outLen = static_cast<unsigned>(out.size());
  const int rc = BZ2_bzBuffToBuffCompress(out.data(), &outLen, const_cast<char*>(data.data()),
                                          static_cast<unsigned>(data.size()), blockSize, 0, 0);
  EXPECT_EQ(rc, BZ_OK);
  out.resize(outLen);
  return out;
}

// The declared length is a string, so tests can write lengths that are wrong, negative or huge,
// independently of the body.
std::string Vxz2(const std::string& data, const std::string& declared) {
  return "#VXZ2#\r\n" + declared + "\r\n" + Bzip2(data);
}

// ---------------------------------------------------------------------------------------

TEST(VXStreamsLines, LineBreaksInsideValuesTravelEscaped) {
  // On writing, each `\r\n` or `\n` inside a value becomes the `(-&intro&-)` marker, and a lone
  // `\r` is dropped. On reading, every marker expands to `\r\n`. So `"a\nb"` returns as
  // `"a\r\nb"`, and a literal marker in the value returns as a line break.
  const struct {
    const char* value;
    const char* written;
    const char* readBack;
  } cases[] = {
      {"a\r\nb", "a(-&intro&-)b\r\n", "a\r\nb"},
      {"a\nb", "a(-&intro&-)b\r\n", "a\r\nb"},
      {"a\rb", "ab\r\n", "ab"},
      {"plain", "plain\r\n", "plain"},
      {"", "\r\n", ""},
      {"x(-&intro&-)y", "x(-&intro&-)y\r\n", "x\r\ny"},
      {"\n\n", "(-&intro&-)(-&intro&-)\r\n", "\r\n\r\n"},
  };
  for (const auto& c : cases) {
    TStream s;
    WriteLine(s, c.value);
    EXPECT_EQ(s.Bytes(), c.written) << c.value;
    s.SetPosition(0);
    EXPECT_EQ(ReadLine(s), c.readBack) << c.value;
    EXPECT_TRUE(AtEndOfStream(s));
  }
}

// `\r`, `\n` and `\r\n` each end a line, and `\r\r\n` or `\n\n` counts as one end. A third `\n`
// yields an empty line: `"x\n\n\ny"` gives `x`, `""`, `y`. After a `\r`, tabs and NULs before the
// next line are skipped. Tabs and NULs inside a line are kept.
TEST(VXStreamsLines, EveryTerminatorShapeEndsOneLine) {
  const struct {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"x\r\ny", {"x", "y"}},
      {"x\ry", {"x", "y"}},
      {"x\ny", {"x", "y"}},
      {"x\r\r\ny", {"x", "y"}},
      {"x\n\ny", {"x", "y"}},
      {"x\n\n\ny", {"x", "", "y"}},
      {"x\r\n\r\ny", {"x", "", "y"}},
      {"x\r\t\ty", {"x", "y"}},
      {std::string("x\r\0y", 4), {"x", "y"}},
      {"x\r\n\xe9t\xe9", {"x", "\xe9t\xe9"}},  // bytes above 127 start the next line
      {"last line without terminator", {"last line without terminator"}},
      {std::string("a\0b\tc\r\n", 7), {std::string("a\0b\tc", 5)}},
  };
  for (const auto& c : cases) {
    TStream s(c.bytes);
    EXPECT_EQ(ReadAllLines(s), c.lines) << c.bytes;
  }
}

// `PeekLine` returns the next line without moving the position. `SkipToLine` consumes through the
// first line that starts with the prefix: `"DOS-x"` matches `"DOS"`, and the next read is
// `"tres"`.
TEST(VXStreamsLines, EndOfStreamPeekAndSkip) {
  TStream s("uno\r\nDOS-x\r\ntres\r\n[/FIN]\r\ncuatro\r\n");
  EXPECT_EQ(PeekLine(s), "uno");
  EXPECT_EQ(PeekLine(s), "uno");
  EXPECT_EQ(s.Position(), 0);
  SkipToLine(s, "DOS");
  EXPECT_EQ(ReadLine(s), "tres");
  SkipToLine(s, "[/");
  EXPECT_EQ(ReadLine(s), "cuatro");
  EXPECT_TRUE(AtEndOfStream(s));
  // Past the end, reading and peeking give empty text rather than failing.
  EXPECT_EQ(ReadLine(s), "");
  EXPECT_EQ(PeekLine(s), "");

  // When no line matches, `SkipToLine` stops at the end of the data.
  TStream none("a\r\nb\r\n");
  SkipToLine(none, "[/");
  EXPECT_TRUE(AtEndOfStream(none));
  SkipToLine(none, "");  // at the end already: nothing to read, no hang
  EXPECT_TRUE(AtEndOfStream(none));
}

// With the user separator set to a comma, writing still uses a dot and an uppercase `E` exponent,
// and `-0.0` writes `"0"`. Reading accepts either separator and trims blanks. Malformed text, two
// separators, or an overflow such as `1E400` reads as 0.
TEST(VXStreamsValues, RealsAreLocaleFree) {
  const struct {
    double in;
    const char* text;
  } writes[] = {{0.0, "0"}, {-0.0, "0"}, {21, "21"}, {29.7, "29.7"}, {1e20, "1E20"}, {0.000001, "1E-6"}, {-3.25, "-3.25"}};
  test::ScopedDecimalSeparator comma(',');
  for (const auto& c : writes) {
    TStream s;
    WriteFloat(s, c.in);
    EXPECT_EQ(s.Bytes(), std::string(c.text) + "\r\n") << c.in;
    s.SetPosition(0);
    EXPECT_EQ(ReadFloat(s), c.in) << c.text;
  }
  const struct {
    const char* line;
    double value;
  } reads[] = {{"2,5", 2.5}, {"2.5", 2.5}, {"1,5,5", 0}, {"", 0},       {" 7.25 ", 7.25}, {"abc", 0},
               {"-1,5E2", -150}, {"1E400", 0}, {"1.5.5", 0}, {"1e-3", 0.001}};
  for (const auto& c : reads) {
    TStream s(std::string(c.line) + "\r\n");
    EXPECT_EQ(ReadFloat(s), c.value) << c.line;
  }
}

// With the dot separator, `"2.5"` rounds to 2 and `"3.5"` to 4, i.e. half to even. Out-of-range
// values clamp to the `int32` limits. `"2,5"` is rejected as 0. Switching to a comma reverses
// which of the two forms is accepted.
TEST(VXStreamsValues, IntegersFollowTheUserSeparatorAndRoundToEven) {
  const struct {
    const char* line;
    int32_t value;
  } dotCases[] = {{" 12 ", 12}, {"", 0},    {"abc", 0},  {"2.5", 2},   {"3.5", 4},
                  {"-7", -7},   {"1E3", 1000}, {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN}, {"2,5", 0}};
  for (const auto& c : dotCases) {
    TStream s(std::string(c.line) + "\r\n");
    EXPECT_EQ(ReadInteger(s), c.value) << c.line;
  }
  test::ScopedDecimalSeparator comma(',');
  TStream s("2,5\r\n2.5\r\n");
  EXPECT_EQ(ReadInteger(s), 2);
  EXPECT_EQ(ReadInteger(s), 0);

  TStream w;
  WriteInteger(w, -42);
  // Writing takes a 64-bit value and prints it in full, although reading clamps to 32 bits.
  WriteInteger(w, INT64_MAX);
  EXPECT_EQ(w.Bytes(), "-42\r\n9223372036854775807\r\n");
}

// Integers as the writer leaves them take a shorter road than other lines; whatever the
// line's end, the value and the line after it must be the same.
TEST(VXStreamsValues, IntegersReadAlikeWhateverTheLineEnd) {
  // Each value is followed by every terminator shape and then `"NEXT"`. This checks that the
  // integer read consumes the line end exactly as `ReadLine` would. For example, `"2147483648"`
  // clamps to `INT32_MAX`, `"-"` gives 0, and `"1.5"` rounds to 2.
  const struct {
    const char* line;
    int32_t value;
  } cases[] = {{"12", 12},          {"-7", -7},          {"0012", 12},        {"123456789", 123456789},
               {"-123456789", -123456789}, {"2147483647", INT32_MAX}, {"2147483648", INT32_MAX},
               {"-2147483649", INT32_MIN}, {"-", 0}, {" 5", 5}, {"5 ", 5}, {"", 0}, {"1.5", 2}};
  for (const auto& c : cases) {
    for (const char* end : {"\r\n", "\n", "\r", "\r\r\n", "\n\n"}) {
      TStream s(std::string(c.line) + end + "NEXT\r\n");
      EXPECT_EQ(ReadInteger(s), c.value) << c.line;
      EXPECT_EQ(ReadLine(s), "NEXT") << c.line;
    }
    // With no terminator at all, the value must still parse and leave the stream at its end.
    TStream last{std::string(c.line)};
    EXPECT_EQ(ReadInteger(last), c.value) << c.line << " at the end of the data";
    EXPECT_TRUE(AtEndOfStream(last));
  }
}

// Only the exact text `"S"` is true. `"s"`, `"Si"` and `" S"` are false, since there is no
// trimming or case folding here, unlike numbers.
TEST(VXStreamsValues, BooleansAreExactlyS) {
  TStream w;
  WriteBool(w, true);
  WriteBool(w, false);
  EXPECT_EQ(w.Bytes(), "S\r\nN\r\n");
  TStream s("S\r\ns\r\nN\r\nSi\r\n S\r\n");
  EXPECT_TRUE(ReadBool(s));
  EXPECT_FALSE(ReadBool(s));
  EXPECT_FALSE(ReadBool(s));
  EXPECT_FALSE(ReadBool(s));
  EXPECT_FALSE(ReadBool(s));
  EXPECT_FALSE(ReadBool(s));  // past the end
}

// ---------------------------------------------------------------------------------------

class VXStreamsCompression : public ::testing::Test {
 protected:
  void SetUp() override { Recorder().Clear(); }
};

TEST_F(VXStreamsCompression, CompressWritesASingleLevelBodyThatUnwrapsBack) {
  std::string doc = "[HEADER]\r\n\r\n[/HEADER]\r\n";
  for (int i = 0; i < 20000; ++i) doc += "linea " + std::to_string(i) + "\r\n";
  TStream s(doc);
  // Starting mid-stream shows that compression takes the whole stream and resets the position to
  // 0.
  s.SetPosition(17);
  CompressStream(s);
  EXPECT_EQ(s.Position(), 0);
  // The header is the marker line, the uncompressed length in decimal, then the bzip2 stream. Its
  // `"BZh1"` opening shows a block size of 1.
  const std::string head = "#VXZ2#\r\n" + std::to_string(doc.size()) + "\r\nBZh1";
  ASSERT_EQ(s.Bytes().substr(0, head.size()), head);
  EXPECT_LT(s.Size(), static_cast<int64_t>(doc.size()));

  // Idempotent: compressing a compressed body never nests.
  const std::string once = s.Bytes();
  // A body that already carries the header is left as it is, so calling this twice never nests.
  CompressStream(s);
  EXPECT_EQ(s.Bytes(), once);

  DecompressStream(s);
  EXPECT_EQ(s.Position(), 0);
  EXPECT_EQ(s.Bytes(), doc);
  EXPECT_TRUE(Recorder().entries.empty());
}

// Nested `VXZ2` layers and the length-less legacy headers unwrap until plain data remains. Bytes
// beyond the declared length are dropped.
TEST_F(VXStreamsCompression, NestedAndLegacyBodiesUnwrapRepeatedly) {
  const std::string doc = "[HEADER]\r\nhola\r\n";
  const std::string inner = Vxz2(doc, std::to_string(doc.size()));
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"vxz2", Vxz2(doc, std::to_string(doc.size()))},
      {"nested vxz2", Vxz2(inner, std::to_string(inner.size()))},
      {"zipped", "ZIPPED\r\n" + Bzip2(doc)},
      {"vxz", "#VXZ#\r\n" + Bzip2(doc)},
      {"vxz inside zipped", "ZIPPED\r\n" + Bzip2("#VXZ#\r\n" + Bzip2(doc))},
      {"surplus ignored", Vxz2(doc + "SOBRANTE", std::to_string(doc.size()))},
  };
  for (const auto& c : cases) {
    TStream s(c.bytes);
    DecompressStream(s);
    EXPECT_EQ(s.Bytes(), doc) << c.name;
    EXPECT_EQ(s.Position(), 0) << c.name;
  }
  EXPECT_TRUE(Recorder().entries.empty());
}

TEST_F(VXStreamsCompression, PlainAndEmptyDataAreLeftAlone) {
  // Only exact header lines are recognised: `"#VXZ2"` without a line end and lowercase `"zipped"`
  // pass through untouched. Starting at the end of the data does not change this.
  for (const std::string bytes : {"", "[HEADER]\r\n", "#VXZ2", "zipped\r\nBZh1"}) {
    TStream s(bytes);
    s.SetPosition(s.Size());
    DecompressStream(s);
    EXPECT_EQ(s.Bytes(), bytes);
  }
  // A declared length of 0, or no length line at all, yields an empty stream with no message.
  TStream zero("#VXZ2#\r\n0\r\n" + Bzip2("algo"));
  DecompressStream(zero);
  EXPECT_EQ(zero.Size(), 0);
  TStream noLength("#VXZ2#\r\n");
  DecompressStream(noLength);
  EXPECT_EQ(noLength.Size(), 0);
  EXPECT_TRUE(Recorder().entries.empty());
}

TEST_F(VXStreamsCompression, DamagedBodiesKeepWhatArrivedAndSaySo) {
  std::string doc;
  for (int i = 0; i < 30000; ++i) doc += "[LINEA]\r\n" + std::to_string(i) + "\r\n";
  // Block size 1 splits the roughly 470 KB document over several bzip2 blocks, so the first half
  // of the packed bytes still holds whole blocks that decompress. That is why the truncated case
  // keeps data.
  const std::string packed = Bzip2(doc, 1);
  const struct {
    const char* name;
    std::string bytes;
    std::string message;
    bool somethingKept;
  } cases[] = {
      {"declared longer than the data", Vxz2(doc, std::to_string(doc.size() + 10)),
       kVxz2Failure + "Se esperaban " + std::to_string(doc.size() + 10) +
           " bytes descomprimidos y solo se obtuvieron " + std::to_string(doc.size()) + ".",
       true},
      {"huge declared length", Vxz2(doc, "2147483647"),
       kVxz2Failure + "Se esperaban 2147483647 bytes descomprimidos y solo se obtuvieron " +
           std::to_string(doc.size()) + ".",
       true},
      {"negative length", Vxz2(doc, "-5"), kVxz2Failure + "La longitud declarada de los datos (-5) no es válida.", false},
      {"garbage body", "#VXZ2#\r\n100\r\nesto no es bzip2", kVxz2Failure + "Los datos no tienen formato bzip2.", false},
      {"truncated body", "#VXZ2#\r\n" + std::to_string(doc.size()) + "\r\n" + packed.substr(0, packed.size() / 2),
       kVxz2Failure + "Los datos comprimidos están incompletos.", true},
      {"corrupted body", "#VXZ2#\r\n" + std::to_string(doc.size()) + "\r\n" + packed.substr(0, 40) +
                             std::string(200, 'x') + packed.substr(240),
       kVxz2Failure + "Los datos comprimidos están dañados.", false},
      {"legacy garbage", "ZIPPED\r\nBZh9basura", kLegacyFailure, false},
      {"legacy empty", "#VXZ#\r\n" + Bzip2(""),
       "Tenemos problemas con los datos comprimidos, no hemos podido descomprimirlos", false},
  };
  // Each case must log exactly one message, rewind to 0, and keep only a true prefix of the
  // document, or nothing.
  for (const auto& c : cases) {
    Recorder().Clear();
    TStream s(c.bytes);
    DecompressStream(s);
    EXPECT_EQ(Recorder().Texts(), std::vector<std::string>{c.message}) << c.name;
    EXPECT_EQ(s.Position(), 0) << c.name;
    EXPECT_EQ(s.Size() > 0, c.somethingKept) << c.name;
    // What arrived is a true prefix of the data.
    EXPECT_EQ(doc.substr(0, s.Bytes().size()), s.Bytes()) << c.name;
  }
}

TEST_F(VXStreamsCompression, SelfNestingStopsWithAMessage) {
  // Forty levels of nesting: more than any real file, fewer than would exhaust anything.
  std::string bytes = "[HEADER]\r\n";
  // Each layer declares the size of the layer inside it, so every level is a valid `VXZ2` body.
  for (int i = 0; i < 40; ++i) bytes = Vxz2(bytes, std::to_string(bytes.size()));
  TStream s(bytes);
  DecompressStream(s);
  ASSERT_EQ(Recorder().Texts().size(), 1u);
  EXPECT_EQ(Recorder().Texts()[0].rfind(kVxz2Failure, 0), 0u);
  // Unwrapping stops with one message and leaves a layer still wrapped, rather than recursing
  // through all forty.
  EXPECT_EQ(PeekLine(s), "#VXZ2#");
}

// A count of 0 or below gives the whole 28-character Base64 digest as computed. A positive count
// cuts it to that many characters and uppercases it. A count above the length only uppercases.
TEST(VXStreamsDigest, Sha1InBase64) {
  EXPECT_EQ(TextDigest("abc", 15), "QZK+NKCGGWQ6PIV");
  EXPECT_EQ(TextDigest("abc", 0), "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=");
  EXPECT_EQ(TextDigest("abc", -3), "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=");
  EXPECT_EQ(TextDigest("abc", 100), "QZK+NKCGGWQ6PIVXEFDCBJZQ2J0=");
  EXPECT_EQ(TextDigest("", 0), "2jmj7l5rSw0yVb/vlWAYkK/YBwk=");
}

}  // namespace
}  // namespace pel

namespace pel {
namespace {

// Bodies that inflate out of all proportion stop at the ceiling while inflating, keep what
// arrived up to it, and the legacy forms stop the same way.
TEST(VXStreamsLimits, InflatingStopsAtTheRatioCeiling) {
  // A header, then blanks: runs compress fastest, as in the trap files.
  std::string doc = "[HEADER]\r\n";
  // Blanks pad the document to `kInflateRatioFloor` plus 8 MiB, so the output passes the floor and
  // the ratio check applies.
  doc.resize(static_cast<size_t>(kInflateRatioFloor) + (8 << 20), ' ');
  const std::string packed = Bzip2(doc);
  // Guards the premise that the packed body times `kMaxInflateRatio` is below the floor, so any
  // output past the floor exceeds the ratio.
  ASSERT_LT(packed.size() * kMaxInflateRatio, static_cast<size_t>(kInflateRatioFloor));
  const struct {
    const char* name;
    std::string bytes;
    std::string prefix;
  } cases[] = {
      {"vxz2", "#VXZ2#\r\n" + std::to_string(doc.size()) + "\r\n" + packed,
       kVxz2Failure + "Los datos descomprimidos (32 MB) ocupan más de 1000 veces los "},
      {"legacy", "#VXZ#\r\n" + packed, kLegacyFailure},
  };
  for (const auto& c : cases) {
    Recorder().Clear();
    TStream s(c.bytes);
    DecompressStream(s);
    ASSERT_EQ(Recorder().Texts().size(), 1u) << c.name;
    EXPECT_EQ(Recorder().Texts()[0].rfind(c.prefix, 0), 0u) << Recorder().Texts()[0];
    // Output is checked while inflating: it passes the floor, but overshoots it by less than 1 MiB
    // before stopping.
    EXPECT_GT(s.Size(), kInflateRatioFloor) << c.name;
    EXPECT_LT(s.Size(), kInflateRatioFloor + (1 << 20)) << c.name;
    EXPECT_EQ(s.Bytes(), doc.substr(0, s.Bytes().size())) << c.name;
  }
  // Below the floor any ratio is fine: small blank documents are legitimate.
  Recorder().Clear();
  // The same blank content cut to 1 MiB has an equally high ratio but stays below the floor, so it
  // decompresses whole with no message.
  const std::string small = doc.substr(0, 1 << 20);
  TStream s(Vxz2(small, std::to_string(small.size())));
  DecompressStream(s);
  EXPECT_TRUE(Recorder().entries.empty());
  EXPECT_EQ(s.Bytes(), small);
}

}  // namespace
}  // namespace pel
