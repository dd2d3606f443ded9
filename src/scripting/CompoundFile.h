#pragma once
// Internal: the compound-file container of Excel 97-2003 workbooks (a small file system of
// fixed-size sectors: a header, sector allocation tables, a directory of named streams).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pel::sheets {

// A compound file read from memory. Every sector index, chain and stream size is checked
// against the bytes held, so a damaged or hostile file gives an error, never a read outside
// them or an endless walk; a stream yields at most kMaxPartBytes. Throws EWorkbookError
// when the bytes are not a compound file.
class CompoundFile {
 public:
  explicit CompoundFile(std::string bytes);

  // The bytes of the stream named `name` (ASCII, compared ignoring case) anywhere in the
  // directory; nothing when there is none. Throws EWorkbookError when the stream's sectors
  // are damaged.
  std::optional<std::string> Stream(std::string_view name) const;

 private:
  struct Entry {
    std::string name;  // ASCII letters of the UTF-16 name; others as '?'
    uint8_t type = 0;  // 1 storage, 2 stream, 5 root
    uint32_t start = 0;
    uint64_t size = 0;
  };

  size_t SectorCount() const;
  std::string_view Sector(uint32_t index) const;
  // The sectors of the chain from `start`, following `table`, joined and cut to `size`
  // bytes (the whole chain for the largest size); `read` gives a sector's bytes.
  template <class ReadSector>
  std::string Chain(const std::vector<uint32_t>& table, uint32_t start, uint64_t size, ReadSector read) const;
  std::string MainChain(uint32_t start, uint64_t size) const;

  std::string bytes_;
  size_t sectorBytes_ = 512;
  size_t miniSectorBytes_ = 64;
  uint32_t miniCutoff_ = 4096;
  std::vector<uint32_t> fat_;
  std::vector<uint32_t> miniFat_;
  std::vector<Entry> entries_;
  std::string miniStream_;
};

}  // namespace pel::sheets
