/*
 * Turns a cell's number or text into what a spreadsheet shows under a number-format code.
 * FormatCellNumber splits the code into at most four ";" sections and picks one by its bracketed
 * conditions or by the value's sign. It tokenizes the chosen section and sends it to FormatDate
 * when it has date or time codes, to GeneralNumber for "General", or to FormatNumber, which reads
 * the placeholder layout and fills in digits rounded by Digits. Separators and month and day names
 * are read from CurrentLocale() while formatting. FormatCellText applies a code's text section,
 * and BuiltinNumberFormat gives the code text for built-in format ids.
 */
#include "scripting/SpreadsheetFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/UserLocale.h"

namespace pel {

namespace {

// ---- decimal digits -----------------------------------------------------------------

// |v| as decimal digits with `decimals` digits after the point, rounded half away from
// zero on its 15 significant digits (as spreadsheets round what they show, so 2.5 shows 3
// under "0"). Returns integer digits (at least "0") and fraction digits separately.
// v must be finite: printf spells infinity and NaN without the exponent this reads.
void Digits(double v, int decimals, std::string& intPart, std::string& fracPart) {
  // Example, 2.5 with 0 decimals: printf gives "2.50000000000000e+00", so mant is
  // "250000000000000", exp10 is 0 and pointPos is 1. want is 1 and digits[1] is '5', so the value
  // rounds up to "3".
  v = std::fabs(v);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14e", v);
  // buf: d.dddddddddddddde[+-]xx
  std::string mant;
  mant += buf[0];
  mant.append(buf + 2, 14);
  int exp10 = std::atoi(std::strchr(buf, 'e') + 1);
  // Point after digit index exp10 (0-based): value = 0.mant * 10^(exp10 + 1).
  int pointPos = exp10 + 1;  // digits before the point
  std::string digits = mant;
  // printf writes 0 as "0.00000000000000e+00"; one "0" with the point after it stands in for that.
  if (v == 0) {
    digits = "0";
    pointPos = 1;
  }
  // Pad so that the point and `decimals` fraction digits exist.
  if (pointPos <= 0) {
    digits.insert(0, static_cast<size_t>(1 - pointPos), '0');
    pointPos = 1;
  }
  const size_t want = static_cast<size_t>(pointPos + decimals);
  // Makes sure digits[want], the digit rounded on, exists.
  if (digits.size() < want + 1) digits.append(want + 1 - digits.size(), '0');
  const bool up = digits[want] >= '5';
  digits.resize(want);
  // The carry runs left through nines. Example, 9.96 with 1 decimal: "99" with a '6' next becomes
  // "00", then a '1' is put in front and pointPos becomes 2, giving "10" and "0".
  if (up) {
    int k = static_cast<int>(want) - 1;
    while (k >= 0 && digits[static_cast<size_t>(k)] == '9') digits[static_cast<size_t>(k--)] = '0';
    if (k < 0) {
      digits.insert(digits.begin(), '1');
      ++pointPos;
    } else {
      ++digits[static_cast<size_t>(k)];
    }
  }
  intPart = digits.substr(0, static_cast<size_t>(pointPos));
  fracPart = digits.substr(static_cast<size_t>(pointPos));
  // Removes zeros left by the padding, keeping at least "0".
  const size_t nz = intPart.find_first_not_of('0');
  intPart = nz == std::string::npos ? "0" : intPart.substr(nz);
}

// x / 10^e. Below 1e-300 the power itself would underflow to zero (and the quotient to
// infinity), so the smallest numbers are brought up first.
double DivideByPow10(double x, int e) {
  if (e < -300) return x * 1e300 / std::pow(10.0, e + 300);
  return x / std::pow(10.0, e);
}

// Inserts `sep` before each group of three digits counted from the right: "1234567" with '.' gives
// "1.234.567".
std::string Group(const std::string& digits, char sep) {
  std::string out;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    out += digits[i];
    const size_t left = n - i - 1;
    if (left > 0 && left % 3 == 0) out += sep;
  }
  return out;
}

// ---- format code sections -------------------------------------------------------------

std::vector<std::string> SplitSections(std::string_view code) {
  // Quoted text, backslash escapes and brackets are copied whole, so a ";" inside them does not
  // split: "0;\"a;b\"" is two sections. An unclosed quote or bracket runs to the end. An empty
  // code gives one empty section.
  std::vector<std::string> sections(1);
  for (size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '"') {
      const size_t end = code.find('"', i + 1);
      const size_t stop = end == std::string_view::npos ? code.size() : end + 1;
      sections.back().append(code.substr(i, stop - i));
      i = stop - 1;
    } else if (c == '\\' && i + 1 < code.size()) {
      sections.back().append(code.substr(i, 2));
      ++i;
    } else if (c == '[') {
      const size_t end = code.find(']', i);
      const size_t stop = end == std::string_view::npos ? code.size() : end + 1;
      sections.back().append(code.substr(i, stop - i));
      i = stop - 1;
    } else if (c == ';') {
      sections.emplace_back();
    } else {
      sections.back() += c;
    }
  }
  return sections;
}

// A bracketed condition such as "[<100]" or "[>=0]"; false when the section has none.
bool Condition(const std::string& section, double v, bool& holds) {
  // Brackets that do not start with <, > or = (colours such as "[Red]") are passed over; the first
  // one that does decides.
  for (size_t p = section.find('['); p != std::string::npos; p = section.find('[', p + 1)) {
    const size_t end = section.find(']', p);
    if (end == std::string::npos) break;
    std::string inner = section.substr(p + 1, end - p - 1);
    if (inner.empty() || std::string("<>=").find(inner[0]) == std::string::npos) continue;
    std::string op;
    size_t k = 0;
    while (k < inner.size() && std::string("<>=").find(inner[k]) != std::string::npos) op += inner[k++];
    const double x = std::strtod(inner.c_str() + k, nullptr);
    if (op == "<") holds = v < x;
    else if (op == "<=") holds = v <= x;
    else if (op == ">") holds = v > x;
    else if (op == ">=") holds = v >= x;
    else if (op == "=") holds = v == x;
    else if (op == "<>") holds = v != x;
    else holds = false;
    return true;
  }
  return false;
}

// A token of a section: literal text or a code character (placeholders, date letters).
struct Token {
  // Elapsed is a bracketed "[h]", "[mm]" or "[ss]" run; AmPm keeps its spelling for case.
  enum Type { Literal, Code, Elapsed, AmPm } type;
  std::string text;  // Literal: the text; Code: one run of the same letter ("yyyy", "0")
};

std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::vector<Token> Tokenize(const std::string& s) {
  std::vector<Token> t;
  // Adjacent literal pieces merge into one token, so "\"a\"\\b" is the single literal "ab".
  auto literal = [&t](std::string_view text) {
    if (!t.empty() && t.back().type == Token::Literal) t.back().text += text;
    else t.push_back({Token::Literal, std::string(text)});
  };
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') {
      const size_t end = s.find('"', i + 1);
      const size_t stop = end == std::string::npos ? s.size() : end;
      literal(std::string_view(s).substr(i + 1, stop - i - 1));
      i = stop;
    } else if (c == '\\') {
      if (i + 1 < s.size()) literal(std::string_view(s).substr(++i, 1));
    } else if (c == '_') {
      ++i;
      literal(" ");
    } else if (c == '*') {
      ++i;  // fill to the column width: nothing to fill here
    } else if (c == '[') {
      const size_t end = s.find(']', i);
      const size_t stop = end == std::string::npos ? s.size() : end;
      const std::string inner = s.substr(i + 1, stop - i - 1);
      const std::string low = LowerAscii(inner);
      // A bracket holding only one letter, h, m or s, repeated, is an elapsed time. Anything else,
      // apart from "$" currency, is dropped.
      if (!low.empty() && (low[0] == 'h' || low[0] == 'm' || low[0] == 's') &&
          low.find_first_not_of(low[0]) == std::string::npos) {
        t.push_back({Token::Elapsed, low});
      } else if (!inner.empty() && inner[0] == '$') {
        // Currency with a locale: "[$€-C0A]" shows "€".
        const size_t dash = inner.find('-');
        literal(inner.substr(1, dash == std::string::npos ? std::string::npos : dash - 1));
      }
      // Colours, conditions and locales show nothing.
      i = stop;
    } else if (s.compare(i, 5, "AM/PM") == 0 || s.compare(i, 5, "am/pm") == 0) {
      t.push_back({Token::AmPm, "AM/PM"});
      i += 4;
    } else if (s.compare(i, 3, "A/P") == 0 || s.compare(i, 3, "a/p") == 0) {
      t.push_back({Token::AmPm, s.substr(i, 3)});
      i += 2;
    } else {
      const char low = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      if (std::string("ymdhse").find(low) != std::string::npos) {
        std::string run(1, low);
        while (i + 1 < s.size() && (s[i + 1] | 0x20) == low) run += low, ++i;
        // "0.00E+00" yields the token "E+" and steps past the sign. A lone "e" becomes a
        // four-digit year.
        if (low == 'e') {
          // "E+"/"E-" after a number placeholder is an exponent; elsewhere a year.
          if (i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) {
            t.push_back({Token::Code, std::string("E") + s[i + 1]});
            ++i;
            continue;
          }
          t.push_back({Token::Code, "yyyy"});
          continue;
        }
        t.push_back({Token::Code, run});
      } else if (std::string("0#?.,%/@").find(c) != std::string::npos) {
        t.push_back({Token::Code, std::string(1, c)});
      } else {
        literal(std::string_view(s).substr(i, 1));
      }
    }
  }
  return t;
}

bool IsDateSection(const std::vector<Token>& tokens) {
  for (const Token& t : tokens) {
    if (t.type == Token::Elapsed || t.type == Token::AmPm) return true;
    // Exponent tokens start with 'E', which is not in the set, so scientific sections stay
    // numeric.
    if (t.type == Token::Code && std::string("ymdhs").find(t.text[0]) != std::string::npos) return true;
  }
  return false;
}

// ---- dates ---------------------------------------------------------------------------

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  // Days since 1970-01-01 to the proleptic Gregorian calendar.
  z += 719468;
  // Eras of 400 years hold 146097 days, and negative counts are floored. Years start in March, so
  // the leap day falls at a year's end. Example, z = 0: era 4, doe 135080, yoe 369, doy 306, mp
  // 10, which gives d = 1, m = 1 and y = 1970.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

std::string Pad(int64_t v, size_t width) {
  std::string s = std::to_string(v);
  if (s.size() < width) s.insert(0, width - s.size(), '0');
  return s;
}

std::string FormatDate(double value, const std::vector<Token>& tokens, bool date1904) {
  // Serials outside 0 to 2958466 show "###". The 1904 adjustment moves the value onto the
  // 1900-based count used below.
  if (!std::isfinite(value) || value < 0 || value > 2958466) return "###";
  if (date1904) value += 1462;
  // Fraction digits of seconds shown ("ss.00"), to round to.
  int secDecimals = 0;
  // Counts the "0"s after "s.": "mmss.0" gives 1.
  for (size_t i = 0; i + 1 < tokens.size(); ++i)
    if (tokens[i].type == Token::Code && tokens[i].text[0] == 's' && tokens[i + 1].type == Token::Code &&
        tokens[i + 1].text == ".") {
      for (size_t j = i + 2; j < tokens.size() && tokens[j].type == Token::Code && tokens[j].text == "0"; ++j)
        ++secDecimals;
    }
  const double scale = std::pow(10.0, secDecimals);
  // Rounds to the shown fraction of a second before splitting, so a time a hair under a minute
  // shows the next minute, not 60 seconds. Example, 0.5 is 43200 s, which shows 12:00.
  const double units = std::floor(value * 86400.0 * scale + 0.5);  // in 1/scale seconds
  const int64_t totalSec = static_cast<int64_t>(std::floor(units / scale));
  const int64_t frac = static_cast<int64_t>(units - static_cast<double>(totalSec) * scale);
  const int64_t days = totalSec / 86400;
  const int64_t secOfDay = totalSec % 86400;
  int y = 0, mo = 0, d = 0;
  CivilFromDays(days - 25569, y, mo, d);  // 1899-12-30 is 25569 days before 1970-01-01
  const int hour = static_cast<int>(secOfDay / 3600), minute = static_cast<int>(secOfDay / 60 % 60),
            second = static_cast<int>(secOfDay % 60);
  // Serial 1 is a Sunday, so serial 2 gives weekday 1, Monday.
  const int weekday = static_cast<int>(((days - 1) % 7 + 7) % 7);  // 0 = Sunday (day 1 was a Sunday)
  bool ampm = false;
  for (const Token& t : tokens) ampm |= t.type == Token::AmPm;

  const UserLocale& loc = CurrentLocale();
  // "m" means minutes right after an hour or right before a second.
  auto isMinute = [&](size_t i) {
    for (size_t k = i; k-- > 0;) {
      if (tokens[k].type == Token::Literal) continue;
      if (tokens[k].type == Token::Code && tokens[k].text[0] == 'h') return true;
      if (tokens[k].type == Token::Elapsed && tokens[k].text[0] == 'h') return true;
      break;
    }
    for (size_t k = i + 1; k < tokens.size(); ++k) {
      if (tokens[k].type == Token::Literal) continue;
      if (tokens[k].type == Token::Code && tokens[k].text[0] == 's') return true;
      if (tokens[k].type == Token::Elapsed && tokens[k].text[0] == 's') return true;
      break;
    }
    return false;
  };

  std::string out;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    const size_t n = t.text.size();
    if (t.type == Token::Literal) {
      out += t.text;
    } else if (t.type == Token::AmPm) {
      // "A/P" and "a/p" keep the case of their first letter.
      const bool pm = hour >= 12;
      if (t.text == "AM/PM") out += pm ? "PM" : "AM";
      else out += pm ? (t.text[0] == 'a' ? "p" : "P") : (t.text[0] == 'a' ? "a" : "A");
    } else if (t.type == Token::Elapsed) {
      // Elapsed times are not reduced to one day: 1.5 days under "[h]" shows 36.
      const int64_t total = t.text[0] == 'h' ? totalSec / 3600 : t.text[0] == 'm' ? totalSec / 60 : totalSec;
      out += Pad(total, n);
    } else {
      switch (t.text[0]) {
        // "yy" pads the year mod 100; three or more letters give four digits.
        case 'y': out += n <= 2 ? Pad(y % 100, 2) : Pad(y, 4); break;
        case 'd':
          if (n <= 2) out += Pad(d, n);
          else if (n == 3) out += loc.shortDayNames[static_cast<size_t>(weekday)];
          else out += loc.longDayNames[static_cast<size_t>(weekday)];
          break;
        case 'm':
          // "mmmmm" gives the first letter of the month name; "mmmm" and six or more give the full
          // name.
          if (n <= 2 && isMinute(i)) out += Pad(minute, n);
          else if (n <= 2) out += Pad(mo, n);
          else if (n == 3) out += loc.shortMonthNames[static_cast<size_t>(mo - 1)];
          else if (n == 5) out += loc.longMonthNames[static_cast<size_t>(mo - 1)].substr(0, 1);
          else out += loc.longMonthNames[static_cast<size_t>(mo - 1)];
          break;
        case 'h': {
          int h = hour;
          // Any AM/PM token switches to a 12-hour clock: 0 becomes 12 and 13 becomes 1.
          if (ampm) h = h % 12 == 0 ? 12 : h % 12;
          out += Pad(h, std::min<size_t>(n, 2));
          break;
        }
        case 's': out += Pad(second, std::min<size_t>(n, 2)); break;
        case '.':
          // After seconds with counted decimals, the point becomes the locale separator followed
          // by the rounded fraction, and the "0" tokens already used are skipped; elsewhere '.' is
          // copied.
          if (secDecimals > 0) {
            out += loc.decimalSeparator;
            out += Pad(frac, static_cast<size_t>(secDecimals));
            while (i + 1 < tokens.size() && tokens[i + 1].type == Token::Code && tokens[i + 1].text == "0") ++i;
          } else {
            out += '.';
          }
          break;
        default: out += t.text; break;
      }
    }
  }
  return out;
}

// ---- numbers -------------------------------------------------------------------------

std::string FormatNumber(double v, const std::vector<Token>& tokens, bool withSign) {
  const UserLocale& loc = CurrentLocale();
  // Find the structure: integer placeholders, the point, fraction placeholders, exponent.
  int intZeros = 0, intCount = 0, fracCount = 0, percent = 0, expDigits = 0;
  bool grouping = false, seenPoint = false, seenExp = false, expPlus = false;
  int scaleCommas = 0;
  std::string fracPattern;
  size_t lastPlaceholder = std::string::npos;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.type != Token::Code) continue;
    const char c = t.text[0];
    // A '0' after an exponent token counts as an exponent digit. After the point, placeholders
    // build fracPattern; before it, they count as integer places.
    if (c == '0' || c == '#' || c == '?') {
      lastPlaceholder = i;
      if (seenExp) {
        if (c == '0') ++expDigits;
      } else if (seenPoint) {
        ++fracCount;
        fracPattern += c;
      } else {
        ++intCount;
        if (c == '0') ++intZeros;
        if (c == '?') ++intZeros;  // padded with a space, below
      }
    } else if (c == '.' && !seenPoint && !seenExp) {
      seenPoint = true;
    } else if (c == '%') {
      ++percent;
    } else if (t.text == "E+" || t.text == "E-") {
      seenExp = true;
      expPlus = t.text == "E+";
    }
  }
  // Commas: between integer placeholders they group; right after the last integer
  // placeholder (before the point or the end) each divides by 1000.
  {
    // Example, "#,##0,,": the comma between the '#'s sets grouping, and the two after the last '0'
    // reach the end pending, so scaleCommas is 2 and the value is divided by 1000000.
    bool afterInt = false;
    int pending = 0;
    for (const Token& t : tokens) {
      if (t.type != Token::Code) continue;
      const char c = t.text[0];
      if ((c == '0' || c == '#' || c == '?') && !seenExp) {
        if (pending > 0 && afterInt) grouping = true;
        pending = 0;
        afterInt = true;
      } else if (c == ',' && afterInt) {
        ++pending;
      } else if (c == '.' || t.text[0] == 'E') {
        scaleCommas += pending;
        pending = 0;
        break;
      }
    }
    scaleCommas += pending;
  }
  double x = std::fabs(v);
  // Example, 0.25 under "0%" becomes 25.
  for (int k = 0; k < percent; ++k) x *= 100;
  for (int k = 0; k < scaleCommas; ++k) x /= 1000;
  // "%" can push a finite value past the largest double, which has no digits to show:
  // spreadsheets show their number error, as FormatCellNumber does for infinities it is given.
  if (!std::isfinite(x)) return "#NUM!";

  std::string intDigits, fracDigits, expText;
  if (seenExp) {
    int e = 0;
    if (x != 0) {
      // With several integer places the exponent is lowered to a multiple of their count. Example,
      // "##0.0E+0" on 12345: e goes from 4 to 3, m is 12.345, and the result is "12.3E+3".
      e = static_cast<int>(std::floor(std::log10(x)));
      const int step = std::max(1, intCount);
      if (intCount > 1) e = static_cast<int>(std::floor(static_cast<double>(e) / step)) * step;
      else e -= std::max(0, intCount - 1);
    }
    double m = DivideByPow10(x, e);
    Digits(m, fracCount, intDigits, fracDigits);
    if (x != 0 && intDigits.size() > static_cast<size_t>(std::max(1, intCount))) {
      // Rounding carried into a new digit: 9.99 -> 10.0 becomes 1.00E+01.
      e += std::max(1, intCount);
      m = DivideByPow10(x, e);
      Digits(m, fracCount, intDigits, fracDigits);
    }
    expText = "E";
    if (e < 0) expText += '-';
    else if (expPlus) expText += '+';
    // The exponent is padded to the number of '0's after E, at least 1: "0.00E+00" on 12345 gives
    // "1.23E+04".
    expText += Pad(std::abs(e), static_cast<size_t>(std::max(1, expDigits)));
  } else {
    Digits(x, fracCount, intDigits, fracDigits);
  }
  // Integer part: at least intZeros digits; a lone 0 disappears when no "0" asks for it.
  if (intDigits == "0" && intZeros == 0) intDigits.clear();
  if (static_cast<int>(intDigits.size()) < intZeros)
    intDigits.insert(0, static_cast<size_t>(intZeros) - intDigits.size(), '0');
  if (grouping) intDigits = Group(intDigits, loc.thousandSeparator);
  // Fraction: trailing "#" drop zeros, trailing "?" show spaces.
  for (size_t k = fracDigits.size(); k-- > 0;) {
    if (fracDigits[k] != '0') break;
    if (fracPattern[k] == '#') fracDigits.erase(k);
    else if (fracPattern[k] == '?') fracDigits[k] = ' ';
    else break;
  }
  // Because of this test, a negative value that rounds to zero shows no sign: -0.001 under "0.00"
  // gives "0.00".
  const bool isZero = intDigits.find_first_not_of("0") == std::string::npos &&
                      fracDigits.find_first_not_of("0 ") == std::string::npos;

  std::string out;
  if (withSign && v < 0 && !isZero) out += '-';
  bool numberDone = false;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.type == Token::Literal) {
      out += t.text;
      continue;
    }
    if (t.type != Token::Code) continue;
    const char c = t.text[0];
    // The whole number is written at its first token. Later placeholders and separators up to the
    // last placeholder are skipped, so literals around the number keep their places.
    if (c == '0' || c == '#' || c == '?' || c == '.' || c == ',' || c == 'E') {
      if (!numberDone) {
        out += intDigits;
        if (seenPoint) {
          out += loc.decimalSeparator;
          out += fracDigits;
        }
        out += expText;
        numberDone = true;
      }
      // Skip the rest of the number's placeholders.
      while (i < lastPlaceholder && i + 1 < tokens.size() && tokens[i + 1].type == Token::Code &&
             std::string("0#?.,E").find(tokens[i + 1].text[0]) != std::string::npos)
        ++i;
    } else if (c == '%') {
      out += '%';
    } else if (c == '/' || c == '@') {
      // '/' is copied; '@' shows nothing in a numeric section.
      out += c == '/' ? "/" : "";
    } else {
      out += t.text;
    }
  }
  return out;
}

}  // namespace

std::string GeneralNumber(double v) {
  if (std::isnan(v)) return "#NUM!";
  if (std::isinf(v)) return "#NUM!";
  if (v == 0) return "0";
  const char sep = CurrentLocale().decimalSeparator;
  const double a = std::fabs(v);
  char buf[64];
  std::string s;
  // Outside 1e-5 to 1e15, the scientific form is used with trailing zeros trimmed and an exponent
  // of at least two digits: 1234567890123456 gives "1.23456789012346E+15", and 0.000001 gives
  // "1E-06".
  if (a >= 1e15 || a < 1e-5) {
    std::snprintf(buf, sizeof buf, "%.14E", v);
    std::string m(buf);
    const size_t e = m.find('E');
    std::string mant = m.substr(0, e), ex = m.substr(e + 1);
    if (mant.find('.') != std::string::npos) {
      while (mant.back() == '0') mant.pop_back();
      if (mant.back() == '.') mant.pop_back();
    }
    const int exp = std::atoi(ex.c_str());
    s = mant + "E" + (exp < 0 ? "-" : "+") + Pad(std::abs(exp), 2);
  } else {
    std::snprintf(buf, sizeof buf, "%.15g", v);
    s = buf;
    // %g still uses an exponent below 1e-4: 0.00005 prints "5e-05", so it is printed fixed and
    // trimmed to "0.00005".
    if (s.find('e') != std::string::npos) {
      std::snprintf(buf, sizeof buf, "%.15f", v);
      s = buf;
      while (s.back() == '0') s.pop_back();
      if (s.back() == '.') s.pop_back();
    }
  }
  // Done last so that the mantissa of the scientific form also gets the locale separator: 0.5 with
  // ',' gives "0,5".
  for (char& c : s)
    if (c == '.') c = sep;
  return s;
}

std::string BuiltinNumberFormat(int id) {
  switch (id) {
    case 1: return "0";
    case 2: return "0.00";
    case 3: return "#,##0";
    case 4: return "#,##0.00";
    case 5: return "#,##0 \"$\";-#,##0 \"$\"";
    case 6: return "#,##0 \"$\";[Red]-#,##0 \"$\"";
    case 7: return "#,##0.00 \"$\";-#,##0.00 \"$\"";
    case 8: return "#,##0.00 \"$\";[Red]-#,##0.00 \"$\"";
    case 9: return "0%";
    case 10: return "0.00%";
    case 11: return "0.00E+00";
    case 12: return "# ?/?";
    case 13: return "# ?\?/?\?";
    // Ids 14 and 22 follow the user's short date format; any id not listed, 0 included, is
    // "General".
    case 14: return CurrentLocale().shortDateFormat;
    case 15: return "d-mmm-yy";
    case 16: return "d-mmm";
    case 17: return "mmm-yy";
    case 18: return "h:mm AM/PM";
    case 19: return "h:mm:ss AM/PM";
    case 20: return "h:mm";
    case 21: return "h:mm:ss";
    case 22: return CurrentLocale().shortDateFormat + " h:mm";
    case 37: return "#,##0 ;(#,##0)";
    case 38: return "#,##0 ;[Red](#,##0)";
    case 39: return "#,##0.00;(#,##0.00)";
    case 40: return "#,##0.00;[Red](#,##0.00)";
    case 45: return "mm:ss";
    case 46: return "[h]:mm:ss";
    case 47: return "mmss.0";
    case 48: return "##0.0E+0";
    case 49: return "@";
    default: return "General";
  }
}

std::string FormatCellNumber(double value, std::string_view code, bool date1904) {
  // "General" is tested before the finiteness check, so infinities still reach GeneralNumber,
  // which shows "#NUM!".
  if (code.empty() || LowerAscii(std::string(code)) == "general") return GeneralNumber(value);
  if (!std::isfinite(value)) return "#NUM!";
  std::vector<std::string> sections = SplitSections(code);
  if (sections.size() > 4) sections.resize(4);
  // The section for this value: by conditions when the code has them, else by sign.
  size_t pick = 0;
  bool withSign = true;
  bool c0 = false, c1 = false;
  const bool hasCond0 = Condition(sections[0], value, c0);
  // Example, "[<100]0.0;0": 5 meets the condition and takes section 0. 200 falls to section 1,
  // keeping its sign, because the value is not negative.
  if (hasCond0) {
    const bool hasCond1 = sections.size() > 1 && Condition(sections[1], value, c1);
    if (c0) pick = 0;
    else if (hasCond1 && c1) pick = 1;
    else if (sections.size() > 2 && !(sections.size() == 3 && sections[2].empty())) pick = hasCond1 ? 2 : 1;
    else pick = sections.size() > 1 ? 1 : 0;
    // The sign is dropped only when a negative value lands in a second section that has no
    // condition of its own.
    withSign = !(pick == 1 && value < 0 && !hasCond1);
  } else if (value < 0 && sections.size() >= 2 && !sections[1].empty()) {
    pick = 1;
    withSign = false;
  } else if (value == 0 && sections.size() >= 3) {
    pick = 2;
  }
  const std::vector<Token> tokens = Tokenize(sections[pick]);
  const std::string low = LowerAscii(sections[pick]);
  if (low == "general") return withSign ? GeneralNumber(value) : GeneralNumber(std::fabs(value));
  // Date sections are recognised before the "General"-with-text case.
  if (IsDateSection(tokens)) return FormatDate(value, tokens, date1904);
  // "General" inside a section with literals ("General \"kg\"").
  const size_t gpos = low.find("general");
  if (gpos != std::string::npos) {
    std::string out;
    for (const Token& t : Tokenize(sections[pick].substr(0, gpos))) out += t.text;
    out += withSign ? GeneralNumber(value) : GeneralNumber(std::fabs(value));
    for (const Token& t : Tokenize(sections[pick].substr(gpos + 7))) out += t.text;
    return out;
  }
  bool hasPlaceholder = false;
  for (const Token& t : tokens)
    hasPlaceholder |= t.type == Token::Code && std::string("0#?").find(t.text[0]) != std::string::npos;
  if (!hasPlaceholder) {
    // Only text and perhaps "@": the section's text.
    std::string out;
    // Example, "\"n/a\"" shows "n/a"; an "@" shows the number as General.
    for (const Token& t : tokens) out += t.type == Token::Literal ? t.text : (t.text == "@" ? GeneralNumber(value) : t.text == "%" ? "%" : "");
    return out;
  }
  return FormatNumber(value, tokens, withSign);
}

std::string FormatCellText(std::string_view text, std::string_view code) {
  const std::vector<std::string> sections = SplitSections(code);
  std::string section;
  // Text uses the fourth section, or a single section containing '@': "@\" kg\"" on "5" gives "5
  // kg". Codes with two or three sections leave the text as it is.
  if (sections.size() >= 4) section = sections[3];
  else if (sections.size() == 1 && sections[0].find('@') != std::string::npos) section = sections[0];
  else return std::string(text);
  std::string out;
  for (const Token& t : Tokenize(section)) {
    if (t.type == Token::Literal) out += t.text;
    else if (t.text == "@") out += text;
  }
  return out;
}

}  // namespace pel
