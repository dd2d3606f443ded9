// Excel 97-2003 workbooks (.xls) through libfreexl. The library reads from a file, so bytes
// held in memory pass through a private temporary file, removed before the workbook is
// used. libfreexl reports numbers, texts, and dates and times (as ISO texts) but not the
// cells' number formats: numbers show in the general form, dates in the user's short date
// format, times as hours, minutes and seconds.
#include <freexl.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unordered_map>
#include <vector>

#include "scripting/Spreadsheet.h"
#include "scripting/SpreadsheetFormat.h"
#include "support/Encoding.h"
#include "support/UserLocale.h"

namespace pel {

namespace {

// A temporary copy of the bytes, removed when it goes out of scope.
class TempFile {
 public:
  explicit TempFile(const std::string& bytes) {
    std::string pattern = (std::filesystem::temp_directory_path() / "pelmora-xls-XXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) throw EWorkbookError("No se puede preparar la lectura del libro.");
    path_ = pattern;
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::close(fd);
    if (done != bytes.size()) {
      std::remove(path_.c_str());
      throw EWorkbookError("No se puede preparar la lectura del libro.");
    }
  }
  ~TempFile() { std::remove(path_.c_str()); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

class FreexlHandle {
 public:
  explicit FreexlHandle(const std::string& path) {
    if (freexl_open(path.c_str(), &handle_) != FREEXL_OK || !handle_)
      throw EWorkbookError("El libro .xls no se puede leer.");
  }
  ~FreexlHandle() {
    if (handle_) freexl_close(handle_);
  }
  const void* Get() const { return handle_; }

 private:
  const void* handle_ = nullptr;
};

// "2010-05-05", "2010-05-05 13:30:00" or "13:30:00" to days since 1899-12-30.
bool IsoToSerial(std::string_view text, double& serial) {
  auto num = [&](size_t pos, size_t len, int& out) {
    if (pos + len > text.size()) return false;
    const auto r = std::from_chars(text.data() + pos, text.data() + pos + len, out);
    return r.ec == std::errc() && r.ptr == text.data() + pos + len;
  };
  int y = 1899, m = 12, d = 30, hh = 0, mm = 0, ss = 0;
  size_t timeAt = std::string_view::npos;
  if (text.size() >= 10 && text[4] == '-') {
    if (!num(0, 4, y) || !num(5, 2, m) || !num(8, 2, d)) return false;
    if (text.size() > 11) timeAt = 11;
  } else {
    timeAt = 0;
  }
  if (timeAt != std::string_view::npos && (!num(timeAt, 2, hh) || !num(timeAt + 3, 2, mm) || !num(timeAt + 6, 2, ss)))
    return false;
  // Days from civil (proleptic Gregorian), then from 1899-12-30.
  const int yy = y - (m <= 2);
  const int era = (yy >= 0 ? yy : yy - 399) / 400;
  const int yoe = yy - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t days = static_cast<int64_t>(era) * 146097 + doe - 719468 + 25569;
  serial = static_cast<double>(days) + (hh * 3600 + mm * 60 + ss) / 86400.0;
  return true;
}

struct XlsSheet {
  std::string name;  // UTF-8
  std::unordered_map<uint64_t, std::string> cells;  // UTF-8 shown texts
};

uint64_t Key(unsigned row, unsigned column) { return static_cast<uint64_t>(row) << 16 | column; }

std::string Shown(const FreeXL_CellValue& cell) {
  const UserLocale& loc = CurrentLocale();
  double serial = 0;
  switch (cell.type) {
    case FREEXL_CELL_INT: return GeneralNumber(static_cast<double>(cell.value.int_value));
    case FREEXL_CELL_DOUBLE: return GeneralNumber(cell.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT: return cell.value.text_value ? cell.value.text_value : "";
    case FREEXL_CELL_DATE:
      return IsoToSerial(cell.value.text_value ? cell.value.text_value : "", serial)
                 ? FormatCellNumber(serial, loc.shortDateFormat)
                 : std::string(cell.value.text_value ? cell.value.text_value : "");
    case FREEXL_CELL_DATETIME:
      return IsoToSerial(cell.value.text_value ? cell.value.text_value : "", serial)
                 ? FormatCellNumber(serial, loc.shortDateFormat + " hh:mm:ss")
                 : std::string(cell.value.text_value ? cell.value.text_value : "");
    case FREEXL_CELL_TIME:
      return IsoToSerial(cell.value.text_value ? cell.value.text_value : "", serial)
                 ? FormatCellNumber(serial, "hh:mm:ss")
                 : std::string(cell.value.text_value ? cell.value.text_value : "");
    default: return {};
  }
}

class XlsWorkbook final : public Workbook {
 public:
  explicit XlsWorkbook(const std::string& bytes) {
    TempFile file(bytes);
    FreexlHandle h(file.Path());
    unsigned count = 0;
    if (freexl_get_info(h.Get(), FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK || count == 0)
      throw EWorkbookError("El libro no tiene hojas.");
    for (unsigned s = 0; s < count; ++s) {
      XlsSheet sheet;
      const char* name = nullptr;
      if (freexl_get_worksheet_name(h.Get(), static_cast<unsigned short>(s), &name) == FREEXL_OK && name)
        sheet.name = name;
      unsigned rows = 0;
      unsigned short columns = 0;
      if (freexl_select_active_worksheet(h.Get(), static_cast<unsigned short>(s)) == FREEXL_OK &&
          freexl_worksheet_dimensions(h.Get(), &rows, &columns) == FREEXL_OK) {
        rows = std::min<unsigned>(rows, kMaxSheetRows);
        for (unsigned r = 0; r < rows; ++r)
          for (unsigned c = 0; c < columns; ++c) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(h.Get(), r, static_cast<unsigned short>(c), &cell) != FREEXL_OK) continue;
            if (cell.type == FREEXL_CELL_NULL) continue;
            std::string text = Shown(cell);
            if (!text.empty()) sheet.cells.emplace(Key(r + 1, c + 1), std::move(text));
          }
      }
      sheets_.push_back(std::move(sheet));
    }
  }

  int SheetCount() const override { return static_cast<int>(sheets_.size()); }
  std::string SheetName(int index) const override {
    if (index < 1 || index > SheetCount()) return {};
    return Utf8ToCp1252(sheets_[static_cast<size_t>(index - 1)].name);
  }
  std::string CellText(int row, int column) override {
    if (active_ < 1 || active_ > SheetCount() || row < 1 || column < 1 || column > 65535) return {};
    const auto& cells = sheets_[static_cast<size_t>(active_ - 1)].cells;
    const auto it = cells.find(Key(static_cast<unsigned>(row), static_cast<unsigned>(column)));
    return it == cells.end() ? std::string() : Utf8ToCp1252(it->second);
  }

 private:
  std::vector<XlsSheet> sheets_;
};

}  // namespace

std::unique_ptr<Workbook> OpenXls(std::string bytes) { return std::make_unique<XlsWorkbook>(bytes); }

}  // namespace pel
