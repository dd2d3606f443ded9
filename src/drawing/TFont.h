#pragma once
// The document font: what a text object stores and hands to the drawing surface. Plain
// value type, no Qt; the surface maps it to the device font.
#include <cstdint>
#include <string>

namespace pel {

// Font style flags; combine them in a TFontStyles set.
enum class TFontStyle : uint8_t { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };

class TFontStyles {
 public:
  constexpr TFontStyles() = default;
  constexpr TFontStyles(TFontStyle s) : bits_(static_cast<uint8_t>(s)) {}  // NOLINT: a set of one
  static constexpr TFontStyles FromBits(uint8_t bits) {
    TFontStyles r;
    r.bits_ = bits & 0x0F;
    return r;
  }

  constexpr bool Has(TFontStyle s) const { return (bits_ & static_cast<uint8_t>(s)) != 0; }
  constexpr void Include(TFontStyle s) { bits_ |= static_cast<uint8_t>(s); }
  constexpr void Exclude(TFontStyle s) { bits_ &= static_cast<uint8_t>(~static_cast<uint8_t>(s)); }
  constexpr bool Empty() const { return bits_ == 0; }
  // Bold 1, italic 2, underline 4, strike-out 8.
  constexpr uint8_t Bits() const { return bits_; }

  constexpr TFontStyles operator|(TFontStyles o) const { return FromBits(bits_ | o.bits_); }
  constexpr bool operator==(const TFontStyles&) const = default;

 private:
  uint8_t bits_ = 0;
};

constexpr TFontStyles operator|(TFontStyle a, TFontStyle b) { return TFontStyles(a) | TFontStyles(b); }

// Size is a document size, not points: its em height on paper is Size / 150 cm.
// Name is Windows-1252; Color is 0x00BBGGRR.
struct TFont {
  std::string Name = "Arial";
  int Size = 50;
  int Color = 0;
  TFontStyles Style;

  bool operator==(const TFont&) const = default;
};

}  // namespace pel
