/*
 * Provides locale-free numeric conversions: half-to-even rounding with saturation, the file
 * format's real-number text, strict decimal and integer parsing, blank trimming and exchange of
 * decimal marks. ParseDecimal normalizes its input to the '.' form that std::from_chars reads.
 * FloatToText rebuilds its text from the digits and exponent of a %e rendering.
 */
#include "support/Numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "support/Encoding.h"

namespace pel {

int64_t RoundHalfEven(double value) {
  if (std::isnan(value)) return 0;
  // 9.2233720368547758e18 is 2^63. Converting a double at or beyond it to int64_t is undefined, so
  // both ends saturate first.
  if (value >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
  if (value <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
  // Computed explicitly rather than with nearbyint so that no floating-point mode can change it.
  const double fl = std::floor(value);
  const double diff = value - fl;
  double result;
  if (diff > 0.5) result = fl + 1;
  else if (diff < 0.5) result = fl;
  else result = std::fmod(fl, 2.0) == 0 ? fl : fl + 1;
  return static_cast<int64_t>(result);
}

int32_t RoundHalfEven32(double value) {
  const int64_t v = RoundHalfEven(value);
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

std::string FloatToText(double value) {
  if (value == 0 || !std::isfinite(value)) return "0";
  // 15 significant digits: one before the point and fourteen after in %e form.
  char buf[64];
  // Rounding to 15 digits can raise the exponent (9.999999999999999e14 prints as
  // 1.00000000000000e+15), so the exponent is read from the printed text, not from the value.
  std::snprintf(buf, sizeof buf, "%.14e", value);
  std::string s(buf);
  const bool negative = s[0] == '-';
  if (negative) s.erase(0, 1);
  const size_t ePos = s.find('e');
  int exponent = std::atoi(s.c_str() + ePos + 1);
  std::string digits;
  for (size_t i = 0; i < ePos; ++i)
    if (s[i] != '.') digits += s[i];
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out = negative ? "-" : "";
  // Magnitude >= 0.00001 means exponent >= -5; at most 15 integer digits means exponent <= 14.
  if (exponent >= -5 && exponent <= 14) {
    if (exponent < 0) {
      out += "0.";
      out.append(static_cast<size_t>(-exponent - 1), '0');
      out += digits;
    } else {
      const size_t intDigits = static_cast<size_t>(exponent) + 1;
      if (digits.size() <= intDigits) {
        out += digits;
        out.append(intDigits - digits.size(), '0');
      } else {
        out += digits.substr(0, intDigits);
        out += '.';
        out += digits.substr(intDigits);
      }
    }
  } else {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'E';
    out += std::to_string(exponent);
  }
  return out;
}

std::string_view TrimBlanks(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

bool ParseDecimal(std::string_view text, char decimalSeparator, double& out) {
  const std::string_view t = TrimBlanks(text);
  if (t.empty()) return false;
  std::string norm;
  norm.reserve(t.size());
  size_t i = 0;
  // A '+' is dropped because std::from_chars rejects it; the separator is rewritten as '.' for the
  // same reader.
  if (t[i] == '+' || t[i] == '-') {
    if (t[i] == '-') norm += '-';
    ++i;
  }
  size_t mantissaDigits = 0;
  bool seenSeparator = false;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c >= '0' && c <= '9') {
      norm += c;
      ++mantissaDigits;
    } else if (c == decimalSeparator && !seenSeparator) {
      norm += '.';
      seenSeparator = true;
    } else {
      break;
    }
  }
  // At least one mantissa digit is required, so ".5" reads but "." and "-" do not. An exponent
  // marker needs digits too.
  if (mantissaDigits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    norm += 'e';
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) norm += t[i++];
    size_t expDigits = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++expDigits) norm += t[i];
    if (expDigits == 0) return false;
  }
  // The text was trimmed, so any blank or other character left here, including an inner space,
  // rejects the whole text.
  if (i != t.size()) return false;
  double v = 0;
  const char* first = norm.data();
  const char* last = norm.data() + norm.size();
  auto res = std::from_chars(first, last, v);
  if (res.ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: follow the sign to infinity or zero.
    v = std::strtod(norm.c_str(), nullptr);
  } else if (res.ec != std::errc() || res.ptr != last) {
    return false;
  }
  out = v;
  return true;
}

std::string SwapDecimalMarks(std::string_view text) {
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  // Every separator is judged on the original text, so that a digit shared by two
  // separators ("1.1.1") does not hide the second one.
  std::string out(text);
  for (size_t i = 1; i + 1 < text.size(); ++i) {
    if ((text[i] == '.' || text[i] == ',') && isDigit(text[i - 1]) && isDigit(text[i + 1]))
      out[i] = text[i] == '.' ? ',' : '.';
  }
  return out;
}

std::optional<int64_t> ParseStrictInteger(std::string_view text) {
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) i = 1;
  if (i == text.size()) return std::nullopt;
  uint64_t v = 0;
  constexpr uint64_t kLimit = uint64_t{1} << 63;  // |INT64_MIN|
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    const auto digit = static_cast<uint64_t>(text[i] - '0');
    // This keeps v*10 + digit within 2^63, the magnitude of INT64_MIN, so the unsigned accumulator
    // cannot overflow.
    if (v > (kLimit - digit) / 10) return std::nullopt;
    v = v * 10 + digit;
  }
  // 2^63 is only valid negated; 0 - v then wraps to 2^63, which converts to INT64_MIN.
  if (!negative && v == kLimit) return std::nullopt;
  return negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
}

std::string NotAnIntegerMessage(std::string_view cp1252Text) {
  return "'" + Cp1252ToUtf8(std::string(cp1252Text)) + "' no es un valor entero válido";
}

}  // namespace pel
