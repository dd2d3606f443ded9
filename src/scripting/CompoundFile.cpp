/*
 * Reads an in-memory compound file. The constructor checks the signature and header, then builds
 * the allocation table from the header's table-index slots and the chain of index sectors. It
 * reads the directory chain into name, type, start and size entries, and loads the small-sector
 * table and the root entry's small-stream bytes. Stream finds a stream entry by upper-cased name
 * and joins its sectors through Chain: over the main table at or above the cutoff, or over the
 * small table and miniStream_ below it. Chain bounds every index, refuses a revisited sector and
 * caps its output at kMaxPartBytes, so damage surfaces as EWorkbookError.
 */
#include "scripting/CompoundFile.h"

#include <algorithm>
#include <limits>

#include "scripting/Spreadsheet.h"

namespace pel::sheets {

namespace {

constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFreeSector = 0xFFFFFFFF;
constexpr uint64_t kWholeChain = std::numeric_limits<uint64_t>::max();

// Little-endian reads; the caller must keep at..at+1 (at..at+3 for U32) inside b.
uint16_t U16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}
uint32_t U32(std::string_view b, size_t at) { return U16(b, at) | static_cast<uint32_t>(U16(b, at + 2)) << 16; }

[[noreturn]] void Damaged() { throw EWorkbookError("El libro .xls está dañado."); }

}  // namespace

CompoundFile::CompoundFile(std::string bytes) : bytes_(std::move(bytes)) {
  if (bytes_.size() < 512 || !std::string_view(bytes_).starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
    throw EWorkbookError("El fichero no es un libro .xls.");
  const std::string_view h(bytes_);
  const uint16_t sectorShift = U16(h, 0x1E);
  const uint16_t miniShift = U16(h, 0x20);
  // Only 512- or 4096-byte sectors with 64-byte small sectors pass; shift 9 gives sectorBytes_ = 1
  // << 9 = 512.
  if ((sectorShift != 9 && sectorShift != 12) || miniShift != 6) Damaged();
  sectorBytes_ = size_t{1} << sectorShift;
  miniSectorBytes_ = size_t{1} << miniShift;
  miniCutoff_ = U32(h, 0x38);
  const uint32_t fatSectors = U32(h, 0x2C);
  const uint32_t firstDirectory = U32(h, 0x30);
  const uint32_t firstMiniFat = U32(h, 0x3C);
  uint32_t nextDifat = U32(h, 0x44);
  const uint32_t difatSectors = U32(h, 0x48);
  // Neither count may exceed the sectors the file holds, which bounds both loops below before any
  // sector is read.
  if (fatSectors > SectorCount() || difatSectors > SectorCount()) Damaged();

  // The sectors that hold the allocation table: 109 in the header, the rest in a chain of
  // table-index sectors, each ending with the index of the next.
  std::vector<uint32_t> fatIndexes;
  for (size_t i = 0; i < 109 && fatIndexes.size() < fatSectors; ++i) {
    const uint32_t s = U32(h, 0x4C + 4 * i);
    if (s != kFreeSector) fatIndexes.push_back(s);
  }
  // Each index sector holds sectorBytes_/4 entries and its last one links to the next index
  // sector: 512-byte sectors give 128 - 1 = 127 table indexes per sector.
  const size_t perDifat = sectorBytes_ / 4 - 1;
  for (uint32_t n = 0; n < difatSectors && fatIndexes.size() < fatSectors; ++n) {
    const std::string_view s = Sector(nextDifat);
    if (s.size() < sectorBytes_) Damaged();
    for (size_t i = 0; i < perDifat && fatIndexes.size() < fatSectors; ++i) {
      const uint32_t f = U32(s, 4 * i);
      if (f != kFreeSector) fatIndexes.push_back(f);
    }
    nextDifat = U32(s, 4 * perDifat);
  }
  fat_.reserve(fatIndexes.size() * (sectorBytes_ / 4));
  for (const uint32_t f : fatIndexes) {
    const std::string_view s = Sector(f);
    if (s.size() < sectorBytes_) Damaged();
    for (size_t i = 0; i < sectorBytes_ / 4; ++i) fat_.push_back(U32(s, 4 * i));
  }

  // The directory has no stored size, so its whole chain is read; each 128-byte slot is one entry
  // and a trailing partial slot is ignored.
  const std::string directory = MainChain(firstDirectory, kWholeChain);
  for (size_t at = 0; at + 128 <= directory.size(); at += 128) {
    const std::string_view d = std::string_view(directory).substr(at, 128);
    Entry e;
    // The length field counts bytes including the terminator and is capped at the 64-byte name
    // field; whole UTF-16 units are read until a zero unit.
    const size_t nameBytes = std::min<size_t>(U16(d, 0x40), 64);
    for (size_t i = 0; i + 1 < nameBytes; i += 2) {
      const uint16_t c = U16(d, i);
      if (c == 0) break;
      e.name += c < 0x80 ? static_cast<char>(c) : '?';
    }
    e.type = static_cast<uint8_t>(d[0x42]);
    e.start = U32(d, 0x74);
    // Version 3 files leave the high half of the size undefined.
    e.size = sectorShift == 9 ? U32(d, 0x78) : U32(d, 0x78) | static_cast<uint64_t>(U32(d, 0x7C)) << 32;
    entries_.push_back(std::move(e));
  }
  // Entry 0 must be the root (type 5), since its start and size locate the small-stream area read
  // below.
  if (entries_.empty() || entries_[0].type != 5) Damaged();

  miniFat_.clear();
  if (firstMiniFat != kEndOfChain && firstMiniFat != kFreeSector) {
    const std::string mini = MainChain(firstMiniFat, kWholeChain);
    for (size_t i = 0; i + 4 <= mini.size(); i += 4) miniFat_.push_back(U32(mini, i));
  }
  if (entries_[0].size > 0 && entries_[0].start != kEndOfChain)
    miniStream_ = MainChain(entries_[0].start, entries_[0].size);
}

// The header fills the first sectorBytes_ bytes, so sector i starts at (i + 1) * sectorBytes_; a
// 2048-byte file with 512-byte sectors gives 2047 / 512 = 3 sectors, numbered 0 to 2.
size_t CompoundFile::SectorCount() const { return (bytes_.size() - 1) / sectorBytes_; }

std::string_view CompoundFile::Sector(uint32_t index) const {
  if (index >= SectorCount()) Damaged();
  // A file cut short keeps what its last sector holds; the chain reader checks sizes.
  return std::string_view(bytes_).substr((static_cast<size_t>(index) + 1) * sectorBytes_, sectorBytes_);
}

template <class ReadSector>
std::string CompoundFile::Chain(const std::vector<uint32_t>& table, uint32_t start, uint64_t size,
                                ReadSector read) const {
  // kWholeChain asks for every sector up to the end marker, with no trimming and no size check.
  const bool whole = size == kWholeChain;
  if (!whole && size > kMaxPartBytes) throw EWorkbookError("El libro .xls es demasiado grande.");
  std::string out;
  // The reservation is capped by the file's length so a claimed size cannot force a huge
  // allocation up front.
  if (!whole) out.reserve(static_cast<size_t>(std::min<uint64_t>(size, bytes_.size())));
  uint32_t s = start;
  // A sector belongs to one chain at most: meeting one again is a loop.
  std::vector<bool> seen(table.size(), false);
  while (s != kEndOfChain) {
    // Stops once enough bytes are joined; size 100 over 64-byte small sectors reads two sectors
    // (128 bytes), which are cut to 100 below.
    if (!whole && out.size() >= size) break;
    if (s >= table.size() || seen[s]) Damaged();
    seen[s] = true;
    out += read(s);
    if (out.size() > kMaxPartBytes) throw EWorkbookError("El libro .xls es demasiado grande.");
    s = table[s];
  }
  if (!whole) {
    // A chain ending before size bytes means the entry claims more than its sectors hold.
    if (out.size() < size) Damaged();
    out.resize(static_cast<size_t>(size));
  }
  return out;
}

std::string CompoundFile::MainChain(uint32_t start, uint64_t size) const {
  return Chain(fat_, start, size, [this](uint32_t s) { return Sector(s); });
}

std::optional<std::string> CompoundFile::Stream(std::string_view name) const {
  auto upper = [](std::string_view s) {
    std::string u(s);
    for (char& c : u)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return u;
  };
  const std::string wanted = upper(name);
  // Storages and the root are skipped; the first stream whose name matches wins.
  for (const Entry& e : entries_) {
    if (e.type != 2 || upper(e.name) != wanted) continue;
    // An empty stream returns an empty string without following its start index.
    if (e.size == 0) return std::string();
    // Streams of miniCutoff_ bytes or more live in main sectors; smaller ones, such as 100 bytes
    // under the usual 4096 cutoff, live in the small-stream area.
    if (e.size >= miniCutoff_) return MainChain(e.start, e.size);
    return Chain(miniFat_, e.start, e.size, [this](uint32_t s) {
      // Small sector s is the s-th piece of miniStream_; with 64-byte small sectors, s = 3 starts
      // at byte 192.
      const size_t at = static_cast<size_t>(s) * miniSectorBytes_;
      if (at >= miniStream_.size()) Damaged();
      return std::string_view(miniStream_).substr(at, miniSectorBytes_);
    });
  }
  return std::nullopt;
}

}  // namespace pel::sheets
