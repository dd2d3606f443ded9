/*
 * Writes a date and time from a pattern by walking it left to right. Each run of one letter,
 * ignoring case, is a single token that writes one part of DateTimeParts. Names, separators and
 * AM/PM texts come from CurrentLocale(), and ddddd, dddddd, tt and c format the locale's own
 * patterns recursively. A flag carried from token to token lets "m" stand for minutes right after
 * an hour.
 */
#include "support/DateTimeText.h"

#include <cctype>
#include <cstdio>

#include "support/Encoding.h"
#include "support/UserLocale.h"

namespace pel {
namespace {

// Pads to at least two digits: 7 gives "07", while 123 stays "123".
std::string Two(int v) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

// Decides for "c" whether a time follows the date, so exactly midnight counts as no time.
bool HasTime(const DateTimeParts& t) {
  return t.hour != 0 || t.minute != 0 || t.second != 0 || t.millisecond != 0;
}

}  // namespace

std::string FormatDateTimeParts(std::string_view fmt, const DateTimeParts& t) {
  const UserLocale& loc = CurrentLocale();
  std::string out;
  // After an "h", "m" means minutes.
  bool afterHour = false;
  // Any AM/PM marker turns every hour of the pattern into a 12-hour one.
  const std::string upperFmt = UpperAscii(fmt);
  const bool ampm = upperFmt.find("AM/PM") != std::string::npos || upperFmt.find("A/P") != std::string::npos ||
                    upperFmt.find("AMPM") != std::string::npos;
  const bool pm = t.hour >= 12;
  // Both 0 and 12 show as 12: hour 13 gives 1 and hour 0 gives 12.
  const int h12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
  size_t k = 0;
  while (k < fmt.size()) {
    const char c = fmt[k];
    const char uc = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The run counts letters in either case, so "Dd" is the same token as "dd".
    size_t run = 1;
    while (k + run < fmt.size() && std::toupper(static_cast<unsigned char>(fmt[k + run])) == uc) ++run;
    // Quoted text is copied without its quotes, and an unclosed quote copies everything to the
    // end.
    if (c == '"' || c == '\'') {
      const size_t end = fmt.find(c, k + 1);
      out += fmt.substr(k + 1, (end == std::string_view::npos ? fmt.size() : end) - k - 1);
      k = end == std::string_view::npos ? fmt.size() : end + 1;
      continue;
    }
    const std::string rest = UpperAscii(fmt.substr(k, 5));
    // "AM/PM" and "A/P" are written in the letters of the pattern itself, so their case is
    // the pattern's: "AM/PM" gives "PM", "am/pm" "pm", "A/P" "P". "ampm" is the locale's.
    if (uc == 'A' && rest.rfind("AM/PM", 0) == 0) {
      out += fmt.substr(pm ? k + 3 : k, 2);
      k += 5;
      continue;
    }
    if (uc == 'A' && rest.rfind("A/P", 0) == 0) {
      out += fmt[pm ? k + 2 : k];
      k += 3;
      continue;
    }
    if (uc == 'A' && rest.rfind("AMPM", 0) == 0) {
      out += pm ? loc.timePMString : loc.timeAMString;
      k += 4;
      continue;
    }
    switch (uc) {
      // Day names are indexed from Sunday: dayOfWeek 1 gives index 0 and 7 gives 6.
      case 'D':
        if (run == 1) out += std::to_string(t.day);
        else if (run == 2) out += Two(t.day);
        else if (run == 3) out += loc.shortDayNames[static_cast<size_t>((t.dayOfWeek + 6) % 7)];
        else if (run == 4) out += loc.longDayNames[static_cast<size_t>((t.dayOfWeek + 6) % 7)];
        else if (run == 5) out += FormatDateTimeParts(loc.shortDateFormat, t);
        else out += FormatDateTimeParts(loc.longDateFormat, t);
        break;
      case 'M':
        // Only "m" and "mm" can mean minutes. "mmm" and longer always give month names, and a
        // month outside 1..12 writes nothing for them.
        if (afterHour && run <= 2) {
          out += run == 1 ? std::to_string(t.minute) : Two(t.minute);
        } else if (run == 1) {
          out += std::to_string(t.month);
        } else if (run == 2) {
          out += Two(t.month);
        } else if (t.month >= 1 && t.month <= 12) {
          const size_t m = static_cast<size_t>(t.month - 1);
          out += run == 3 ? loc.shortMonthNames[m] : loc.longMonthNames[m];
        }
        break;
      case 'Y':
        // A year of 5 written with "yy" gives "05".
        out += run <= 2 ? Two(t.year % 100) : std::to_string(t.year);
        break;
      // Sets afterHour and advances k itself, so it skips both the reset and the advance at the
      // end of the loop.
      case 'H': {
        const int hv = ampm ? h12 : t.hour;
        out += run == 1 ? std::to_string(hv) : Two(hv);
        afterHour = true;
        k += run;
        continue;
      }
      case 'N': out += run == 1 ? std::to_string(t.minute) : Two(t.minute); break;
      case 'S': out += run == 1 ? std::to_string(t.second) : Two(t.second); break;
      case 'Z': {
        char b[16];
        // "z" and "zz" write the milliseconds unpadded, while three or more z pad them to three
        // digits.
        std::snprintf(b, sizeof b, run >= 3 ? "%03d" : "%d", t.millisecond);
        out += b;
        break;
      }
      case 'T':
        out += FormatDateTimeParts(run == 1 ? "hh:nn" : loc.timeFormat, t);
        break;
      case 'C':
        out += FormatDateTimeParts(loc.shortDateFormat, t);
        if (HasTime(t)) out += " " + FormatDateTimeParts(loc.timeFormat, t);
        break;
      case '/': out.append(run, loc.dateSeparator); break;
      case ':': out.append(run, loc.timeSeparator); break;
      default: out.append(fmt.substr(k, run)); break;
    }
    // Only spaces, colons, n and s keep an hour's effect. So in "hh:mm" the m is minutes, but in
    // "hh/mm" it is the month.
    if (uc != 'H' && uc != ' ' && uc != ':' && uc != 'N' && uc != 'S') afterHour = false;
    k += run;
  }
  return out;
}

}  // namespace pel
