#include "objects/ObjectMemory.h"

#include <sys/mman.h>

#include <cstdint>
#include <mutex>
#include <type_traits>

// Under AddressSanitizer every block comes from the general heap, so that the sanitizer
// still sees each object's use after free and each leaked object.
#if defined(__SANITIZE_ADDRESS__)
#define PEL_POOL_PASS_THROUGH 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PEL_POOL_PASS_THROUGH 1
#endif
#endif

namespace pel {

namespace {

constexpr size_t kGranule = 16;
// Size class i holds blocks of (i + 1) * kGranule bytes.
constexpr size_t kClasses = kMaxPooledBytes / kGranule;
// One huge page: the kernel backs an aligned chunk with a single page, so a chunk costs one
// fault instead of 512.
constexpr size_t kChunkBytes = size_t{2} << 20;

struct FreeBlock {
  FreeBlock* next;
};

struct Pool {
  std::mutex mutex;
  FreeBlock* free[kClasses] = {};
  // The unused part of the newest chunk.
  char* next = nullptr;
  char* end = nullptr;
  size_t reserved = 0;
  size_t inUse = 0;
};
// Objects may be freed while statics are torn down (documents kept until exit): the pool
// must have no destructor to run before them.
static_assert(std::is_trivially_destructible_v<Pool>);
constinit Pool gPool;

// A chunk of kChunkBytes at an address that is a multiple of kChunkBytes.
char* NewChunk() {
  void* raw = mmap(nullptr, 2 * kChunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kChunkBytes - 1) & ~(uintptr_t{kChunkBytes} - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t tail = start + 2 * kChunkBytes - (aligned + kChunkBytes);
  if (tail > 0) munmap(reinterpret_cast<void*>(aligned + kChunkBytes), tail);
  // Only a hint: without huge pages the chunk is faulted in page by page as usual.
  madvise(reinterpret_cast<void*>(aligned), kChunkBytes, MADV_HUGEPAGE);
  return reinterpret_cast<char*>(aligned);
}

void PushFree(size_t sizeClass, void* block) {
  auto* b = static_cast<FreeBlock*>(block);
  b->next = gPool.free[sizeClass];
  gPool.free[sizeClass] = b;
}

}  // namespace

void* PoolAllocate(size_t bytes) {
#ifdef PEL_POOL_PASS_THROUGH
  return ::operator new(bytes);
#else
  if (bytes > kMaxPooledBytes) return ::operator new(bytes);
  if (bytes == 0) bytes = 1;
  const size_t sizeClass = (bytes - 1) / kGranule;
  const size_t size = (sizeClass + 1) * kGranule;
  std::lock_guard<std::mutex> lock(gPool.mutex);
  if (FreeBlock* b = gPool.free[sizeClass]) {
    gPool.free[sizeClass] = b->next;
    gPool.inUse += size;
    return b;
  }
  if (static_cast<size_t>(gPool.end - gPool.next) < size) {
    char* chunk = NewChunk();
    // The old chunk's remainder is a multiple of the granule: it serves a later block of
    // its size.
    const size_t left = static_cast<size_t>(gPool.end - gPool.next);
    if (left >= kGranule) PushFree(left / kGranule - 1, gPool.next);
    gPool.next = chunk;
    gPool.end = chunk + kChunkBytes;
    gPool.reserved += kChunkBytes;
  }
  void* block = gPool.next;
  gPool.next += size;
  gPool.inUse += size;
  return block;
#endif
}

void PoolFree(void* block, size_t bytes) noexcept {
  if (!block) return;
#ifdef PEL_POOL_PASS_THROUGH
  ::operator delete(block);
#else
  if (bytes > kMaxPooledBytes) {
    ::operator delete(block);
    return;
  }
  if (bytes == 0) bytes = 1;
  const size_t sizeClass = (bytes - 1) / kGranule;
  std::lock_guard<std::mutex> lock(gPool.mutex);
  PushFree(sizeClass, block);
  gPool.inUse -= (sizeClass + 1) * kGranule;
#endif
}

PoolUsage CurrentPoolUsage() {
  std::lock_guard<std::mutex> lock(gPool.mutex);
#ifdef PEL_POOL_PASS_THROUGH
  return {gPool.reserved, gPool.inUse, false};
#else
  return {gPool.reserved, gPool.inUse, true};
#endif
}

}  // namespace pel
