// The script utility library: amounts in words (target 1 µs each, measured over 1,000,000
// calls) and reading 10,000 cells of a 2 MB .xlsx workbook, opening included (target
// 300 ms).
#include <benchmark/benchmark.h>
#include <zip.h>

#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "scripting/NumbersToWords.h"
#include "scripting/Spreadsheet.h"
#include "support/UserLocale.h"

namespace {

void BM_EurosALetras(benchmark::State& state) {
  // Starts from a default-constructed user locale, so every run turns amounts into words under the
  // same settings.
  pel::SetCurrentLocale(pel::UserLocale{});
  double amount = 0.37;
  size_t bytes = 0;
  for (auto _ : state) {
    std::string words = pel::AmountToWordsEs("Euros", amount);
    bytes += words.size();
    benchmark::DoNotOptimize(words);
    // The amount grows on each call, 0.37, then 11.5169, then 26.79, and so on. It covers cents up
    // to billions in roughly seventy calls, then wraps back to 0.37 once it passes 1.5e9.
    amount = amount > 1.5e9 ? 0.37 : amount * 1.37 + 11.01;
  }
  // The average length in bytes of one amount in words; the fixed iteration count keeps the
  // divisor nonzero.
  state.counters["bytes/call"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EurosALetras)->Iterations(1000000)->Unit(benchmark::kMicrosecond);

// Builds a zip archive in a memory buffer and returns the archive's bytes.
std::string ZipOf(const std::vector<std::pair<std::string, std::string>>& parts) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &error);
  // Kept, the buffer source outlives zip_close, which writes the finished archive into it.
  zip_source_keep(src);
  zip_t* z = zip_open_from_source(src, ZIP_TRUNCATE, &error);
  for (const auto& [name, bytes] : parts)
    zip_file_add(z, name.c_str(), zip_source_buffer(z, bytes.data(), bytes.size(), 0), ZIP_FL_OVERWRITE);
  zip_close(z);
  // Reopens the source, measures it by seeking to its end, and reads the whole archive back.
  zip_source_open(src);
  zip_source_seek(src, 0, SEEK_END);
  const zip_int64_t size = zip_source_tell(src);
  zip_source_seek(src, 0, SEEK_SET);
  std::string out(static_cast<size_t>(size), '\0');
  zip_source_read(src, out.data(), static_cast<zip_uint64_t>(size));
  zip_source_close(src);
  zip_source_free(src);
  return out;
}

// Column letters in bijective base 26: 1 gives A, 26 gives Z, 27 gives AA, and 28 gives AB. A
// value of 0 or less gives an empty string.
std::string ColumnName(int c) {
  std::string s;
  for (; c > 0; c = (c - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (c - 1) % 26));
  return s;
}

// A workbook of `rows` rows of 20 columns: measurements with two decimals, percentages,
// dates and shared sample names, as a lab's export would have.
std::string MakeWorkbook(int rows) {
  // A fixed seed, so every run builds the same workbook.
  std::mt19937 rng(42);
  std::uniform_real_distribution<double> value(0, 100000);
  std::string shared = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
  for (int i = 0; i < 500; ++i) shared += "<si><t>Muestra " + std::to_string(i) + "</t></si>";
  shared += "</sst>";
  std::string sheet = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
  char buf[64];
  for (int r = 1; r <= rows; ++r) {
    sheet += "<row r=\"" + std::to_string(r) + "\">";
    for (int c = 1; c <= 20; ++c) {
      const std::string ref = ColumnName(c) + std::to_string(r);
      if (c == 1) {
        // Under t="s", the value is an index into the 500 shared strings.
        sheet += "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(rng() % 500) + "</v></c>";
      } else {
        // Column 2 gets whole numbers from 40000 to 43999. Columns whose number divides by 3 get
        // fractions between 0 and 1. The other columns get values below 100000. "%.10g" keeps up
        // to ten significant digits.
        std::snprintf(buf, sizeof buf, "%.10g", c == 2 ? 40000 + rng() % 4000 : value(rng) / (c % 3 == 0 ? 100000 : 1));
        // The style index c % 4 selects one of the four cellXfs entries, in order: general,
        // built-in format 4, the dd/mm/yyyy format 164, and the built-in percentage format 10.
        sheet += "<c r=\"" + ref + "\" s=\"" + std::to_string(c % 4) + "\"><v>" + buf + "</v></c>";
      }
    }
    sheet += "</row>";
  }
  sheet += "</sheetData></worksheet>";
  const std::string styles =
      "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><numFmts>"
      "<numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/></numFmts><cellXfs>"
      "<xf numFmtId=\"0\"/><xf numFmtId=\"4\"/><xf numFmtId=\"164\"/><xf numFmtId=\"10\"/></cellXfs></styleSheet>";
  return ZipOf({{"xl/workbook.xml",
                 "<workbook xmlns:r=\"r\"><sheets><sheet name=\"Datos\" r:id=\"rId1\"/></sheets></workbook>"},
                {"xl/_rels/workbook.xml.rels",
                 "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
                {"xl/worksheets/sheet1.xml", sheet},
                {"xl/sharedStrings.xml", shared},
                {"xl/styles.xml", styles}});
}

void BM_ReadXlsxCells(benchmark::State& state) {
  pel::SetCurrentLocale(pel::UserLocale{});
  // The argument is the row count; at 10000 rows by 20 columns, that is 200,000 cells.
  const std::string bytes = MakeWorkbook(static_cast<int>(state.range(0)));
  size_t chars = 0;
  for (auto _ : state) {
    // The workbook is reopened on every iteration, so opening is included in the time.
    std::unique_ptr<pel::Workbook> book = pel::OpenWorkbookBytes(bytes);
    book->ActivateSheetByName("DATOS");
    // 7919 shares no factor with 5000, so the first 5000 reads visit each of rows 1 to 5000 once,
    // in scattered order. Columns cycle from 1 to 20.
    for (int i = 0; i < 10000; ++i) chars += book->CellText(1 + (i * 7919) % 5000, 1 + i % 20).size();
  }
  benchmark::DoNotOptimize(chars);
  // The size of the zip package in millions of bytes.
  state.counters["file MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_ReadXlsxCells)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
