// .xls workbooks built byte by byte: containers whose sectors loop or point outside the
// file, records that claim more than they hold, strings that run on into CONTINUE records.
// Each must be refused with a message or read within its bytes, quickly.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "scripting/Spreadsheet.h"

namespace pel {
namespace {

std::string U16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)}; }
std::string U32(uint32_t v) { return U16(v & 0xFFFF) + U16(v >> 16); }
void Put32(std::string& b, size_t at, uint32_t v) { b.replace(at, 4, U32(v)); }

std::string Rec(unsigned type, const std::string& data) { return U16(type) + U16(static_cast<unsigned>(data.size())) + data; }
std::string Bof(unsigned kind, unsigned version = 0x0600) { return Rec(0x0809, U16(version) + U16(kind) + std::string(12, '\0')); }
std::string Eof() { return Rec(0x000A, ""); }
std::string Cell(unsigned row, unsigned column, unsigned xf = 0) { return U16(row) + U16(column) + U16(xf); }
// A string with 8-bit characters.
std::string Narrow(const std::string& s) { return U16(static_cast<unsigned>(s.size())) + '\0' + s; }

// A workbook stream: the global records, one BOUNDSHEET per sheet pointing at it, then the
// sheets' records, each between BOF and EOF.
std::string Biff(const std::string& globals, const std::vector<std::string>& sheets) {
  auto build = [&](const std::vector<uint32_t>& offsets) {
    std::string out = Bof(5) + globals;
    for (size_t i = 0; i < sheets.size(); ++i)
      out += Rec(0x0085, U32(offsets[i]) + '\0' + '\0' + '\x02' + '\0' + "S" + std::to_string(i + 1));
    out += Eof();
    return out;
  };
  std::vector<uint32_t> offsets(sheets.size(), 0);
  uint32_t at = static_cast<uint32_t>(build(offsets).size());
  for (size_t i = 0; i < sheets.size(); ++i) {
    offsets[i] = at;
    at += static_cast<uint32_t>(Bof(0x10).size() + sheets[i].size() + Eof().size());
  }
  std::string out = build(offsets);
  for (const std::string& s : sheets) out += Bof(0x10) + s + Eof();
  return out;
}

// A compound file holding `stream` as "Workbook". Sector 0 is the allocation table (entry i
// at byte 512 + 4 i), sector 1 the directory (entry j at 1024 + 128 j), sector 2 the small
// sectors' table, data from sector 3. Streams under 4096 bytes live in small sectors, which
// the root entry's sectors hold.
std::string Container(const std::string& stream) {
  const bool small = stream.size() < 4096;
  auto padded = [](std::string s, size_t unit) {
    s.resize((s.size() + unit - 1) / unit * unit, '\0');
    return s;
  };
  const std::string data = padded(padded(stream, small ? 64 : 512), 512);
  const uint32_t sectors = static_cast<uint32_t>(data.size() / 512);
  std::string fat;
  fat += U32(0xFFFFFFFD) + U32(0xFFFFFFFE) + U32(0xFFFFFFFE);
  for (uint32_t i = 0; i < sectors; ++i) fat += U32(i + 1 < sectors ? 3 + i + 1 : 0xFFFFFFFE);
  fat = padded(fat, 512);
  std::replace(fat.begin() + static_cast<long>(4 * (3 + sectors)), fat.end(), '\0', '\xFF');
  std::string miniFat;
  const uint32_t smallSectors = small ? static_cast<uint32_t>(padded(stream, 64).size() / 64) : 0;
  for (uint32_t i = 0; i < smallSectors; ++i) miniFat += U32(i + 1 < smallSectors ? i + 1 : 0xFFFFFFFE);
  miniFat = miniFat.empty() ? std::string(512, '\xFF') : padded(miniFat, 512);
  auto entry = [](const std::string& name, char type, uint32_t start, uint32_t size) {
    std::string e;
    for (char c : name) e += std::string{c, '\0'};
    e.resize(64, '\0');
    e += U16(static_cast<unsigned>(2 * name.size() + 2)) + type + '\x01' + U32(0xFFFFFFFF) + U32(0xFFFFFFFF) +
         U32(type == 5 ? 1 : 0xFFFFFFFF);
    e.resize(0x74, '\0');
    return e + U32(start) + U32(size) + U32(0);
  };
  std::string directory = entry("Root Entry", 5, small ? 3 : 0xFFFFFFFE, smallSectors * 64) +
                          entry("Workbook", 2, small ? 0 : 3, static_cast<uint32_t>(stream.size()));
  directory = padded(directory, 512);
  std::string header = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + std::string(16, '\0') + U16(0x3E) + U16(3) +
                       U16(0xFFFE) + U16(9) + U16(6) + std::string(10, '\0') + U32(1) + U32(1) + U32(0) +
                       U32(4096) + U32(2) + U32(1) + U32(0xFFFFFFFE) + U32(0);
  header += std::string(109 * 4, '\xFF');
  Put32(header, 0x4C, 0);
  return header + fat + directory + miniFat + data;
}

std::string TextOf(const std::string& xls, int row, int column) {
  return OpenWorkbookBytes(xls)->CellText(row, column);
}

TEST(scripting_HostileXls, TheBuilderMakesReadableWorkbooks) {
  for (size_t filler : {0, 5000}) {  // in small sectors and in full ones
    const std::string sheet = Rec(0x0204, Cell(0, 0) + Narrow("hola")) + Rec(0x0203, Cell(1, 1) + std::string("\0\0\0\0\0\0\x04\x40", 8)) +
                              Rec(0x00EF, std::string(filler, 'z'));
    std::unique_ptr<Workbook> book = OpenWorkbookBytes(Container(Biff("", {sheet, Rec(0x0204, Cell(2, 0) + Narrow("dos"))})));
    ASSERT_EQ(book->SheetCount(), 2);
    EXPECT_EQ(book->SheetName(2), "S2");
    EXPECT_EQ(book->CellText(1, 1), "hola");
    EXPECT_EQ(book->CellText(2, 2), "2.5");
    EXPECT_TRUE(book->ActivateSheetByName("s2"));
    EXPECT_EQ(book->CellText(3, 1), "dos");
  }
}

TEST(scripting_HostileXls, DamagedContainersAreRefused) {
  const std::string big = Container(Biff("", {Rec(0x00EF, std::string(5000, 'z'))}));
  const std::string small = Container(Biff("", {Rec(0x0204, Cell(0, 0) + Narrow("hola"))}));
  const struct {
    const char* what;
    const std::string& base;
    std::function<void(std::string&)> damage;
  } cases[] = {
      {"a chain that loops", big, [](std::string& b) { Put32(b, 512 + 4 * 4, 3); }},
      {"a chain leaving the table", big, [](std::string& b) { Put32(b, 512 + 4 * 4, 0x7FFFFFFF); }},
      {"a stream longer than its chain", big, [](std::string& b) { Put32(b, 1024 + 128 + 0x78, 400000); }},
      {"a stream beyond the size limit", big, [](std::string& b) { Put32(b, 1024 + 128 + 0x78, 0xFFFFFFF0); }},
      {"a directory outside the file", big, [](std::string& b) { Put32(b, 0x30, 100000); }},
      {"a table sector outside the file", big, [](std::string& b) { Put32(b, 0x4C, 100000); }},
      {"a table count beyond the file", big, [](std::string& b) { Put32(b, 0x2C, 0xFFFFFFFF); }},
      {"an odd sector size", big, [](std::string& b) { b[0x1E] = 30; }},
      {"a file cut short", big, [](std::string& b) { b.resize(2000); }},
      {"a small chain that loops", small, [](std::string& b) { Put32(b, 1536, 0); }},
      {"small sectors past the root's data", small, [](std::string& b) { Put32(b, 1024 + 128 + 0x74, 5000); }},
      {"no workbook stream", small, [](std::string& b) { b[1024 + 128] = 'X'; }},
      {"a stream of an older version", small, [](std::string& b) { b.replace(1024 + 128, 16, std::string("B\0o\0o\0k\0\0\0\0\0\0\0\0\0", 16)); }},
  };
  for (const auto& c : cases) {
    std::string bytes = c.base;
    c.damage(bytes);
    EXPECT_THROW(OpenWorkbookBytes(bytes)->CellText(1, 1), EWorkbookError) << c.what;
  }
}

TEST(scripting_HostileXls, WorkbooksThatCannotBeReadSaySo) {
  const struct {
    std::string stream;
    const char* message;
  } cases[] = {
      {Biff(Rec(0x002F, std::string(54, '\0')), {""}), "protegido con contraseña"},
      {Bof(5, 0x0500) + Eof(), "anterior a Excel 97"},
      {Biff("", {}), "no tiene hojas"},
      {"", "no es un libro"},
  };
  for (const auto& c : cases) {
    try {
      OpenWorkbookBytes(Container(c.stream));
      ADD_FAILURE() << c.message;
    } catch (const EWorkbookError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// Shared strings whose characters run on into CONTINUE records, each piece saying its own
// width; rich-text runs and phonetic data skipped even when they run on too.
TEST(scripting_HostileXls, StringsContinueAcrossRecordsWithTheirOwnWidth) {
  const std::string sst = Rec(0x00FC, U32(3) + U32(3) + U16(4) + '\0' + "ab") +
                          Rec(0x003C, std::string("\x01", 1) + U16(0x20AC) + U16('c')) +
                          Rec(0x003C, U16(2) + '\x0C' + U16(1) + U32(3) + "xy" + U32(0)) +
                          Rec(0x003C, "pho" + U16(1) + '\0' + "z");
  const std::string sheet = Rec(0x00FD, Cell(0, 0) + U32(0)) + Rec(0x00FD, Cell(0, 1) + U32(1)) +
                            Rec(0x00FD, Cell(0, 2) + U32(2)) + Rec(0x00FD, Cell(0, 3) + U32(3));
  std::unique_ptr<Workbook> book = OpenWorkbookBytes(Container(Biff(sst, {sheet})));
  EXPECT_EQ(book->CellText(1, 1), "ab\x80" "c");
  EXPECT_EQ(book->CellText(1, 2), "xy");
  EXPECT_EQ(book->CellText(1, 3), "z");
  EXPECT_EQ(book->CellText(1, 4), "");  // no such string
}

// Records that claim more than they hold are read as far as their bytes go.
TEST(scripting_HostileXls, RecordsThatClaimTooMuchAreReadWithinTheirBytes) {
  const std::string sst = Rec(0x00FC, U32(0x7FFFFFFF) + U32(0x7FFFFFFF) + Narrow("uno") + U16(60000) + '\0' + "cut");
  const std::string sheet =
      Rec(0x00FD, Cell(0, 0) + U32(0)) + Rec(0x00FD, Cell(0, 1) + U32(1)) +
      Rec(0x0204, Cell(1, 0) + U16(500) + '\0' + "short") +                  // characters missing
      Rec(0x00BD, U16(2) + U16(0) + U16(0) + U32(2 << 2 | 2) + "\x01") +      // MULRK cut in a cell
      Rec(0x0207, Narrow("orphan")) +                                         // a result without a formula
      Rec(0x0006, Cell(3, 0) + std::string("\0\0\0\0\0\0\xFF\xFF", 8) + std::string(6, '\0')) +  // text result never given
      Rec(0x0203, Cell(4, 0, 60000) + std::string("\0\0\0\0\0\0\x04\x40", 8)) +  // no such format
      Rec(0x0203, Cell(65535, 65535) + std::string("\0\0\0\0\0\0\xF0\x3F", 8)) +
      U16(0x0203) + U16(0xFFFF) + "the record claims more than remains";
  std::unique_ptr<Workbook> book = OpenWorkbookBytes(Container(Biff(sst, {sheet})));
  EXPECT_EQ(book->CellText(1, 1), "uno");
  EXPECT_EQ(book->CellText(1, 2), "");
  EXPECT_EQ(book->CellText(2, 1), "");
  EXPECT_EQ(book->CellText(3, 1), "2");
  EXPECT_EQ(book->CellText(3, 2), "");
  EXPECT_EQ(book->CellText(4, 1), "");
  EXPECT_EQ(book->CellText(5, 1), "2.5");
  EXPECT_EQ(book->CellText(65536, 65536), "1");
  EXPECT_EQ(book->CellText(65537, 1), "");

  // A sheet said to start beyond the stream, or somewhere that is not its start: empty.
  std::string stream = Biff("", {Rec(0x0204, Cell(0, 0) + Narrow("x"))});
  const size_t boundSheet = stream.find(std::string("\x85\x00", 2));
  ASSERT_NE(boundSheet, std::string::npos);
  for (uint32_t offset : {0xFFFFFFF0u, 3u}) {
    std::string s = stream;
    Put32(s, boundSheet + 4, offset);
    EXPECT_EQ(TextOf(Container(s), 1, 1), "") << offset;
  }
}

// Files that once hurt a reader: each opens or is refused with a message.
TEST(scripting_HostileXls, RegressionWorkbooksReadCleanly) {
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(PELMORA_REGRESSIONS)) {
    if (!entry.path().filename().string().starts_with("workbook_")) continue;
    ++seen;
    try {
      std::unique_ptr<Workbook> book = OpenWorkbookBytes(test::ReadFileBytes(entry.path().string()));
      for (int s = 1; s <= book->SheetCount(); ++s) {
        book->ActivateSheetByIndex(s);
        for (int r = 1; r <= 40; ++r)
          for (int c = 1; c <= 10; ++c) book->CellText(r, c);
      }
    } catch (const EWorkbookError& e) {
      EXPECT_NE(std::string(e.what()), "") << entry.path();
    }
  }
  EXPECT_GE(seen, 1);
}

}  // namespace
}  // namespace pel
