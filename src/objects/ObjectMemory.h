#pragma once
// Memory for objects and their point lists. A document holds hundreds of thousands of
// small objects; one general heap allocation each (with its header, and a page fault every
// few dozen objects as the heap grows) costs more than reading them. Small blocks are
// instead carved from large chunks that the system backs with huge pages where it can,
// and freed blocks are kept in per-size lists for the next block of their size.
//
// The pool is one for the whole process, not one per sheet or document: objects move
// between sheets, groups, the clipboard, undo records, clones and templates, and a block
// stays valid until it is freed, wherever its object went. Chunks are never given back to
// the system while the process runs; freed blocks are reused by later objects and lists.
// Thread-safe.
#include <cstddef>
#include <new>
#include <type_traits>

namespace pel {

// Blocks up to this size come from the pool; larger ones from the general heap.
inline constexpr size_t kMaxPooledBytes = 512;

// At least `bytes` bytes aligned for any type of up to 16-byte alignment. Never returns
// null; throws std::bad_alloc when the system has no memory left.
void* PoolAllocate(size_t bytes);
// Frees a block from PoolAllocate; `bytes` must be the size it was asked with. Null is
// ignored.
void PoolFree(void* block, size_t bytes) noexcept;

// Bytes the pool holds from the system (chunks), and of them in blocks now handed out;
// `pooled` is false in builds where every block comes from the general heap (sanitizers),
// and then both counts stay 0.
struct PoolUsage {
  size_t reserved = 0;
  size_t inUse = 0;
  bool pooled = true;
};
PoolUsage CurrentPoolUsage();

// A standard allocator over the pool. Stateless: any two compare equal, so containers
// using it move, swap and splice freely.
template <typename T>
struct PoolAllocator {
  using value_type = T;
  using is_always_equal = std::true_type;
  PoolAllocator() noexcept = default;
  template <typename U>
  PoolAllocator(const PoolAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(PoolAllocate(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) noexcept { PoolFree(p, n * sizeof(T)); }
  template <typename U>
  bool operator==(const PoolAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace pel
