// Pictures whose header claims more pixels than any real one are refused before a byte of
// them is decoded, with the size they claim.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "drawing/Picture.h"
#include "support/Errors.h"

namespace pel {
namespace {

uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::string BigEndian(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string Chunk(const std::string& type, const std::string& data) {
  const std::string body = type + data;
  return BigEndian(static_cast<uint32_t>(data.size())) + body + BigEndian(Crc32(body));
}

// A PNG claiming width x height with a few bytes of pixel data.
std::string PngHeaderOnly(uint32_t width, uint32_t height) {
  return std::string("\x89PNG\r\n\x1a\n", 8) +
         Chunk("IHDR", BigEndian(width) + BigEndian(height) + std::string("\x08\x02\x00\x00\x00", 5)) +
         Chunk("IDAT", std::string("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9)) + Chunk("IEND", "");
}

TEST(PictureLimits, HugeClaimedSizesAreRefusedBeforeDecoding) {
  const struct {
    const char* extension;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"png", PngHeaderOnly(20000, 20000), "Imagen demasiado grande: 20000 x 20000 puntos."},
      {"png", PngHeaderOnly(900000, 40), "Imagen demasiado grande: 900000 x 40 puntos."},
  };
  for (const auto& c : cases) {
    TPicture picture;
    try {
      picture.LoadFromBytes(c.bytes, c.extension);
      ADD_FAILURE() << c.message << ": accepted";
    } catch (const EVXException& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_TRUE(picture.Empty());
  }
}

}  // namespace
}  // namespace pel
