#pragma once
// Documents draw Greek letters and mathematical signs by switching to the Windows
// "Symbol" font, whose byte codes are the Adobe Symbol encoding, not Windows-1252. Linux
// faces are Unicode-mapped, so the byte is mapped to the character it stands for.

namespace pel {

// The Unicode character of a byte drawn in the Symbol font ("m" gives the micro sign,
// "p" pi, 0xB1 plus-minus). Bytes the encoding leaves empty keep their Windows-1252 meaning.
char32_t SymbolToUnicode(unsigned char byte);

}  // namespace pel
