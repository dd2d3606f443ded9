#pragma once

// A bzip2 stream cut at its block boundaries so that the blocks can be decoded on all
// cores. Every block of a stream is self-contained once its bits are known: wrapped in a
// stream header of its own and an end-of-stream marker whose combined CRC is the block's
// CRC, libbz2 decodes it and checks it like any other stream. The boundaries are found by
// searching the 48-bit block magic at every bit offset, so a match inside the compressed
// data is possible; such a false boundary is caught by the stream's combined CRC and by the
// CRC of the blocks it would cut, and then the whole body goes the serial way.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pel {

// Bodies smaller than this (compressed bytes) are decoded serially: one or two blocks gain
// nothing from threads.
inline constexpr size_t kParallelInflateFloor = 256 * 1024;

struct Bzip2Block {
  uint64_t startBit = 0;  // first bit of the block magic, from the start of the stream
  uint64_t endBit = 0;    // first bit after the block (the next magic)
  uint32_t crc = 0;       // CRC of the block's decoded bytes, as stored after its magic
};

struct Bzip2Layout {
  int level = 0;  // 1..9: blocks hold at most level * 100,000 bytes before compression
  std::vector<Bzip2Block> blocks;
  uint64_t endBit = 0;  // first bit after the end-of-stream marker and its CRC
};

// The blocks of the first bzip2 stream in `stream` (bytes after it are ignored, as libbz2
// does). Nothing when the header is not bzip2, no end-of-stream marker follows the blocks,
// a block is larger than its level allows, or the combined CRC stored at the end does not
// match the block CRCs found (a false boundary, a damaged stream).
std::optional<Bzip2Layout> FindBzip2Blocks(std::string_view stream);

// The combined CRC of a stream whose blocks carry `crcs`, in order.
uint32_t CombineBzip2Crcs(const std::vector<uint32_t>& crcs);

// Block `index` of `layout` (found in `stream`) as a complete single-block bzip2 stream.
std::string RewrapBzip2Block(std::string_view stream, const Bzip2Layout& layout, size_t index);
// The same into `out` (replaced; its memory reused from block to block).
void RewrapBzip2Block(std::string_view stream, const Bzip2Layout& layout, size_t index, std::string& out);

enum class ParallelInflate {
  Done,      // `out` holds exactly what the serial decoder would have appended
  TooSmall,  // below kParallelInflateFloor, a single block or a single core: `out` untouched
  Doubt,     // not provably identical (damage, a false boundary, a ceiling): `out` untouched
};

// Decodes the bzip2 stream `in` on `threads` threads (0: one per core the process may run
// on, TooSmall when that is one; an explicit 1 decodes block by block on this thread) and
// appends the result to `out`, each block copied once into it, in order, with no allocation
// per block. All threads have ended when this returns. `limit` as the serial decoder takes
// it: >= 0 the exact number of bytes wanted (surplus dropped, a shortfall is a Doubt;
// decoding stops once it is reached, and damage past it does not count), < 0 the whole
// stream. The inflate ceilings are checked while decoding; whatever would make the serial
// decoder report a failure or stop early gives Doubt, so the caller can run the serial
// decoder and report exactly what it reports.
ParallelInflate InflateBzip2Parallel(std::string_view in, std::string& out, int64_t limit,
                                     unsigned threads = 0);

// The same on an already found layout, without the size floor (for tests of false
// boundaries).
ParallelInflate InflateBzip2Blocks(std::string_view in, const Bzip2Layout& layout,
                                   std::string& out, int64_t limit, unsigned threads = 0);

}  // namespace pel
