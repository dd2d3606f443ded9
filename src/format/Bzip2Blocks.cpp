#include "format/Bzip2Blocks.h"

#include <bzlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

#include "format/VXStreams.h"

namespace pel {

namespace {

constexpr uint64_t kBlockMagic = 0x314159265359ULL;
constexpr uint64_t kEndMagic = 0x177245385090ULL;
constexpr int kMagicBits = 48;
constexpr int kCrcBits = 32;
constexpr size_t kDecodeChunk = 64 * 1024;

// `count` (<= 56) bits starting at bit `bit` (most significant first); bits past the end
// read as zero.
uint64_t ReadBits(std::string_view s, uint64_t bit, int count) {
  const size_t first = static_cast<size_t>(bit / 8);
  const int skip = static_cast<int>(bit % 8);
  const int need = count + skip;
  const int bytes = (need + 7) / 8;
  uint64_t v = 0;
  for (int j = 0; j < bytes; ++j) {
    const size_t at = first + static_cast<size_t>(j);
    v = (v << 8) | (at < s.size() ? static_cast<unsigned char>(s[at]) : 0u);
  }
  v >>= bytes * 8 - need;
  return v & ((uint64_t{1} << count) - 1);
}

// Bytes that can sit two bytes after the start of a byte holding the first bit of either
// magic: a cheap filter so the exact 48-bit test runs on few positions.
std::array<bool, 256> MakeMagicFilter() {
  std::array<bool, 256> table{};
  for (int shift = 0; shift < 8; ++shift) {
    table[(kBlockMagic >> (24 + shift)) & 0xFF] = true;
    table[(kEndMagic >> (24 + shift)) & 0xFF] = true;
  }
  return table;
}

class BitWriter {
 public:
  explicit BitWriter(std::string& out) : out_(out) {}
  void Put(uint64_t value, int count) {  // count <= 48
    acc_ = (acc_ << count) | (value & ((uint64_t{1} << count) - 1));
    pending_ += count;
    while (pending_ >= 8) {
      out_.push_back(static_cast<char>((acc_ >> (pending_ - 8)) & 0xFF));
      pending_ -= 8;
    }
    acc_ &= (uint64_t{1} << pending_) - 1;
  }
  void Flush() {
    if (pending_ > 0) Put(0, 8 - pending_);
  }

 private:
  std::string& out_;
  uint64_t acc_ = 0;
  int pending_ = 0;
};

// What the decoding threads share: the ceilings are checked on the sum of everything they
// have produced so far.
struct SharedDecode {
  std::atomic<bool> failed{false};
  std::atomic<uint64_t> total{0};
  uint64_t compressedBytes = 0;
};

bool OverCeiling(uint64_t produced, uint64_t compressedBytes) {
  if (produced > static_cast<uint64_t>(kMaxInflatedBytes)) return true;
  return produced > static_cast<uint64_t>(kInflateRatioFloor) &&
         produced > compressedBytes * static_cast<uint64_t>(kMaxInflateRatio);
}

// libbz2's working memory, kept by one thread from block to block: each block is a new
// stream, and allocating its tables afresh (fresh pages, faulted in one by one) cost more
// than decoding a small block.
class ReusedMemory {
 public:
  ReusedMemory() = default;
  ReusedMemory(const ReusedMemory&) = delete;
  ReusedMemory& operator=(const ReusedMemory&) = delete;
  ~ReusedMemory() {
    for (const Piece& p : free_) std::free(p.at);
  }
  static void* Allocate(void* self, int items, int size) {
    auto* m = static_cast<ReusedMemory*>(self);
    const size_t bytes = static_cast<size_t>(items) * static_cast<size_t>(size);
    for (size_t i = 0; i < m->free_.size(); ++i) {
      if (m->free_[i].bytes == bytes) {
        void* at = m->free_[i].at;
        m->free_.erase(m->free_.begin() + static_cast<std::ptrdiff_t>(i));
        m->used_.push_back({at, bytes});
        return at;
      }
    }
    void* at = std::malloc(bytes);
    if (at) m->used_.push_back({at, bytes});
    return at;
  }
  static void Release(void* self, void* at) {
    auto* m = static_cast<ReusedMemory*>(self);
    for (size_t i = 0; i < m->used_.size(); ++i) {
      if (m->used_[i].at == at) {
        m->free_.push_back(m->used_[i]);
        m->used_.erase(m->used_.begin() + static_cast<std::ptrdiff_t>(i));
        return;
      }
    }
    std::free(at);
  }

 private:
  struct Piece {
    void* at;
    size_t bytes;
  };
  std::vector<Piece> used_, free_;
};

// Decodes one rewrapped block into `out`; false on any failure or once another thread has
// failed or the ceilings are passed.
bool DecodeBlock(const std::string& wrapped, std::string& out, SharedDecode& shared,
                 char* chunk, ReusedMemory& memory) {
  bz_stream bz{};
  bz.bzalloc = &ReusedMemory::Allocate;
  bz.bzfree = &ReusedMemory::Release;
  bz.opaque = &memory;
  if (BZ2_bzDecompressInit(&bz, 0, 0) != BZ_OK) return false;
  bz.next_in = const_cast<char*>(wrapped.data());
  bz.avail_in = static_cast<unsigned>(wrapped.size());
  bool ok = false;
  for (;;) {
    bz.next_out = chunk;
    bz.avail_out = static_cast<unsigned>(kDecodeChunk);
    const int rc = BZ2_bzDecompress(&bz);
    const size_t n = kDecodeChunk - bz.avail_out;
    out.append(chunk, n);
    const uint64_t total = shared.total.fetch_add(n) + n;
    if (rc == BZ_STREAM_END) {
      ok = true;
      break;
    }
    if (rc != BZ_OK || shared.failed.load(std::memory_order_relaxed) ||
        OverCeiling(total, shared.compressedBytes)) {
      break;
    }
    if (n == 0 && bz.avail_in == 0) break;  // cut short
  }
  BZ2_bzDecompressEnd(&bz);
  return ok;
}

}  // namespace

uint32_t CombineBzip2Crcs(const std::vector<uint32_t>& crcs) {
  uint32_t combined = 0;
  for (const uint32_t c : crcs) combined = ((combined << 1) | (combined >> 31)) ^ c;
  return combined;
}

std::optional<Bzip2Layout> FindBzip2Blocks(std::string_view s) {
  if (s.size() < 4 || s.substr(0, 3) != "BZh" || s[3] < '1' || s[3] > '9') return std::nullopt;
  Bzip2Layout layout;
  layout.level = s[3] - '0';
  // A block of n bytes gives at most n + 1 symbols of at most 20 bits, plus its tables.
  const uint64_t maxBlockBits =
      (static_cast<uint64_t>(layout.level) * 100000 + 1) * 20 + 64 * 1024 * 8;
  static const std::array<bool, 256> filter = MakeMagicFilter();
  const uint64_t totalBits = static_cast<uint64_t>(s.size()) * 8;
  uint64_t expected = 32;  // where the first block (or the end marker) must sit
  bool inBlock = false;
  std::vector<uint32_t> crcs;
  for (size_t i = 0; i + 2 < s.size(); ++i) {
    if (!filter[static_cast<unsigned char>(s[i + 2])]) continue;
    for (int shift = 0; shift < 8; ++shift) {
      const uint64_t bit = static_cast<uint64_t>(i) * 8 + static_cast<uint64_t>(shift);
      if (bit < expected || bit + kMagicBits + kCrcBits > totalBits) continue;
      const uint64_t word = ReadBits(s, bit, kMagicBits);
      if (word != kBlockMagic && word != kEndMagic) continue;
      if (!inBlock && bit != expected) return std::nullopt;
      if (inBlock) {
        Bzip2Block& last = layout.blocks.back();
        last.endBit = bit;
        if (last.endBit - last.startBit > maxBlockBits) return std::nullopt;
      }
      const uint32_t crc = static_cast<uint32_t>(ReadBits(s, bit + kMagicBits, kCrcBits));
      if (word == kEndMagic) {
        if (crc != CombineBzip2Crcs(crcs)) return std::nullopt;
        layout.endBit = bit + kMagicBits + kCrcBits;
        return layout;
      }
      layout.blocks.push_back({bit, 0, crc});
      crcs.push_back(crc);
      inBlock = true;
      // The next boundary cannot start inside this magic and its CRC.
      expected = bit + kMagicBits + kCrcBits;
    }
    if (inBlock && static_cast<uint64_t>(i) * 8 > layout.blocks.back().startBit + maxBlockBits) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::string RewrapBzip2Block(std::string_view s, const Bzip2Layout& layout, size_t index) {
  const Bzip2Block& b = layout.blocks.at(index);
  const uint64_t bits = b.endBit - b.startBit;
  std::string out;
  out.reserve(static_cast<size_t>(bits / 8) + 20);
  out += "BZh";
  out.push_back(static_cast<char>('0' + layout.level));
  const size_t whole = static_cast<size_t>(bits / 8);
  const auto* src = reinterpret_cast<const unsigned char*>(s.data()) + b.startBit / 8;
  const int shift = static_cast<int>(b.startBit % 8);
  if (shift == 0) {
    out.append(reinterpret_cast<const char*>(src), whole);
  } else {
    // The bits of each output byte straddle two input bytes, both inside the block.
    for (size_t j = 0; j < whole; ++j) {
      out.push_back(static_cast<char>(((src[j] << shift) | (src[j + 1] >> (8 - shift))) & 0xFF));
    }
  }
  BitWriter w(out);
  const int rest = static_cast<int>(bits % 8);
  if (rest > 0) w.Put(ReadBits(s, b.startBit + whole * 8, rest), rest);
  w.Put(kEndMagic, kMagicBits);
  w.Put(b.crc, kCrcBits);  // a single block: the combined CRC is the block's own
  w.Flush();
  return out;
}

ParallelInflate InflateBzip2Blocks(std::string_view in, const Bzip2Layout& layout,
                                   std::string& out, int64_t limit, unsigned threads) {
  const size_t n = layout.blocks.size();
  if (n == 0) return ParallelInflate::Doubt;
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  threads = static_cast<unsigned>(std::min<size_t>(threads, n));

  std::vector<std::string> parts(n);
  SharedDecode shared;
  shared.compressedBytes = in.size();
  std::atomic<size_t> next{0};
  auto work = [&] {
    const std::unique_ptr<char[]> chunk(new char[kDecodeChunk]);
    ReusedMemory memory;
    while (!shared.failed.load()) {
      const size_t k = next.fetch_add(1);
      if (k >= n) break;
      const std::string wrapped = RewrapBzip2Block(in, layout, k);
      parts[k].reserve(static_cast<size_t>(layout.level) * 100000);
      if (!DecodeBlock(wrapped, parts[k], shared, chunk.get(), memory)) shared.failed = true;
    }
  };
  std::vector<std::thread> pool;
  try {
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads than asked: this one takes what the others would have.
  }
  work();
  for (std::thread& t : pool) t.join();
  if (shared.failed) return ParallelInflate::Doubt;

  // The serial decoder checks the ratio ceiling against the compressed bytes it has taken,
  // which, while it writes out block k, are at least those before block k. Refusing here
  // whatever could trip it keeps its failures (and their messages) its own.
  uint64_t sum = 0;
  for (size_t k = 0; k < n; ++k) {
    sum += parts[k].size();
    const uint64_t upTo = limit >= 0 ? std::min<uint64_t>(sum, static_cast<uint64_t>(limit)) : sum;
    if (upTo > static_cast<uint64_t>(kMaxInflatedBytes)) return ParallelInflate::Doubt;
    if (upTo > static_cast<uint64_t>(kInflateRatioFloor) &&
        upTo > (layout.blocks[k].startBit / 8) * static_cast<uint64_t>(kMaxInflateRatio)) {
      return ParallelInflate::Doubt;
    }
  }
  if (limit >= 0 && sum < static_cast<uint64_t>(limit)) return ParallelInflate::Doubt;

  uint64_t wanted = limit >= 0 ? static_cast<uint64_t>(limit) : sum;
  out.reserve(out.size() + static_cast<size_t>(wanted));
  for (std::string& part : parts) {
    const size_t take = static_cast<size_t>(std::min<uint64_t>(wanted, part.size()));
    out.append(part, 0, take);
    wanted -= take;
    std::string().swap(part);
  }
  return ParallelInflate::Done;
}

ParallelInflate InflateBzip2Parallel(std::string_view in, std::string& out, int64_t limit,
                                     unsigned threads) {
  if (in.size() < kParallelInflateFloor) return ParallelInflate::TooSmall;
  const std::optional<Bzip2Layout> layout = FindBzip2Blocks(in);
  if (!layout) return ParallelInflate::Doubt;
  if (layout->blocks.size() < 2) return ParallelInflate::TooSmall;
  return InflateBzip2Blocks(in, *layout, out, limit, threads);
}

}  // namespace pel
