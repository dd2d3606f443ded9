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
  const std::string utf8 = Cp1252ToUtf8(data);
  struct Free {
    void operator()(QRcode* code) const { QRcode_free(code); }
  };
  std::unique_ptr<QRcode, Free> code;
  if (utf8.find('\0') == std::string::npos) {
    code.reset(QRcode_encodeString(utf8.c_str(), 0, QR_ECLEVEL_L, QR_MODE_8, 1));
  } else {
    // Text with NUL bytes cannot go through the string encoder; it is all bytes anyway.
    code.reset(QRcode_encodeData(static_cast<int>(utf8.size()),
                                 reinterpret_cast<const unsigned char*>(utf8.data()), 0, QR_ECLEVEL_L));
  }
  if (!code || code->width <= 0) {
    throw EVXException("No se puede generar el código QR: el texto (" + NoTr(std::to_string(utf8.size())) +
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
