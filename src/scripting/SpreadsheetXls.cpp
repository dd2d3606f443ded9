// Excel 97-2003 workbooks (.xls): the "Workbook" stream of the compound file, read as BIFF8
// records. The global records give the sheets, the shared strings, the number formats and
// the date system; each sheet's records give its cells: texts, numbers, booleans, errors and
// the last computed result of formulas. Numbers show through the same number-format
// renderer as the other workbooks.
//
// Every record length, count and string length is checked against the bytes it sits in;
// texts are pooled and cells kept in a flat sorted table, so memory stays within a few
// times the stream's size whatever the workbook claims.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "scripting/CompoundFile.h"
#include "scripting/Spreadsheet.h"
#include "scripting/SpreadsheetFormat.h"
#include "support/Encoding.h"

namespace pel {

namespace {

// Record types.
enum : uint16_t {
  kFormula = 0x0006,
  kEof = 0x000A,
  kFilePass = 0x002F,
  kDateMode = 0x0022,
  kContinue = 0x003C,
  kBoundSheet = 0x0085,
  kMulRk = 0x00BD,
  kRString = 0x00D6,
  kXf = 0x00E0,
  kSst = 0x00FC,
  kLabelSst = 0x00FD,
  kNumber = 0x0203,
  kLabel = 0x0204,
  kBoolErr = 0x0205,
  kString = 0x0207,
  kRk = 0x027E,
  kFormat = 0x041E,
  kBof = 0x0809,
};

constexpr uint16_t kBiff8 = 0x0600;

uint16_t U16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}
uint32_t U32(std::string_view b, size_t at) { return U16(b, at) | static_cast<uint32_t>(U16(b, at + 2)) << 16; }
double F64(std::string_view b, size_t at) {
  uint64_t bits = U32(b, at) | static_cast<uint64_t>(U32(b, at + 4)) << 32;
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// A number packed into 30 bits: an integer or the high bits of a double, optionally
// divided by 100.
double RkValue(uint32_t rk) {
  double v;
  if (rk & 2) {
    v = static_cast<double>(static_cast<int32_t>(rk) >> 2);
  } else {
    const uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&v, &bits, sizeof v);
  }
  return rk & 1 ? v / 100 : v;
}

struct Record {
  uint16_t type = 0;
  std::string_view data;
};

// The records of a stream from `offset`; a record that claims more bytes than remain ends
// the walk.
class Records {
 public:
  Records(std::string_view stream, size_t offset) : stream_(stream), at_(offset) {}
  bool Next(Record& r) {
    if (at_ > stream_.size() || stream_.size() - at_ < 4) return false;
    const uint16_t length = U16(stream_, at_ + 2);
    if (stream_.size() - at_ - 4 < length) return false;
    r.type = U16(stream_, at_);
    r.data = stream_.substr(at_ + 4, length);
    at_ += 4 + size_t{length};
    return true;
  }
  bool Peek(uint16_t& type) const {
    if (at_ > stream_.size() || stream_.size() - at_ < 4) return false;
    type = U16(stream_, at_);
    return true;
  }

 private:
  std::string_view stream_;
  size_t at_;
};

// Bytes of a record and the CONTINUE records after it. Characters of a string that run on
// into the next piece start it with a fresh flags byte (8-bit or 16-bit characters); other
// fields simply run on.
class Pieces {
 public:
  void Add(std::string_view piece) { pieces_.push_back(piece); }
  bool AtEnd() {
    Settle();
    return piece_ >= pieces_.size();
  }
  bool Byte(uint8_t& b) {
    Settle();
    if (piece_ >= pieces_.size()) return false;
    b = static_cast<uint8_t>(pieces_[piece_][at_++]);
    return true;
  }
  bool Word(uint16_t& w) {
    uint8_t lo, hi;
    if (!Byte(lo) || !Byte(hi)) return false;
    w = static_cast<uint16_t>(lo | hi << 8);
    return true;
  }
  bool Dword(uint32_t& d) {
    uint16_t lo, hi;
    if (!Word(lo) || !Word(hi)) return false;
    d = lo | static_cast<uint32_t>(hi) << 16;
    return true;
  }
  bool Skip(uint64_t n) {
    while (n > 0) {
      Settle();
      if (piece_ >= pieces_.size()) return false;
      const size_t step = static_cast<size_t>(std::min<uint64_t>(n, pieces_[piece_].size() - at_));
      at_ += step;
      n -= step;
    }
    return true;
  }
  // A Unicode string: 16-bit count of characters, flags, optional rich-text and phonetic
  // sizes, the characters, then the rich-text runs and phonetic data skipped.
  bool String(std::string& utf8, bool withExtras) {
    uint16_t count;
    uint8_t flags;
    if (!Word(count) || !Byte(flags)) return false;
    uint16_t runs = 0;
    uint32_t extra = 0;
    if (withExtras && (flags & 0x08) && !Word(runs)) return false;
    if (withExtras && (flags & 0x04) && !Dword(extra)) return false;
    bool wide = flags & 0x01;
    char32_t high = 0;
    for (uint16_t i = 0; i < count; ++i) {
      if (at_ >= (piece_ < pieces_.size() ? pieces_[piece_].size() : 0)) {
        // The characters go on in the next piece, which tells its own width.
        if (piece_ + 1 >= pieces_.size()) return false;
        ++piece_;
        at_ = 0;
        uint8_t f;
        if (!Byte(f)) return false;
        wide = f & 0x01;
      }
      uint16_t c;
      if (wide) {
        if (!Word(c)) return false;
      } else {
        uint8_t b;
        if (!Byte(b)) return false;
        c = b;
      }
      if (c >= 0xD800 && c < 0xDC00) {
        high = c;
        continue;
      }
      if (c >= 0xDC00 && c < 0xE000) {
        AppendUtf8(utf8, high ? 0x10000 + ((high - 0xD800) << 10) + (c - 0xDC00) : 0xFFFD);
      } else {
        if (high) AppendUtf8(utf8, 0xFFFD);
        AppendUtf8(utf8, c);
      }
      high = 0;
    }
    if (high) AppendUtf8(utf8, 0xFFFD);
    return Skip(uint64_t{runs} * 4 + extra);
  }

 private:
  void Settle() {
    while (piece_ < pieces_.size() && at_ >= pieces_[piece_].size()) ++piece_, at_ = 0;
  }
  std::vector<std::string_view> pieces_;
  size_t piece_ = 0;
  size_t at_ = 0;
};

// Pieces of a record and the CONTINUE records that follow it in `records`.
Pieces WithContinues(const Record& first, size_t skip, Records& records) {
  Pieces p;
  p.Add(first.data.substr(std::min(skip, first.data.size())));
  uint16_t next;
  Record r;
  while (records.Peek(next) && next == kContinue && records.Next(r)) p.Add(r.data);
  return p;
}

// Many texts in one buffer: no per-text allocation, whatever the number of texts.
class TextPool {
 public:
  uint32_t Add(std::string_view text) {
    bytes_ += text;
    ends_.push_back(static_cast<uint32_t>(bytes_.size()));
    return static_cast<uint32_t>(ends_.size() - 1);
  }
  size_t Size() const { return ends_.size(); }
  std::string_view Get(size_t i) const {
    if (i >= ends_.size()) return {};
    const size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(bytes_).substr(begin, ends_[i] - begin);
  }

 private:
  std::string bytes_;
  std::vector<uint32_t> ends_;
};

enum class Kind : uint8_t { Number, Shared, Text, Boolean, Error };

struct XlsCell {
  uint32_t key;    // row << 16 | column, both from 0
  uint16_t xf;
  Kind kind;
  double value;    // the number; the text's index; 0 or 1; the error code
};

std::string ErrorText(unsigned code) {
  switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    default: return "#N/A";
  }
}

struct XlsSheet {
  std::string name;  // UTF-8
  uint32_t offset = 0;
  bool loaded = false;
  std::vector<XlsCell> cells;  // sorted by key once loaded
  TextPool texts;
};

class XlsWorkbook final : public Workbook {
 public:
  explicit XlsWorkbook(std::string bytes) {
    std::optional<std::string> stream;
    {
      const sheets::CompoundFile file(std::move(bytes));
      stream = file.Stream("Workbook");
      if (!stream) {
        if (file.Stream("Book")) throw EWorkbookError("El libro .xls es anterior a Excel 97 y no se puede leer.");
        throw EWorkbookError("El fichero no es un libro .xls.");
      }
    }
    stream_ = std::move(*stream);
    ReadGlobals();
    if (sheets_.empty()) throw EWorkbookError("El libro no tiene hojas.");
  }

  int SheetCount() const override { return static_cast<int>(sheets_.size()); }
  std::string SheetName(int index) const override {
    if (index < 1 || index > SheetCount()) return {};
    return Utf8ToCp1252(sheets_[static_cast<size_t>(index - 1)].name);
  }

  std::string CellText(int row, int column) override {
    if (active_ < 1 || active_ > SheetCount() || row < 1 || column < 1 || row > 65536 || column > 65536) return {};
    XlsSheet& sheet = sheets_[static_cast<size_t>(active_ - 1)];
    if (!sheet.loaded) {
      sheet.loaded = true;  // a damaged sheet reads as far as it is sound
      ReadSheet(sheet);
    }
    const uint32_t key = static_cast<uint32_t>(row - 1) << 16 | static_cast<uint32_t>(column - 1);
    const auto it = std::lower_bound(sheet.cells.begin(), sheet.cells.end(), key,
                                     [](const XlsCell& c, uint32_t k) { return c.key < k; });
    if (it == sheet.cells.end() || it->key != key) return {};
    return Utf8ToCp1252(Display(sheet, *it));
  }

 private:
  void ReadGlobals() {
    Records records(stream_, 0);
    Record r;
    if (!records.Next(r) || r.type != kBof || r.data.size() < 4)
      throw EWorkbookError("El fichero no es un libro .xls.");
    if (U16(r.data, 0) != kBiff8) throw EWorkbookError("El libro .xls es anterior a Excel 97 y no se puede leer.");
    while (records.Next(r) && r.type != kEof) {
      const std::string_view d = r.data;
      switch (r.type) {
        case kFilePass: throw EWorkbookError("El libro .xls está protegido con contraseña.");
        case kDateMode:
          if (d.size() >= 2) date1904_ = U16(d, 0) == 1;
          break;
        case kXf:
          if (d.size() >= 4) xfFormat_.push_back(U16(d, 2));
          break;
        case kFormat: {
          if (d.size() < 2) break;
          Pieces p = WithContinues(r, 2, records);
          std::string code;
          if (p.String(code, false)) formats_[U16(d, 0)] = std::move(code);
          break;
        }
        case kBoundSheet: {
          if (d.size() < 8) break;
          XlsSheet sheet;
          sheet.offset = U32(d, 0);
          // A short name: 8-bit count, then flags and characters.
          const uint8_t count = static_cast<uint8_t>(d[6]);
          const bool wide = static_cast<uint8_t>(d[7]) & 1;
          for (size_t i = 0; i < count; ++i) {
            const size_t at = 8 + i * (wide ? 2 : 1);
            if (at + (wide ? 2 : 1) > d.size()) break;
            AppendUtf8(sheet.name, wide ? U16(d, at) : static_cast<unsigned char>(d[at]));
          }
          sheets_.push_back(std::move(sheet));
          break;
        }
        case kSst: {
          Pieces p = WithContinues(r, 8, records);
          std::string text;
          // The counts in the header are not trusted: the strings end with their bytes.
          while (!p.AtEnd()) {
            text.clear();
            if (!p.String(text, true)) break;
            shared_.Add(text);
          }
          break;
        }
        default: break;
      }
    }
  }

  void ReadSheet(XlsSheet& sheet) {
    Records records(stream_, sheet.offset);
    Record r;
    if (!records.Next(r) || r.type != kBof) return;
    int depth = 1;  // charts embedded in a sheet bring their own BOF ... EOF
    int64_t pendingString = -1;  // the formula cell whose text result comes next
    auto add = [&](uint16_t row, uint16_t column, uint16_t xf, Kind kind, double value) {
      sheet.cells.push_back({static_cast<uint32_t>(row) << 16 | column, xf, kind, value});
    };
    while (depth > 0 && records.Next(r)) {
      const std::string_view d = r.data;
      if (r.type == kBof) ++depth;
      if (r.type == kEof) --depth;
      if (depth != 1) continue;
      switch (r.type) {
        case kNumber:
          if (d.size() >= 14) add(U16(d, 0), U16(d, 2), U16(d, 4), Kind::Number, F64(d, 6));
          break;
        case kRk:
          if (d.size() >= 10) add(U16(d, 0), U16(d, 2), U16(d, 4), Kind::Number, RkValue(U32(d, 6)));
          break;
        case kMulRk: {
          if (d.size() < 6) break;
          const uint16_t row = U16(d, 0);
          uint16_t column = U16(d, 2);
          for (size_t at = 4; at + 6 <= d.size(); at += 6, ++column)
            add(row, column, U16(d, at), Kind::Number, RkValue(U32(d, at + 2)));
          break;
        }
        case kLabelSst:
          if (d.size() >= 10) add(U16(d, 0), U16(d, 2), U16(d, 4), Kind::Shared, U32(d, 6));
          break;
        case kLabel:
        case kRString: {
          if (d.size() < 6) break;
          Pieces p = WithContinues(r, 6, records);
          std::string text;
          if (p.String(text, false)) add(U16(d, 0), U16(d, 2), U16(d, 4), Kind::Text, sheet.texts.Add(text));
          break;
        }
        case kBoolErr:
          if (d.size() >= 8)
            add(U16(d, 0), U16(d, 2), U16(d, 4), d[7] ? Kind::Error : Kind::Boolean, static_cast<unsigned char>(d[6]));
          break;
        case kFormula: {
          pendingString = -1;
          if (d.size() < 14) break;
          const uint16_t row = U16(d, 0), column = U16(d, 2), xf = U16(d, 4);
          // The last result: a number, or a marker 0xFFFF in its top bytes and a type.
          if (U16(d, 12) != 0xFFFF) {
            add(row, column, xf, Kind::Number, F64(d, 6));
            break;
          }
          switch (static_cast<unsigned char>(d[6])) {
            case 0: pendingString = static_cast<int64_t>(sheet.cells.size()), add(row, column, xf, Kind::Text, -1); break;
            case 1: add(row, column, xf, Kind::Boolean, d[8] ? 1 : 0); break;
            case 2: add(row, column, xf, Kind::Error, static_cast<unsigned char>(d[8])); break;
            default: break;  // an empty text
          }
          break;
        }
        case kString: {
          if (pendingString < 0) break;
          Pieces p = WithContinues(r, 0, records);
          std::string text;
          if (p.String(text, false))
            sheet.cells[static_cast<size_t>(pendingString)].value = sheet.texts.Add(text);
          pendingString = -1;
          break;
        }
        default: break;
      }
    }
    // The later of two records for one cell wins, as in the program that wrote them.
    std::stable_sort(sheet.cells.begin(), sheet.cells.end(),
                     [](const XlsCell& a, const XlsCell& b) { return a.key < b.key; });
    std::vector<XlsCell> unique;
    unique.reserve(sheet.cells.size());
    for (size_t i = 0; i < sheet.cells.size(); ++i)
      if (i + 1 == sheet.cells.size() || sheet.cells[i + 1].key != sheet.cells[i].key) unique.push_back(sheet.cells[i]);
    sheet.cells = std::move(unique);
  }

  std::string FormatCode(uint16_t xf) const {
    if (xf >= xfFormat_.size()) return "General";
    const uint16_t id = xfFormat_[xf];
    const auto it = formats_.find(id);
    return it != formats_.end() ? it->second : BuiltinNumberFormat(id);
  }

  std::string Display(const XlsSheet& sheet, const XlsCell& c) const {
    switch (c.kind) {
      case Kind::Number: {
        const std::string code = FormatCode(c.xf);
        return code == "@" ? GeneralNumber(c.value) : FormatCellNumber(c.value, code, date1904_);
      }
      case Kind::Shared:
        if (c.value < 0 || c.value >= static_cast<double>(shared_.Size())) return {};
        return FormatCellText(shared_.Get(static_cast<size_t>(c.value)), FormatCode(c.xf));
      case Kind::Text:
        if (c.value < 0) return {};  // a formula whose text never came
        return FormatCellText(sheet.texts.Get(static_cast<size_t>(c.value)), FormatCode(c.xf));
      case Kind::Boolean: return c.value != 0 ? "VERDADERO" : "FALSO";
      case Kind::Error: return ErrorText(static_cast<unsigned>(c.value));
    }
    return {};
  }

  std::string stream_;
  std::vector<XlsSheet> sheets_;
  TextPool shared_;
  std::unordered_map<uint16_t, std::string> formats_;
  std::vector<uint16_t> xfFormat_;
  bool date1904_ = false;
};

}  // namespace

std::unique_ptr<Workbook> OpenXls(std::string bytes) { return std::make_unique<XlsWorkbook>(std::move(bytes)); }

}  // namespace pel
