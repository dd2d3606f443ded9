// Barcodes: UPC-A digits and module widths, QR matrices, the barcode keyword of memos, the
// drawn symbols and, read back by a barcode reader, their data.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <functional>
#include <filesystem>
#include <unistd.h>

#include "common/TestSupport.h"
#include "drawing/QtTargets.h"
#include "objects/ObjectTestSupport.h"
#include "objects/Barcodes.h"
#include "objects/DrawTestSupport.h"
#include "objects/GMemo.h"
#include "objects/TextTestSupport.h"
#include "support/Encoding.h"
#include "support/Errors.h"

namespace pel::test {
namespace {

using Strings = std::vector<std::string>;

// Runs the callable and returns the message of the EVXException it throws, or the marker "(no
// error)" when it returns normally; exceptions of any other type pass through to the test.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EVXException& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(UpcDigits, PadsAndAppendsTheCheckDigit) {
  struct Case {
    const char* text;
    const char* digits;
  } cases[] = {
      {"12345", "000000123457"},
      {"03600029145", "036000291452"},
      {"036000291452", "036000291452"},  // twelve digits are taken as they are
      {"036000291459", "036000291459"},  // even with a wrong check digit
      {"Lote 7-A/2", "000000000727"},
      {"sin cifras", "000000000000"},
      {"", "000000000000"},
  };
  // The text's digits are kept in order, padded in front with zeros to eleven and given the UPC
  // check digit; for "12345" the odd positions of "00000012345" sum to 9 (times 3 is 27), the even
  // ones to 6, total 33, so the check digit is 7. "Lote 7-A/2" keeps only 7 and 2, and no digits
  // gives all zeros.
  for (const Case& c : cases) EXPECT_EQ(UpcDigits(c.text), c.digits) << c.text;
}

TEST(UpcDigits, MoreThanTwelveDigitsIsAnError) {
  // Thirteen digits are rejected even though twelve are accepted; the test pins the exact Spanish
  // message, including the "11" it names.
  EXPECT_EQ(ErrorOf([] { UpcDigits("1234567890123"); }),
            "Intenta generar un codigo de barras de mas de 11 digitos (1234567890123), pero solo se admiten 11.");
}

TEST(UpcPattern, GuardsAndDigitWidths) {
  const std::string pattern = UpcPattern("036000291452");
  // Three guard modules, six left digits of four widths each, five middle modules, six right
  // digits and three closing modules.
  EXPECT_EQ(pattern,
            "111"
            "321114111114321132113211"
            "11111"
            "212231122221113212312122"
            "111");
  // Summing every width checks the UPC-A total: 3 + 6 × 7 + 5 + 6 × 7 + 3 = 95 modules.
  int modules = 0;
  for (char c : pattern) modules += c - '0';
  EXPECT_EQ(modules, 95);
  // Letters are rejected here, while UpcDigits simply drops them.
  EXPECT_EQ(ErrorOf([] { UpcPattern("12A"); }),
            "Intenta generar un código de barras con letras (12A), pero solo se admiten números.");
}

TEST(QrMatrix, SymbolWithQuietZone) {
  const TQrMatrix m = QrMatrix("Hola");
  // A version 1 symbol is 21 modules across, and the quiet zone is added on both sides, so the
  // matrix stays square.
  ASSERT_EQ(m.Rows, 21 + 2 * kQrQuietZone);  // version 1
  ASSERT_EQ(m.Columns, m.Rows);
  // Every module within kQrQuietZone of any edge must be light.
  for (int i = 0; i < m.Rows; ++i) {
    for (int q = 0; q < kQrQuietZone; ++q) {
      EXPECT_FALSE(m.IsDark(q, i));
      EXPECT_FALSE(m.IsDark(i, q));
      EXPECT_FALSE(m.IsDark(m.Rows - 1 - q, i));
      EXPECT_FALSE(m.IsDark(i, m.Columns - 1 - q));
    }
  }
  // The top-left finder pattern: a dark ring, a light ring, a dark centre.
  EXPECT_TRUE(m.IsDark(4, 4));
  // With the finder's outer corner at (4, 4), offset 6 is still its dark ring, offset 1 falls on
  // the light ring and offset 3 on the dark centre.
  EXPECT_TRUE(m.IsDark(4, 10));
  EXPECT_FALSE(m.IsDark(5, 5));
  EXPECT_TRUE(m.IsDark(7, 7));
  // Longer data takes a larger version.
  EXPECT_GT(QrMatrix(std::string(200, 'x')).Rows, m.Rows);
  // 5000 non-ASCII bytes fit no version, so building the matrix must throw rather than return a
  // symbol.
  EXPECT_NE(ErrorOf([] { QrMatrix(std::string(5000, '\xE9')); }), "(no error)");
}

// ---------------------------------------------------------------------------------------
// The keyword and the drawn symbols (recorded calls)

TEST(MemoBarcode, KeywordTurnsTheMemoIntoAUpcBarcode) {
  FixedPrinterSurface p;
  // A 9.5 cm wide, 2 cm high memo placed at (1, 1), so each of the 95 modules is 0.1 cm wide.
  TGMemo m(0, 1, 1, 9.5, 2);
  m.SetText("CODIGOBARRAS 12345");
  m.Draw(p.surface);
  EXPECT_TRUE(m.Barcode);
  EXPECT_EQ(m.GetText(), "12345");
  EXPECT_TRUE(m.IsFilled());
  // The memo is filled white, so the symbol sits on a white box.
  EXPECT_EQ(m.GetFillColor(), 16777215);
  const auto polygons = p.canvas.Lines("Polygon");
  // The white box, 30 bars and the white band under the label.
  ASSERT_EQ(polygons.size(), 32u);
  // 9.5 cm over 95 modules: a module is 10 dots; the first bar is one module wide.
  EXPECT_EQ(polygons[1].substr(0, polygons[1].find(" pen")), "Polygon 100 100 110 100 110 300 100 300");
  // Bars are filled black; the last polygon, the band under the label, is white.
  EXPECT_NE(polygons[1].find("brush=0/0"), std::string::npos);
  EXPECT_NE(polygons[31].find("brush=16777215/0"), std::string::npos);
  const auto texts = p.canvas.Lines("TextOut");
  ASSERT_EQ(texts.size(), 1u);
  // The label shows the eleven padded digits without the check digit.
  EXPECT_NE(texts[0].find("\"00000012345\""), std::string::npos);
}

TEST(MemoBarcode, KeywordVariants) {
  struct Case {
    const char* text;
    const char* after;
  } cases[] = {
      {"codigodebarras \"Hola mundo\"", "\"Hola mundo\""},
      {"CodigoBarras 12 34\r\nresto", "12 34\r\nresto"},
      {"CODIGOBARRAS\r\n12345", "12345"},
      {"CODIGOBARRAS", "0"},
  };
  // The keyword is matched in any letter case and in both spellings, and one space or line break
  // after it is dropped; the memo keeps everything that follows, quotes and later lines included,
  // and a bare keyword leaves "0".
  for (const Case& c : cases) {
    FixedPrinterSurface p;
    TGMemo m(0, 1, 1, 9.5, 2);
    m.SetText(c.text);
    m.Draw(p.surface);
    EXPECT_TRUE(m.Barcode) << c.text;
    EXPECT_EQ(m.GetText(), c.after) << c.text;
  }
}

TEST(MemoBarcode, QuotedTextDrawsAQrCode) {
  FixedPrinterSurface p;
  // 2.9 cm across fits a version 1 symbol with its quiet zone, 21 + 2 × 4 = 29 modules, so each
  // module is 0.1 cm.
  TGMemo m(0, 1, 1, 2.9, 2.9);
  m.SetText("codigodebarras \"Hola mundo\"\r\n");
  m.Draw(p.surface);
  const TQrMatrix qr = QrMatrix("Hola mundo");
  size_t dark = 0;
  for (uint8_t d : qr.Dark) dark += d;
  const auto polygons = p.canvas.Lines("Polygon");
  // One polygon for the white box plus one per dark module of the matrix built from the same text;
  // light modules are not drawn.
  ASSERT_EQ(polygons.size(), 1 + dark);
  // Modules of 0.1 cm = 10 dots; the first dark module is the finder's corner.
  EXPECT_EQ(polygons[1].substr(0, polygons[1].find(" pen")), "Polygon 140 140 150 140 150 150 140 150");
  // A QR symbol gets no text label, unlike the UPC symbol.
  EXPECT_TRUE(p.canvas.Lines("TextOut").empty());
}

TEST(MemoBarcode, TooManyDigitsEndsTheDrawing) {
  FixedPrinterSurface p;
  TGMemo m(0, 1, 1, 9.5, 2);
  m.SetText("CODIGOBARRAS 1234567890123");
  // The digit check throws during Draw, after the white box has already gone out.
  EXPECT_EQ(ErrorOf([&] { m.Draw(p.surface); }),
            "Intenta generar un codigo de barras de mas de 11 digitos (1234567890123), pero solo se admiten 11.");
  EXPECT_EQ(p.canvas.Lines("Polygon").size(), 1u);  // the white box only
  EXPECT_TRUE(p.canvas.Lines("TextOut").empty());
}

TEST(MemoBarcode, EmptyBarcodeShowsZero) {
  FixedPrinterSurface p;
  TGMemo m(0, 1, 1, 9.5, 2);
  // Setting the flag directly, with no text, still draws a symbol and turns the text into "0".
  m.Barcode = true;
  m.Draw(p.surface);
  EXPECT_EQ(m.GetText(), "0");
  const auto texts = p.canvas.Lines("TextOut");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("\"00000000000\""), std::string::npos);
}

// ---------------------------------------------------------------------------------------
// Scanning: the drawn symbol read back by zbarimg

bool HaveZbar() { return std::system("command -v zbarimg >/dev/null 2>&1") == 0; }

// The data zbarimg reads from the page image, one symbol per line, without the type.
std::string Scan(PageImage& page, const std::string& name) {
  // Pending drawing is flushed into the image first, otherwise the saved PNG could miss the
  // symbol.
  page.target.Flush();
  // The process id in the name keeps test runs started in parallel from sharing a file.
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("pelmora_" + name + "_" + std::to_string(getpid()) + ".png");
  EXPECT_TRUE(page.image.save(QString::fromStdString(file.string()), "PNG"));
  // Stderr is discarded and --raw leaves only the data; -Supca.enable asks for UPC-A results, so
  // the expected strings are the twelve UPC digits.
  const std::string command = "zbarimg --quiet --raw -Supca.enable '" + file.string() + "' 2>/dev/null";
  std::string out;
  // When popen fails the result stays empty and the comparison in the test fails.
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  // Trailing line breaks are removed so a single symbol compares equal to its data.
  std::filesystem::remove(file);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

TEST(BarcodeScan, UpcBarcodeReadsBack) {
  // Scanning tests need the external zbarimg program and are skipped without it.
  if (!HaveZbar()) GTEST_SKIP() << "zbarimg is not installed";
  ServedObjects desktop(DesktopContext());
  PageImage page;
  TGMemo m(0, 3, 3, 7, 2.5);
  m.SetOwner(&desktop.owner);
  m.SetText("CODIGOBARRAS 12345");
  m.Draw(page.surface);
  // The reader reports the check digit the memo computed (7) along with the padded digits.
  EXPECT_EQ(Scan(page, "upc"), "000000123457");
}

TEST(BarcodeScan, RotatedUpcBarcodeReadsBack) {
  if (!HaveZbar()) GTEST_SKIP() << "zbarimg is not installed";
  ServedObjects desktop(DesktopContext());
  PageImage page;
  // Scanners read 1D symbols along straight lines: a line must cross every bar above the
  // label band.
  TGMemo m(0, 4, 3, 7, 3);
  m.SetOwner(&desktop.owner);
  // A small tilt; the memo is 3 cm high so that a straight scan line can still cross all the bars.
  m.Angle = 0.2;
  m.Barcode = true;
  m.SetText("03600029145");
  m.Draw(page.surface);
  // The eleven digits given gain the check digit 2.
  EXPECT_EQ(Scan(page, "upc_rot"), "036000291452");
}

TEST(BarcodeScan, QrCodeReadsBack) {
  if (!HaveZbar()) GTEST_SKIP() << "zbarimg is not installed";
  ServedObjects desktop(DesktopContext());
  PageImage page;
  TGMemo m(0, 3, 3, 5, 5);
  m.SetOwner(&desktop.owner);
  m.SetText(Doc("codigodebarras \"Informe 2026/117: Hormigón HA-25, conforme\""));
  m.Draw(page.surface);
  EXPECT_EQ(Scan(page, "qr"), "Informe 2026/117: Hormigón HA-25, conforme");
}

TEST(BarcodeScan, QrCodeWithTheEuroSignReadsBack) {
  if (!HaveZbar()) GTEST_SKIP() << "zbarimg is not installed";
  ServedObjects desktop(DesktopContext());
  PageImage page;
  TGMemo m(0, 3, 3, 5, 5);
  m.SetOwner(&desktop.owner);
  // With the flag set, a quoted text is drawn as a QR symbol without any keyword.
  m.Barcode = true;
  m.SetText(Doc("\"Tasa: 12,50 € «urgente»\""));
  m.Draw(page.surface);
  EXPECT_EQ(Scan(page, "qr_euro"), "Tasa: 12,50 € «urgente»");
}

TEST(BarcodeScan, RotatedQrCodeReadsBack) {
  if (!HaveZbar()) GTEST_SKIP() << "zbarimg is not installed";
  ServedObjects desktop(DesktopContext());
  PageImage page;
  TGMemo m(0, 6, 3, 5, 5);
  m.SetOwner(&desktop.owner);
  // A larger turn than the UPC case, which the QR reader must still read.
  m.Angle = 0.7;
  m.Barcode = true;
  m.SetText("\"https://example.org/informe?id=117\"");
  m.Draw(page.surface);
  EXPECT_EQ(Scan(page, "qr_rot"), "https://example.org/informe?id=117");
}

}  // namespace
}  // namespace pel::test
