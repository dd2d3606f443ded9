#pragma once
// The symbols a memo can show instead of its text: UPC-A barcodes of numeric data and QR
// codes of any text. Pure computation: the memo draws what these return.
#include <cstdint>
#include <string>
#include <vector>

namespace pel {

// The twelve UPC-A digits for a text: its decimal digits ("0" when it has none), used as
// they are when there are exactly twelve, otherwise left-padded with "0" to eleven and
// completed with the UPC-A check digit. Throws EVXException ("Intenta generar un codigo
// de barras de mas de 11 digitos (...)") when the text holds more than twelve digits.
std::string UpcDigits(const std::string& text);

// The module widths of the UPC-A symbol of `digits`, as a string of digits 1 to 4: start
// guard, the first six digits, centre guard, the remaining digits, end guard. Elements
// alternate bar, space, bar... from the first one. For twelve digits the widths add up to
// 95 modules. Throws EVXException ("Intenta generar un código de barras con letras (...)")
// when `digits` holds anything but decimal digits.
std::string UpcPattern(const std::string& digits);

// A QR symbol with its quiet zone: Rows x Columns modules, row-major, true for dark.
struct TQrMatrix {
  int Rows = 0;
  int Columns = 0;
  std::vector<uint8_t> Dark;
  bool IsDark(int row, int column) const {
    return Dark[static_cast<size_t>(row) * static_cast<size_t>(Columns) + static_cast<size_t>(column)] != 0;
  }
};

// Modules of light margin added on each side of a QR symbol.
constexpr int kQrQuietZone = 4;

// Encodes Windows-1252 `data` with error-correction level L and automatic mode selection,
// and adds the quiet zone. Texts beyond ASCII go as UTF-8 in byte mode behind the ECI
// designator that announces UTF-8. Throws EVXException when the text cannot be encoded
// (too long for any QR version).
TQrMatrix QrMatrix(const std::string& data);

}  // namespace pel
