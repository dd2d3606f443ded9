#include "format/Bzip2Blocks.h"

#include <bzlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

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

// Pairs of bytes that can sit two bytes after the start of a byte holding the first bit of
// either magic: a cheap filter (16 of 65536 pairs pass) so that the exact 48-bit test runs
// on few positions.
std::vector<bool> MakeMagicFilter() {
  std::vector<bool> table(1 << 16, false);
  for (int shift = 0; shift < 8; ++shift) {
    table[(kBlockMagic >> (16 + shift)) & 0xFFFF] = true;
    table[(kEndMagic >> (16 + shift)) & 0xFFFF] = true;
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
  std::atomic<bool> failed{false};  // also set once nothing more is wanted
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

// Decodes one rewrapped block into `out` (emptied first, its memory kept); false on any
// failure or once another thread has failed or the ceilings are passed.
bool DecodeBlock(const std::string& wrapped, std::string& out, SharedDecode& shared,
                 char* chunk, ReusedMemory& memory) {
  out.clear();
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
    const uint64_t total = shared.total.fetch_add(n, std::memory_order_relaxed) + n;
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

// The cores this process may run on: a process pinned to one core gains nothing from a
// second thread, which would only take turns with the first.
unsigned AllowedCores() {
#ifdef __linux__
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

// Blocks decoded out of order wait in a few reused buffers until every block before them is
// in; then they are appended to the output in order, by whichever thread completes the
// run. Each block is thus copied once, from memory still in the cache, into the one output
// buffer; nothing is allocated per block, and at most `window` blocks are held at a time.
class OrderedBlocks {
 public:
  OrderedBlocks(std::string_view in, const Bzip2Layout& layout, std::string& out, int64_t limit,
                size_t window)
      : in_(in), layout_(layout), out_(out), startSize_(out.size()), window_(window),
        slots_(layout.blocks.size()) {
    limited_ = limit >= 0;
    limit_ = limited_ ? static_cast<uint64_t>(limit) : UINT64_MAX;
    wanted_ = limit_;
  }

  // One decoding thread: takes the next block while any is left and nothing has failed.
  // Never throws: running out of memory is a failure like any other.
  void Work() {
    try {
      WorkLoop();
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      Fail();
      room_.notify_all();
    }
  }

  ParallelInflate Result() {
    // Every thread has returned: nothing else touches the state.
    if (failed_ || (!finished_ && committed_ < slots_.size())) {
      out_.resize(startSize_);
      return ParallelInflate::Doubt;
    }
    if (limited_ && wanted_ > 0) {  // the stream ended short of the declared length
      out_.resize(startSize_);
      return ParallelInflate::Doubt;
    }
    return ParallelInflate::Done;
  }

  SharedDecode& Shared() { return shared_; }

 private:
  struct Slot {
    std::string bytes;
    bool done = false;
  };

  bool Stopped() const { return failed_ || finished_; }

  // With the lock held. Blocks still decoding see it and give up.
  void Fail() {
    if (finished_) return;  // what is past the declared length does not matter
    failed_ = true;
    shared_.failed = true;
  }

  void WorkLoop() {
    const std::unique_ptr<char[]> chunk(new char[kDecodeChunk]);
    ReusedMemory memory;
    std::string wrapped;
    for (;;) {
      size_t k;
      std::string buffer;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        // Past a failed block nothing counts; so a thread stops there too.
        const auto nothingLeft = [&] { return Stopped() || next_ >= slots_.size() || next_ > failedAt_; };
        room_.wait(lock, [&] { return nothingLeft() || next_ < committed_ + window_; });
        if (nothingLeft()) return;
        k = next_++;
        if (!spare_.empty()) {
          buffer = std::move(spare_.back());
          spare_.pop_back();
        }
      }
      RewrapBzip2Block(in_, layout_, k, wrapped);
      const bool ok = DecodeBlock(wrapped, buffer, shared_, chunk.get(), memory);
      std::lock_guard<std::mutex> lock(mutex_);
      if (!ok) {
        // Counted only once every block before it is in: the serial decoder would have
        // stopped earlier if the declared length ends before it.
        failedAt_ = std::min(failedAt_, k);
      } else {
        slots_[k].bytes = std::move(buffer);
        slots_[k].done = true;
      }
      CommitInOrder();
      room_.notify_all();
    }
  }

  // Appends the blocks that are now in order; called with the lock held.
  void CommitInOrder() {
    if (committed_ == failedAt_) Fail();
    while (!Stopped() && committed_ < slots_.size() && slots_[committed_].done) {
      Slot& slot = slots_[committed_];
      sum_ += slot.bytes.size();
      // The serial decoder checks the ratio ceiling against the compressed bytes it has
      // taken, which, while it writes out block k, are at least those before block k.
      // Refusing here whatever could trip it keeps its failures (and their messages) its own.
      const uint64_t upTo = std::min(sum_, limit_);
      if (upTo > static_cast<uint64_t>(kMaxInflatedBytes) ||
          (upTo > static_cast<uint64_t>(kInflateRatioFloor) &&
           upTo > (layout_.blocks[committed_].startBit / 8) * static_cast<uint64_t>(kMaxInflateRatio))) {
        Fail();
        return;
      }
      const size_t take = static_cast<size_t>(std::min<uint64_t>(wanted_, slot.bytes.size()));
      out_.append(slot.bytes, 0, take);
      if (limited_) wanted_ -= take;
      slot.done = false;
      spare_.push_back(std::move(slot.bytes));
      ++committed_;
      // With a declared length, the serial decoder stops once it has it; so does this,
      // and the blocks still decoding are told to give up.
      if (limited_ && wanted_ == 0) {
        finished_ = true;
        shared_.failed = true;
      }
      if (committed_ == failedAt_) Fail();
    }
  }

  std::string_view in_;
  const Bzip2Layout& layout_;
  std::string& out_;
  const size_t startSize_;
  const size_t window_;
  SharedDecode shared_;
  std::mutex mutex_;
  std::condition_variable room_;
  std::vector<Slot> slots_;
  std::vector<std::string> spare_;
  size_t next_ = 0;       // the next block to hand to a thread
  size_t committed_ = 0;  // blocks appended to the output
  size_t failedAt_ = SIZE_MAX;  // the first block known not to decode
  uint64_t sum_ = 0;      // decoded bytes of the committed blocks
  uint64_t limit_ = 0;    // the declared length (UINT64_MAX: to the end of the stream)
  uint64_t wanted_ = 0;   // bytes still to append (UINT64_MAX: to the end)
  bool limited_ = false;
  bool failed_ = false;
  bool finished_ = false;
};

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
  static const std::vector<bool> filter = MakeMagicFilter();
  const auto* bytes = reinterpret_cast<const unsigned char*>(s.data());
  const uint64_t totalBits = static_cast<uint64_t>(s.size()) * 8;
  uint64_t expected = 32;  // where the first block (or the end marker) must sit
  bool inBlock = false;
  std::vector<uint32_t> crcs;
  // Positions whose pair lies past the end cannot start a magic and a CRC either.
  for (size_t i = 0; i + 3 < s.size(); ++i) {
    if (!filter[(static_cast<unsigned>(bytes[i + 2]) << 8) | bytes[i + 3]]) continue;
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
  std::string out;
  RewrapBzip2Block(s, layout, index, out);
  return out;
}

void RewrapBzip2Block(std::string_view s, const Bzip2Layout& layout, size_t index, std::string& out) {
  const Bzip2Block& b = layout.blocks.at(index);
  const uint64_t bits = b.endBit - b.startBit;
  out.clear();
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
    const size_t at = out.size();
    out.resize(at + whole);
    char* dst = out.data() + at;
    for (size_t j = 0; j < whole; ++j) {
      dst[j] = static_cast<char>(((src[j] << shift) | (src[j + 1] >> (8 - shift))) & 0xFF);
    }
  }
  BitWriter w(out);
  const int rest = static_cast<int>(bits % 8);
  if (rest > 0) w.Put(ReadBits(s, b.startBit + whole * 8, rest), rest);
  w.Put(kEndMagic, kMagicBits);
  w.Put(b.crc, kCrcBits);  // a single block: the combined CRC is the block's own
  w.Flush();
}

ParallelInflate InflateBzip2Blocks(std::string_view in, const Bzip2Layout& layout,
                                   std::string& out, int64_t limit, unsigned threads) {
  const size_t n = layout.blocks.size();
  if (n == 0) return ParallelInflate::Doubt;
  if (threads == 0) threads = AllowedCores();
  threads = static_cast<unsigned>(std::min<size_t>(threads, n));
  // Room for the whole output up front, so that it is never moved while it grows: the
  // declared length when there is one, bounded as the serial decoder bounds it (a declared
  // length proves nothing), else a guess from the compressed size.
  const uint64_t guess = static_cast<uint64_t>(in.size()) * 12 + kDecodeChunk;
  const uint64_t room = limit >= 0 ? std::min<uint64_t>(static_cast<uint64_t>(limit), guess) : guess;
  try {
    out.reserve(out.size() + static_cast<size_t>(std::min<uint64_t>(room, kMaxInflatedBytes)));
  } catch (const std::bad_alloc&) {
    return ParallelInflate::Doubt;
  }

  OrderedBlocks blocks(in, layout, out, limit, static_cast<size_t>(threads) * 2);
  blocks.Shared().compressedBytes = in.size();
  std::vector<std::thread> pool;
  try {
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back([&blocks] { blocks.Work(); });
  } catch (const std::system_error&) {
    // Fewer threads than asked: this one takes what the others would have.
  }
  blocks.Work();
  for (std::thread& t : pool) t.join();
  return blocks.Result();
}

ParallelInflate InflateBzip2Parallel(std::string_view in, std::string& out, int64_t limit,
                                     unsigned threads) {
  if (in.size() < kParallelInflateFloor) return ParallelInflate::TooSmall;
  const std::optional<Bzip2Layout> layout = FindBzip2Blocks(in);
  if (!layout) return ParallelInflate::Doubt;
  if (layout->blocks.size() < 2) return ParallelInflate::TooSmall;
  if (threads == 0) {
    threads = AllowedCores();
    if (threads < 2) return ParallelInflate::TooSmall;
  }
  return InflateBzip2Blocks(in, *layout, out, limit, threads);
}

}  // namespace pel
