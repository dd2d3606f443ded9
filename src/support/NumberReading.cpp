#include "support/NumberReading.h"

#include <cmath>
#include <string>

#include "support/Numbers.h"
#include "support/UserLocale.h"

namespace pel {

namespace {

size_t Count(const std::string& s, char c) {
  size_t n = 0;
  for (char ch : s)
    if (ch == c) ++n;
  return n;
}

void RemoveAll(std::string& s, char c) { std::erase(s, c); }

// The exponent after an "E": up to nine characters, read as a real in the user's format
// and rounded, the way people type "E-3" or "E 2". Nothing when they are no number.
std::optional<long long> ReadExponent(std::string_view rest) {
  const std::string_view digits = TrimBlanks(rest.substr(1, 9));
  double v = 0;
  if (!ParseDecimal(digits, CurrentLocale().decimalSeparator, v)) return std::nullopt;
  return RoundHalfEven(v);
}

}  // namespace

std::optional<double> ReadNumber(std::string_view text, bool strict) {
  std::string t(TrimBlanks(text));
  if (t.empty()) return 0.0;

  // A space separates the number from a unit or comment; that part only matters when it
  // carries the exponent ("1,5 E3") or in strict mode.
  std::string suffix;
  if (const size_t space = t.find(' '); space != std::string::npos) {
    suffix = std::string(TrimBlanks(std::string_view(t).substr(space + 1)));
    t.erase(space);
  }

  const bool hadComma = t.find(',') != std::string::npos;
  bool settled = false;
  const size_t dot = t.find('.');
  const size_t comma = t.find(',');
  if (dot != std::string::npos && comma != std::string::npos) {
    // Both separators: the first one groups thousands.
    if (dot < comma) {
      RemoveAll(t, '.');
      t[t.find(',')] = '.';
    } else {
      RemoveAll(t, ',');
    }
    settled = true;
  }
  for (char& c : t)
    if (c == ',') c = '.';
  if (!settled) {
    const size_t dots = Count(t, '.');
    if (dots >= 2) {
      RemoveAll(t, '.');
    } else if (dots == 1 && hadComma) {
      // "1,234": a comma with exactly three digits after it groups thousands. Digits,
      // not any characters: "1,50%" and "2,5E3" are decimals.
      const size_t p = t.find('.');
      const bool threeDigits = t.size() - p - 1 == 3 &&
                               t.find_first_not_of("0123456789", p + 1) == std::string::npos;
      if (threeDigits) t.erase(p, 1);
    }
  }

  size_t n = 0;
  bool minusSeen = false;
  for (; n < t.size(); ++n) {
    const char c = t[n];
    if ((c >= '0' && c <= '9') || c == '.') continue;
    if (c == '-' && !minusSeen) {
      minusSeen = true;
      continue;
    }
    break;
  }
  std::string number = t.substr(0, n);
  if (number == "-") number = "0";

  std::string rest(TrimBlanks(std::string_view(t).substr(n)));
  if (!suffix.empty()) rest = std::string(TrimBlanks(rest + " " + suffix));

  long long exponent = 0;
  if (!rest.empty() && (rest[0] == 'E' || rest[0] == 'e')) {
    // "3E0" is a number too, so a readable exponent is consumed even when it is 0;
    // "12 Eur" keeps its unit.
    if (const auto e = ReadExponent(rest)) {
      exponent = *e;
      rest.clear();
    }
  }
  if (strict && !rest.empty()) return std::nullopt;

  // The exponent goes through the decimal reader so the result is correctly rounded
  // ("1.5E-7" reads exactly as the literal would).
  if (exponent != 0) number += "e" + std::to_string(exponent);
  double value = 0;
  if (number.empty() || !ParseDecimal(number, '.', value)) return std::nullopt;
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

bool IsNumber(std::string_view text) { return ReadNumber(TrimBlanks(text), true).has_value(); }

}  // namespace pel
