// The bzip2 block splitter: whatever it accepts must decode, block by block on threads and
// committed in order into one buffer, to exactly what libbz2 makes of the whole stream in
// one pass; with a declared length, to its first bytes (or not at all when it is longer).
#include <bzlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "format/Bzip2Blocks.h"

namespace {

// One serial pass to the end of the first stream; false when libbz2 refuses it.
bool Serial(const std::string& in, std::string& out) {
  bz_stream bz{};
  if (BZ2_bzDecompressInit(&bz, 0, 0) != BZ_OK) return false;
  bz.next_in = const_cast<char*>(in.data());
  bz.avail_in = static_cast<unsigned>(in.size());
  char chunk[64 * 1024];
  bool ok = false;
  while (out.size() < (64u << 20)) {
    bz.next_out = chunk;
    bz.avail_out = sizeof chunk;
    const int rc = BZ2_bzDecompress(&bz);
    out.append(chunk, sizeof chunk - bz.avail_out);
    if (rc == BZ_STREAM_END) ok = true;
    if (rc != BZ_OK || (bz.avail_out == sizeof chunk && bz.avail_in == 0)) break;
  }
  BZ2_bzDecompressEnd(&bz);
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string in = pel::fuzz::Bytes(data, size);
  const std::optional<pel::Bzip2Layout> layout = pel::FindBzip2Blocks(in);
  if (!layout) return 0;
  for (size_t k = 0; k < layout->blocks.size(); ++k) {
    (void)pel::RewrapBzip2Block(in, *layout, k);
  }
  // Thread counts and declared lengths from the input itself, so the fuzzer varies them.
  const unsigned threads = 1 + static_cast<unsigned>(size % 4);
  std::string parallel = "kept";
  const pel::ParallelInflate whole = pel::InflateBzip2Blocks(in, *layout, parallel, -1, threads);
  if (whole != pel::ParallelInflate::Done) {
    if (parallel != "kept") std::abort();  // a doubt leaves the output as it was
    return 0;
  }
  std::string serial;
  if (!Serial(in, serial) || "kept" + serial != parallel) std::abort();
  for (const int64_t limit : {int64_t{0}, static_cast<int64_t>(serial.size() / 2),
                              static_cast<int64_t>(serial.size()), static_cast<int64_t>(serial.size()) + 1}) {
    std::string cut;
    const pel::ParallelInflate r = pel::InflateBzip2Blocks(in, *layout, cut, limit, threads);
    const bool longer = limit > static_cast<int64_t>(serial.size());
    if (longer ? (r != pel::ParallelInflate::Doubt || !cut.empty())
               : (r != pel::ParallelInflate::Done || cut != serial.substr(0, static_cast<size_t>(limit)))) {
      std::abort();
    }
  }
  return 0;
}
