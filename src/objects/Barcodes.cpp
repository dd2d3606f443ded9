#include "objects/Barcodes.h"

#include <qrencode.h>

#include <algorithm>
#include <memory>

#include "support/Encoding.h"
#include "support/Errors.h"
#include "support/Messages.h"

namespace pel {

namespace {

// Space, bar, space, bar widths of each digit's left-hand code; the right-hand code is
// the same widths starting with a bar.
constexpr const char* kUpcWidths[10] = {"3211", "2221", "2122", "1411", "1132",
                                        "1231", "1114", "1312", "1213", "3112"};
constexpr const char* kUpcSideGuard = "111";
constexpr const char* kUpcCentreGuard = "11111";
constexpr size_t kUpcDigits = 12;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string UpcDigits(const std::string& text) {
  std::string digits;
  for (char c : text)
    if (IsDigit(c)) digits += c;
  if (digits.empty()) digits.push_back('0');
  if (digits.size() > kUpcDigits) {
    throw EVXException("Intenta generar un codigo de barras de mas de 11 digitos (" +
                       NoTr(Cp1252ToUtf8(text)) + "), pero solo se admiten 11.");
  }
  if (digits.size() == kUpcDigits) return digits;
  digits.insert(0, kUpcDigits - 1 - digits.size(), '0');
  int sum = 0;
  for (size_t i = 0; i < digits.size(); ++i) sum += (digits[i] - '0') * (i % 2 == 0 ? 3 : 1);
  digits += static_cast<char>('0' + (10 - sum % 10) % 10);
  return digits;
}

std::string UpcPattern(const std::string& digits) {
  for (char c : digits) {
    if (!IsDigit(c)) {
      throw EVXException("Intenta generar un código de barras con letras (" +
                         NoTr(Cp1252ToUtf8(digits)) + "), pero solo se admiten números.");
    }
  }
  std::string pattern = kUpcSideGuard;
  const size_t half = std::min<size_t>(digits.size(), kUpcDigits / 2);
  for (size_t i = 0; i < half; ++i) pattern += kUpcWidths[digits[i] - '0'];
  pattern += kUpcCentreGuard;
  for (size_t i = half; i < digits.size(); ++i) pattern += kUpcWidths[digits[i] - '0'];
  pattern += kUpcSideGuard;
  return pattern;
}

TQrMatrix QrMatrix(const std::string& data) {
  struct Free {
    void operator()(QRcode* code) const { QRcode_free(code); }
  };
  struct FreeInput {
    void operator()(QRinput* input) const { QRinput_free(input); }
  };
  // Readers disagree on how to read bytes above 0x7F in a symbol that does not say (the
  // standard says ISO-8859-1, many guess Shift JIS), so such texts go as UTF-8 behind the
  // ECI designator that announces it. Plain ASCII texts keep the automatic choice of
  // numeric, alphanumeric and byte segments.
  const bool ascii = std::none_of(data.begin(), data.end(), [](char c) {
    return static_cast<unsigned char>(c) >= 0x80 || c == '\0';
  });
  std::unique_ptr<QRcode, Free> code;
  size_t bytes = data.size();
  if (ascii) {
    code.reset(QRcode_encodeString(data.c_str(), 0, QR_ECLEVEL_L, QR_MODE_8, 1));
  } else {
    constexpr unsigned kEciUtf8 = 26;
    const std::string utf8 = Cp1252ToUtf8(data);
    bytes = utf8.size();
    std::unique_ptr<QRinput, FreeInput> input(QRinput_new2(0, QR_ECLEVEL_L));
    if (input && QRinput_appendECIheader(input.get(), kEciUtf8) == 0 &&
        QRinput_append(input.get(), QR_MODE_8, static_cast<int>(utf8.size()),
                       reinterpret_cast<const unsigned char*>(utf8.data())) == 0)
      code.reset(QRcode_encodeInput(input.get()));
  }
  if (!code || code->width <= 0) {
    throw EVXException("No se puede generar el código QR: el texto (" + NoTr(std::to_string(bytes)) +
                       " bytes) es demasiado largo.");
  }
  TQrMatrix m;
  const int w = code->width;
  m.Rows = m.Columns = w + 2 * kQrQuietZone;
  m.Dark.assign(static_cast<size_t>(m.Rows) * static_cast<size_t>(m.Columns), 0);
  for (int r = 0; r < w; ++r)
    for (int c = 0; c < w; ++c)
      if (code->data[static_cast<size_t>(r) * static_cast<size_t>(w) + static_cast<size_t>(c)] & 1)
        m.Dark[static_cast<size_t>(r + kQrQuietZone) * static_cast<size_t>(m.Columns) +
               static_cast<size_t>(c + kQrQuietZone)] = 1;
  return m;
}

}  // namespace pel
