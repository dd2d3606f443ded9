/*
 * Feeds bytes to a workbook opener and reads a fixed corner of up to four sheets. Input that
 * begins with the part mark is first cut into named parts by SplitParts. PackParts then stores
 * those parts uncompressed in a zip built in a memory buffer and returns its bytes. ReadWorkbook
 * ignores errors of type EWorkbookError, whether they come from opening or from reading.
 */
#include "WorkbookRound.h"

#include <zip.h>

#include <cstdio>
#include <utility>
#include <vector>

#include "scripting/Spreadsheet.h"

namespace pel::fuzz {

namespace {

constexpr std::string_view kPartMark = "--- ";

// Example: "--- a\nXY\n--- b\nZ" gives ("a", "XY") and ("b", "Z"). Splitting stops at 64 parts, or
// at the first stretch that does not begin with the mark.
std::vector<std::pair<std::string, std::string>> SplitParts(std::string_view framed) {
  std::vector<std::pair<std::string, std::string>> parts;
  while (framed.starts_with(kPartMark) && parts.size() < 64) {
    framed.remove_prefix(kPartMark.size());
    const size_t eol = framed.find('\n');
    std::string name(framed.substr(0, eol));
    // Drops the carriage return left at the end of a name from CRLF input.
    if (!name.empty() && name.back() == '\r') name.pop_back();
    // If no line break follows the name, the part is empty.
    framed = eol == std::string_view::npos ? std::string_view() : framed.substr(eol + 1);
    // The line break before the next mark belongs to the framing, not to the part.
    const size_t next = framed.find("\n--- ");
    parts.emplace_back(std::move(name), std::string(framed.substr(0, next)));
    framed.remove_prefix(next == std::string_view::npos ? framed.size() : next + 1);
  }
  return parts;
}

}  // namespace

std::string PackParts(std::string_view framed) {
  const std::vector<std::pair<std::string, std::string>> parts = SplitParts(framed);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* package = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_error_fini(&error);
  if (!package) return {};
  // The archive closes its source; kept, the source still holds the written bytes after.
  zip_source_keep(package);
  zip_t* archive = zip_open_from_source(package, ZIP_TRUNCATE, nullptr);
  if (!archive) {
    zip_source_free(package);
    return {};
  }
  for (const auto& [name, data] : parts) {
    zip_source_t* part = zip_source_buffer(archive, data.data(), data.size(), 0);
    if (!part) continue;
    // Under ZIP_FL_OVERWRITE, a second part with the same name replaces the first.
    const zip_int64_t index = zip_file_add(archive, name.c_str(), part, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      // libzip takes ownership of the source only when the add succeeds, so a failed add must free
      // it here.
      zip_source_free(part);
      continue;
    }
    // Stored without compression, so the fuzzed XML reaches the readers byte for byte.
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }
  std::string bytes;
  // If closing fails, the archive is discarded and the result stays empty.
  if (zip_close(archive) != 0) {
    zip_discard(archive);
  } else if (zip_source_open(package) == 0) {
    zip_source_seek(package, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(package);
    zip_source_seek(package, 0, SEEK_SET);
    if (size > 0) {
      bytes.resize(static_cast<size_t>(size));
      const zip_int64_t got = zip_source_read(package, bytes.data(), static_cast<zip_uint64_t>(size));
      // Keeps only the bytes actually read; a failed read leaves the result empty.
      bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    }
    zip_source_close(package);
  }
  // The kept source is freed on every path that reaches here.
  zip_source_free(package);
  return bytes;
}

void ReadWorkbook(std::unique_ptr<Workbook> (*open)(std::string), std::string bytes) {
  // Only input that begins with the mark is repacked; any other bytes go to the opener unchanged.
  if (std::string_view(bytes).starts_with(kPartMark)) bytes = PackParts(bytes);
  try {
    std::unique_ptr<Workbook> book = open(std::move(bytes));
    for (int sheet = 1; sheet <= book->SheetCount() && sheet <= 4; ++sheet) {
      if (!book->ActivateSheetByIndex(sheet)) continue;
      // Reads the sheet's name by its index and then activates the sheet by that name, so both
      // kinds of lookup run.
      book->ActivateSheetByName(book->SheetName(sheet));
      // 12 rows by 6 columns gives 72 cells for each sheet.
      for (int row = 1; row <= 12; ++row)
        for (int column = 1; column <= 6; ++column) (void)book->CellText(row, column);
      (void)book->CellText(1048576, 16384);
    }
  } catch (const EWorkbookError&) {
  }
}

}  // namespace pel::fuzz
