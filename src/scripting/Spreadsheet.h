#pragma once
// Reading cells of spreadsheet workbooks (.xlsx/.xlsm, .ods, .xls) without an office
// program: open a workbook, make a sheet current by name, read the text a cell shows.
//
// Texts are Windows-1252 bytes (characters without a byte become "?"). Numbers are shown
// the way the workbook's number formats say, with the user's decimal and thousands
// separators and month names (support/UserLocale.h).
//
// Every reader works on the bytes of the file, so hostile input can be fed straight from
// memory. Bounds: a workbook part decompresses to at most kMaxPartBytes, cells lie within
// 1,048,576 rows and 16,384 columns, and repeated rows and columns are kept as runs, never
// expanded, so no workbook can make the reader hold more than a few times its parts' size.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "support/Errors.h"

namespace pel {

inline constexpr size_t kMaxPartBytes = size_t{64} << 20;
inline constexpr int kMaxSheetRows = 1048576;
inline constexpr int kMaxSheetColumns = 16384;

// A workbook that cannot be read (damaged, not a workbook, too large). The text is UTF-8.
class EWorkbookError : public EVXException {
 public:
  using EVXException::EVXException;
};

// An open workbook. The first sheet is current after opening.
class Workbook {
 public:
  virtual ~Workbook() = default;

  virtual int SheetCount() const = 0;
  // Name of sheet `index` (from 1); empty outside 1..SheetCount().
  virtual std::string SheetName(int index) const = 0;

  // Makes the sheet whose name equals `name` ignoring case current and returns true; when
  // no sheet matches, the current sheet stays and the result is false.
  bool ActivateSheetByName(std::string_view name);
  bool ActivateSheetByIndex(int index);
  int ActiveSheet() const { return active_; }
  std::string ActiveSheetName() const { return SheetName(active_); }

  // The text the cell at `row`, `column` (both from 1) of the current sheet shows; empty for
  // an empty cell or one outside the sheet. May throw EWorkbookError when the sheet's part
  // turns out to be damaged (sheets are read on first use).
  virtual std::string CellText(int row, int column) = 0;

 protected:
  int active_ = 1;
};

enum class WorkbookKind { Unknown, Xlsx, Ods, Xls };

// The kind of workbook the bytes hold, from their content (zip parts or the compound file
// signature), never from a file name.
WorkbookKind DetectWorkbookKind(std::string_view bytes);

// Opens a workbook held in memory. Throws EWorkbookError.
std::unique_ptr<Workbook> OpenWorkbookBytes(std::string bytes);
// Reads the file (at most kMaxPartBytes) and opens it. `path` is a file-system path
// (UTF-8). Throws EWorkbookError, also for a missing or unreadable file.
std::unique_ptr<Workbook> OpenWorkbookFile(const std::string& path);

// The readers behind OpenWorkbookBytes; each throws EWorkbookError.
std::unique_ptr<Workbook> OpenXlsx(std::string bytes);
std::unique_ptr<Workbook> OpenOds(std::string bytes);
std::unique_ptr<Workbook> OpenXls(std::string bytes);

}  // namespace pel
