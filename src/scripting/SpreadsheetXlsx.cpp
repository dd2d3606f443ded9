// Office Open XML workbooks (.xlsx, .xlsm): a zip package of XML parts. The workbook part
// lists the sheets; each sheet part holds its cells, whose texts may live in the shared
// strings part and whose number formats live in the styles part.
#include <charconv>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "scripting/Spreadsheet.h"
#include "scripting/SpreadsheetFormat.h"
#include "scripting/SpreadsheetParts.h"
#include "support/Encoding.h"

namespace pel {

namespace {

using sheets::XmlReader;

// "B12" -> row 12, column 2; false when the reference is not a cell inside the limits.
bool ParseCellRef(std::string_view ref, int& row, int& column) {
  // Letters build the column in base 26 with A as 1, and the digits build the row. "B12" gives
  // column 2, row 12, and "AA1" gives column 27, row 1. Lower-case letters count as capitals. Both
  // limits are checked inside the loops, so the int64 totals stop before they can overflow.
  size_t i = 0;
  int64_t c = 0, r = 0;
  while (i < ref.size() && ((ref[i] >= 'A' && ref[i] <= 'Z') || (ref[i] >= 'a' && ref[i] <= 'z'))) {
    c = c * 26 + ((ref[i] | 0x20) - 'a' + 1);
    if (c > kMaxSheetColumns) return false;
    ++i;
  }
  // No letters ("12") or no digits ("B") is not a cell reference.
  if (c == 0 || i == ref.size()) return false;
  for (; i < ref.size(); ++i) {
    // Any character after the digits have begun, such as a "$" in "B$12", rejects the whole
    // reference.
    if (ref[i] < '0' || ref[i] > '9') return false;
    r = r * 10 + (ref[i] - '0');
    if (r > kMaxSheetRows) return false;
  }
  // "A0" names no row.
  if (r == 0) return false;
  row = static_cast<int>(r);
  column = static_cast<int>(c);
  return true;
}

// A null attribute or text that does not start with a number gives `fallback`. Trailing characters
// are ignored, so "12x" reads as 12.
int ToInt(const char* text, int fallback) {
  if (!text) return fallback;
  int v = fallback;
  const std::string_view s(text);
  const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
  return res.ec == std::errc() ? v : fallback;
}

// Only the exact texts "1" and "true" count as true.
bool IsTrue(const char* text) {
  return text && (std::string_view(text) == "1" || std::string_view(text) == "true");
}

// A part's path from a relationship target: relative to `base` (a folder, "" for the root)
// unless it begins with "/"; "." and ".." resolved.
std::string ResolveTarget(std::string_view base, std::string_view target) {
  // A target beginning with "/" is taken from the package root. Otherwise it is joined to `base`:
  // base "xl" with "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml", and base
  // "xl/worksheets" with "../media/a.png" gives "xl/media/a.png".
  std::string joined = target.starts_with('/') ? std::string(target.substr(1))
                                               : (base.empty() ? "" : std::string(base) + "/") + std::string(target);
  std::vector<std::string> parts;
  size_t start = 0;
  // The `<=` lets the last segment be read even when no slash follows it. Empty segments from "//"
  // or a trailing slash are dropped, and a ".." at the root is dropped rather than climbing out.
  while (start <= joined.size()) {
    size_t slash = joined.find('/', start);
    if (slash == std::string::npos) slash = joined.size();
    const std::string seg = joined.substr(start, slash - start);
    if (seg == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!seg.empty() && seg != ".") {
      parts.push_back(seg);
    }
    start = slash + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

// "xl/workbook.xml" gives "xl", and a path without a slash gives "".
std::string Folder(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

// Relationship id -> target, and the target of the first relationship of a type ending
// with `wantedType`.
class RelsReader : public XmlReader {
 public:
  // If two relationships share an Id, the later one wins.
  std::unordered_map<std::string, std::string> byId;
  // Only the first relationship whose type matches is kept, because `wanted` is no longer empty
  // after it.
  std::string wanted;
  // Left empty, no type is searched for. The test matches the end of the type, so a full type URI
  // ending in "/officeDocument" qualifies.
  std::string_view wantedType;

 protected:
  void Start(std::string_view name, const char** attrs) override {
    if (name != "Relationship") return;
    const char* id = Attr(attrs, "Id");
    const char* target = Attr(attrs, "Target");
    const char* type = Attr(attrs, "Type");
    // A relationship without a target is ignored entirely, even when it has an Id.
    if (!target) return;
    if (id) byId[id] = target;
    if (type && wanted.empty() && !wantedType.empty() && std::string_view(type).ends_with(wantedType))
      wanted = target;
  }
  void End(std::string_view) override {}
};

struct SheetEntry {
  std::string name;  // UTF-8
  std::string relId;
  std::string part;
};

class WorkbookReader : public XmlReader {
 public:
  std::vector<SheetEntry> sheets;
  bool date1904 = false;

 protected:
  void Start(std::string_view name, const char** attrs) override {
    if (name == "sheet") {
      const char* n = Attr(attrs, "name");
      const char* id = Attr(attrs, "id");
      // The sheets keep document order, which is the 1-based order used by SheetName and
      // `active_`. A missing name or id becomes "".
      sheets.push_back({n ? n : "", id ? id : "", ""});
    } else if (name == "workbookPr") {
      // If several workbookPr elements appear, the last one decides.
      date1904 = IsTrue(Attr(attrs, "date1904"));
    }
  }
  void End(std::string_view) override {}
};

// Texts of <t> elements, except phonetic runs, grouped by <si>.
class SharedStringsReader : public XmlReader {
 public:
  // There is one entry per <si>, in document order, so a cell's shared-string number is the
  // position in this vector.
  std::vector<std::string> strings;

 protected:
  void Start(std::string_view name, const char**) override {
    // Every <t> inside one <si> adds to the same entry. This joins the runs of rich text into one
    // string, while text inside <rPh> stays out.
    if (name == "si") strings.emplace_back();
    else if (name == "t") inText_ = true;
    else if (name == "rPh") inPhonetic_ = true;
  }
  void End(std::string_view name) override {
    if (name == "t") inText_ = false;
    else if (name == "rPh") inPhonetic_ = false;
  }
  void Text(std::string_view text) override {
    // Text that comes before the first <si> has no entry to join, so it is dropped.
    if (inText_ && !inPhonetic_ && !strings.empty()) strings.back() += text;
  }

 private:
  bool inText_ = false;
  bool inPhonetic_ = false;
};

class StylesReader : public XmlReader {
 public:
  std::unordered_map<int, std::string> formats;
  std::vector<int> xfFormat;  // cell style index -> number format id

 protected:
  void Start(std::string_view name, const char** attrs) override {
    if (name == "numFmt") {
      const char* code = Attr(attrs, "formatCode");
      // A numFmt without numFmtId is stored under -1. A repeated id keeps the last code.
      formats[ToInt(Attr(attrs, "numFmtId"), -1)] = code ? code : "";
    } else if (name == "cellXfs") {
      inCellXfs_ = true;
    } else if (name == "xf" && inCellXfs_) {
      // Only xf elements inside cellXfs are counted, in order, so a cell's "s" attribute indexes
      // this list. A missing numFmtId means 0.
      xfFormat.push_back(ToInt(Attr(attrs, "numFmtId"), 0));
    }
  }
  void End(std::string_view name) override {
    if (name == "cellXfs") inCellXfs_ = false;
  }

 private:
  bool inCellXfs_ = false;
};

struct Cell {
  std::string value;  // UTF-8: the <v> text, or the inline string
  int style = 0;
  // The reader also sets 'd' for t="d", and Display shows that value as written.
  char type = 'n';    // n number, s shared string, i inline or formula text, b boolean, e error
};

// Column runs up to kMaxSheetColumns and the multiplier is one more than that, so each in-range
// row and column pair gets its own key.
uint64_t Key(int row, int column) { return static_cast<uint64_t>(row) * (kMaxSheetColumns + 1) + static_cast<uint64_t>(column); }

class SheetReader : public XmlReader {
 public:
  explicit SheetReader(std::unordered_map<uint64_t, Cell>& cells) : cells_(cells) {}

 protected:
  void Start(std::string_view name, const char** attrs) override {
    if (name == "row") {
      // A row without "r" follows the previous row. The column restarts, so its cells without "r"
      // count from column 1.
      row_ = ToInt(Attr(attrs, "r"), row_ + 1);
      column_ = 0;
    } else if (name == "c") {
      inCell_ = true;
      hasValue_ = false;
      cell_ = Cell{};
      int r = 0, c = 0;
      const char* ref = Attr(attrs, "r");
      // A cell with a valid "r" sets both row and column. A cell without one takes the column
      // after the previous cell's, in the current row.
      if (ref && ParseCellRef(ref, r, c)) {
        row_ = r;
        column_ = c;
      } else {
        ++column_;
      }
      cell_.style = ToInt(Attr(attrs, "s"), 0);
      const std::string_view t = Attr(attrs, "t") ? Attr(attrs, "t") : "n";
      // Formula text ("str") and inline strings both become 'i'. Any unknown type is read as a
      // number.
      cell_.type = t == "s" ? 's' : t == "str" || t == "inlineStr" ? 'i' : t == "b" ? 'b' : t == "e" ? 'e' : t == "d" ? 'd' : 'n';
    } else if (inCell_ && name == "v") {
      inValue_ = true;
      // hasValue_ is set only when <v> or <is> opens, so a cell that carries only a style is never
      // stored.
      hasValue_ = true;
    } else if (inCell_ && name == "is") {
      inInline_ = true;
      hasValue_ = true;
    } else if (inInline_ && name == "t") {
      inValue_ = true;
    } else if (inInline_ && name == "rPh") {
      inPhonetic_ = true;
    }
  }
  void End(std::string_view name) override {
    if (name == "c") {
      // A cell outside the limits is dropped. A second cell at the same place replaces the first.
      // cell_ is moved out here and rebuilt when the next <c> opens.
      if (hasValue_ && row_ >= 1 && row_ <= kMaxSheetRows && column_ >= 1 && column_ <= kMaxSheetColumns)
        cells_[Key(row_, column_)] = std::move(cell_);
      // Every flag is cleared, so text that comes between cells cannot join the next one.
      inCell_ = inValue_ = inInline_ = inPhonetic_ = false;
    } else if (name == "v" || name == "t") {
      inValue_ = false;
    } else if (name == "is") {
      inInline_ = false;
    } else if (name == "rPh") {
      inPhonetic_ = false;
    }
  }
  void Text(std::string_view text) override {
    // The parser may deliver one value in several pieces, so each piece is appended.
    if (inValue_ && !inPhonetic_) cell_.value += text;
  }

 private:
  std::unordered_map<uint64_t, Cell>& cells_;
  Cell cell_;
  int row_ = 0;
  int column_ = 0;
  bool inCell_ = false, inValue_ = false, inInline_ = false, inPhonetic_ = false, hasValue_ = false;
};

class XlsxWorkbook final : public Workbook {
 public:
  explicit XlsxWorkbook(std::string bytes) : zip_(std::move(bytes)) {
    RelsReader root;
    root.wantedType = "/officeDocument";
    // Without root relationships, or without an officeDocument relationship, the conventional
    // workbook path below is used.
    if (auto rels = zip_.Part("_rels/.rels")) root.Parse(*rels, "_rels/.rels");
    // Root targets are relative to the package root, hence the empty base.
    const std::string workbookPart = root.wanted.empty() ? "xl/workbook.xml" : ResolveTarget("", root.wanted);
    const std::optional<std::string> wb = zip_.Part(workbookPart);
    if (!wb) throw EWorkbookError("El libro no tiene la parte \"" + workbookPart + "\".");
    WorkbookReader book;
    book.Parse(*wb, workbookPart);
    date1904_ = book.date1904;
    sheets_ = std::move(book.sheets);
    if (sheets_.empty()) throw EWorkbookError("El libro no tiene hojas.");

    const std::string base = Folder(workbookPart);
    const size_t slash = workbookPart.rfind('/');
    // "xl/workbook.xml" has its relationships in "xl/_rels/workbook.xml.rels".
    const std::string relsPart = (base.empty() ? "" : base + "/") + "_rels/" +
                                 workbookPart.substr(slash == std::string::npos ? 0 : slash + 1) + ".rels";
    RelsReader rels;
    if (auto r = zip_.Part(relsPart)) rels.Parse(*r, relsPart);
    for (size_t i = 0; i < sheets_.size(); ++i) {
      const auto it = rels.byId.find(sheets_[i].relId);
      // A sheet whose id has no relationship falls back to its position, so the third sheet is
      // read from "xl/worksheets/sheet3.xml".
      sheets_[i].part = it != rels.byId.end() ? ResolveTarget(base, it->second)
                                              : base + "/worksheets/sheet" + std::to_string(i + 1) + ".xml";
    }
    for (const auto& [id, target] : rels.byId) {
      const std::string part = ResolveTarget(base, target);
      // These parts are recognised by the ending of their path, not by relationship type.
      if (part.ends_with("sharedStrings.xml")) sharedPart_ = part;
      else if (part.ends_with("styles.xml")) stylesPart_ = part;
    }
    if (sharedPart_.empty()) sharedPart_ = base + "/sharedStrings.xml";
    if (stylesPart_.empty()) stylesPart_ = base + "/styles.xml";
    // A missing shared-strings part leaves every 's' cell empty. A missing styles part formats
    // every number as "General".
    if (auto s = zip_.Part(sharedPart_)) {
      SharedStringsReader r;
      r.Parse(*s, sharedPart_);
      shared_ = std::move(r.strings);
    }
    if (auto s = zip_.Part(stylesPart_)) {
      StylesReader r;
      r.Parse(*s, stylesPart_);
      formats_ = std::move(r.formats);
      xfFormat_ = std::move(r.xfFormat);
    }
    // There is one empty cell map and one flag per sheet. Sheets are parsed only on the first
    // CellText call that needs them.
    cells_.resize(sheets_.size());
    loaded_.assign(sheets_.size(), false);
  }

  int SheetCount() const override { return static_cast<int>(sheets_.size()); }
  std::string SheetName(int index) const override {
    if (index < 1 || index > SheetCount()) return {};
    return Utf8ToCp1252(sheets_[static_cast<size_t>(index - 1)].name);
  }

  std::string CellText(int row, int column) override {
    if (active_ < 1 || active_ > SheetCount()) return {};
    const size_t s = static_cast<size_t>(active_ - 1);
    if (!loaded_[s]) {
      loaded_[s] = true;  // a damaged sheet fails once and then reads as empty
      if (auto xml = zip_.Part(sheets_[s].part)) SheetReader(cells_[s]).Parse(*xml, sheets_[s].part);
    }
    // Row and column are not range-checked here; a key that was never stored simply finds nothing.
    const auto it = cells_[s].find(Key(row, column));
    if (it == cells_[s].end()) return {};
    return Utf8ToCp1252(Display(it->second));
  }

 private:
  std::string FormatCode(int style) const {
    // A style outside the cellXfs table formats as "General". A custom code overrides a built-in
    // one with the same id.
    if (style < 0 || static_cast<size_t>(style) >= xfFormat_.size()) return "General";
    const int id = xfFormat_[static_cast<size_t>(style)];
    const auto it = formats_.find(id);
    return it != formats_.end() ? it->second : BuiltinNumberFormat(id);
  }

  std::string Display(const Cell& c) const {
    switch (c.type) {
      case 's': {
        // The <v> text is the index into shared_; an index that is not a number or is out of range
        // shows as empty.
        const int idx = ToInt(c.value.c_str(), -1);
        if (idx < 0 || static_cast<size_t>(idx) >= shared_.size()) return {};
        return FormatCellText(shared_[static_cast<size_t>(idx)], FormatCode(c.style));
      }
      case 'i': return FormatCellText(c.value, FormatCode(c.style));
      case 'b': return c.value == "1" || c.value == "true" ? "VERDADERO" : "FALSO";
      case 'e':
      case 'd': return c.value;
      default: {
        double v = 0;
        const std::string_view t = c.value;
        const auto res = std::from_chars(t.data(), t.data() + t.size(), v);
        // A value that does not begin with a number is shown as written.
        if (res.ec != std::errc()) return c.value;
        const std::string code = FormatCode(c.style);
        // The text format "@" still shows a number, in General form, instead of passing "@" to the
        // number renderer.
        return code == "@" ? GeneralNumber(v) : FormatCellNumber(v, code, date1904_);
      }
    }
  }

  sheets::ZipPackage zip_;
  std::vector<SheetEntry> sheets_;
  // Each sheet gets one map, keyed by Key, and it is filled by SheetReader when that sheet is
  // first read.
  std::vector<std::unordered_map<uint64_t, Cell>> cells_;
  std::vector<bool> loaded_;
  std::vector<std::string> shared_;
  std::unordered_map<int, std::string> formats_;
  std::vector<int> xfFormat_;
  std::string sharedPart_, stylesPart_;
  bool date1904_ = false;
};

}  // namespace

// The constructor throws EWorkbookError when the workbook part is missing or lists no sheets.
std::unique_ptr<Workbook> OpenXlsx(std::string bytes) { return std::make_unique<XlsxWorkbook>(std::move(bytes)); }

}  // namespace pel
