// OpenDocument spreadsheets (.ods): every sheet lives in content.xml, and each cell carries
// the text the program that saved it displayed, so no number format needs rendering here.
// Equal neighbouring cells and rows are stored once with a repeat count (a sheet usually
// ends with a row repeated a million times); they are kept as runs, never expanded.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>

#include "scripting/Spreadsheet.h"
#include "scripting/SpreadsheetParts.h"
#include "support/Encoding.h"

namespace pel {

namespace {

// At most this many characters of one cell's text are kept.
constexpr size_t kMaxCellText = size_t{1} << 20;

struct CellRun {
  int first = 0;  // column, from 1
  int count = 0;
  std::string text;  // UTF-8
};
struct RowRun {
  int first = 0;  // row, from 1
  int count = 0;
  std::vector<CellRun> cells;
};
struct OdsSheet {
  std::string name;  // UTF-8
  std::vector<RowRun> rows;
};

int64_t Repeat(const char* text) {
  if (!text) return 1;
  int64_t v = 1;
  const std::string_view s(text);
  const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
  if (res.ec == std::errc::result_out_of_range) return INT64_MAX;
  return res.ec == std::errc() && v >= 1 ? v : 1;
}

class ContentReader : public sheets::XmlReader {
 public:
  // `budget`: the most characters the texts of all cells may add up to. Runs of spaces
  // ("<text:s text:c="1000000"/>") are the one way to grow past the part's own size.
  explicit ContentReader(size_t budget) : budget_(budget) {}
  std::vector<OdsSheet> sheets;

 protected:
  void Start(std::string_view name, const char** attrs) override {
    if (skipDepth_ > 0) {
      ++skipDepth_;
      return;
    }
    if (name == "table") {
      if (++tableDepth_ == 1) {
        const char* n = Attr(attrs, "name");
        sheets.push_back({n ? n : "", {}});
        row_ = 1;
      }
      return;
    }
    if (tableDepth_ != 1) return;  // tables nested in cells show as their cell's own text
    if (name == "table-row") {
      rowRepeat_ = Repeat(Attr(attrs, "number-rows-repeated"));
      rowCells_.clear();
      column_ = 1;
    } else if (name == "table-cell" || name == "covered-table-cell") {
      cellRepeat_ = Repeat(Attr(attrs, "number-columns-repeated"));
      cellText_.clear();
      paragraphs_ = 0;
      inCell_ = true;
    } else if (inCell_ && (name == "annotation" || name == "frame")) {
      skipDepth_ = 1;  // comments and drawings are not the cell's text
    } else if (inCell_ && name == "p") {
      if (paragraphs_++ > 0) Add("\n");
      ++inParagraph_;
    } else if (inParagraph_ > 0 && name == "s") {
      const int64_t n = Repeat(Attr(attrs, "c"));
      Add(std::string(static_cast<size_t>(std::min<int64_t>(n, static_cast<int64_t>(kMaxCellText))), ' '));
    } else if (inParagraph_ > 0 && name == "tab") {
      Add("\t");
    } else if (inParagraph_ > 0 && name == "line-break") {
      Add("\n");
    }
  }

  void End(std::string_view name) override {
    if (skipDepth_ > 0) {
      --skipDepth_;
      return;
    }
    if (name == "table") {
      --tableDepth_;
      return;
    }
    if (tableDepth_ != 1) return;
    if (name == "p" && inParagraph_ > 0) {
      --inParagraph_;
    } else if (name == "table-cell" || name == "covered-table-cell") {
      if (!cellText_.empty() && column_ <= kMaxSheetColumns)
        rowCells_.push_back({static_cast<int>(column_),
                             static_cast<int>(std::min<int64_t>(cellRepeat_, kMaxSheetColumns - column_ + 1)),
                             std::move(cellText_)});
      column_ = std::min<int64_t>(column_ + std::min<int64_t>(cellRepeat_, kMaxSheetColumns), kMaxSheetColumns + 1);
      inCell_ = false;
      inParagraph_ = 0;
    } else if (name == "table-row") {
      if (!rowCells_.empty() && row_ <= kMaxSheetRows && !sheets.empty())
        sheets.back().rows.push_back({static_cast<int>(row_),
                                      static_cast<int>(std::min<int64_t>(rowRepeat_, kMaxSheetRows - row_ + 1)),
                                      std::move(rowCells_)});
      rowCells_.clear();
      row_ = std::min<int64_t>(row_ + std::min<int64_t>(rowRepeat_, kMaxSheetRows), kMaxSheetRows + 1);
    }
  }

  void Text(std::string_view text) override {
    if (skipDepth_ == 0 && inParagraph_ > 0) Add(text);
  }

 private:
  void Add(std::string_view text) {
    if (cellText_.size() >= kMaxCellText) return;
    text = text.substr(0, kMaxCellText - cellText_.size());
    if (text.size() > budget_) throw EWorkbookError("El libro es demasiado grande para leerlo.");
    budget_ -= text.size();
    cellText_.append(text);
  }

  size_t budget_;
  int tableDepth_ = 0;
  int skipDepth_ = 0;
  int64_t row_ = 1, rowRepeat_ = 1;
  int64_t column_ = 1, cellRepeat_ = 1;
  std::vector<CellRun> rowCells_;
  std::string cellText_;
  int paragraphs_ = 0;
  int inParagraph_ = 0;
  bool inCell_ = false;
};

// The run holding `key`, or nullptr; runs are in increasing order of `first`.
template <class Run>
const Run* FindRun(const std::vector<Run>& runs, int key) {
  auto it = std::upper_bound(runs.begin(), runs.end(), key, [](int k, const Run& r) { return k < r.first; });
  if (it == runs.begin()) return nullptr;
  --it;
  return key < it->first + it->count ? &*it : nullptr;
}

class OdsWorkbook final : public Workbook {
 public:
  explicit OdsWorkbook(std::string bytes) {
    sheets::ZipPackage zip(std::move(bytes));
    const std::optional<std::string> content = zip.Part("content.xml");
    if (!content) throw EWorkbookError("El libro no tiene la parte \"content.xml\".");
    ContentReader reader(content->size() * 2 + kMaxCellText);
    reader.Parse(*content, "content.xml");
    sheets_ = std::move(reader.sheets);
    if (sheets_.empty()) throw EWorkbookError("El libro no tiene hojas.");
  }

  int SheetCount() const override { return static_cast<int>(sheets_.size()); }
  std::string SheetName(int index) const override {
    if (index < 1 || index > SheetCount()) return {};
    return Utf8ToCp1252(sheets_[static_cast<size_t>(index - 1)].name);
  }
  std::string CellText(int row, int column) override {
    if (active_ < 1 || active_ > SheetCount()) return {};
    const RowRun* r = FindRun(sheets_[static_cast<size_t>(active_ - 1)].rows, row);
    if (!r) return {};
    const CellRun* c = FindRun(r->cells, column);
    return c ? Utf8ToCp1252(c->text) : std::string();
  }

 private:
  std::vector<OdsSheet> sheets_;
};

}  // namespace

std::unique_ptr<Workbook> OpenOds(std::string bytes) { return std::make_unique<OdsWorkbook>(std::move(bytes)); }

}  // namespace pel
