/*
 * Serializes JSON into a byte buffer that goes to the stdio stream whenever a write would not fit,
 * and again on Flush or destruction. Each value method first calls beforeValue, which reads the
 * stack of open levels and the afterKey_ flag to emit the separator and indentation. It then
 * writes through put, escaped or FormatNumber after reserve has made room. Stream errors stick in
 * failed_ until Flush reports them.
 */
#include "support/JsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace pel {
namespace {

constexpr size_t kBufferBytes = 1 << 16;
// Whole numbers up to here are exact in a double and read back as integers.
constexpr double kExactWhole = 9007199254740992.0;  // 2^53

// The shortest digits that read back as the same double, in plain notation unless the
// exponent form is shorter (a tie goes to plain): 0.001, 0.00015, 1e-05, 1.5e+16,
// 123456789012345680. Whole values within 2^53 are integers. This is the form Qt's JSON
// writer gives, so summaries read the same as they always did.
size_t FormatNumber(double value, char* out) {
  if (!std::isfinite(value)) {
    std::memcpy(out, "null", 4);
    return 4;
  }
  if (value == 0) {
    out[0] = '0';
    return 1;
  }
  // Casting to long long is exact here because the value is whole and within 2^53.
  if (std::fabs(value) <= kExactWhole && value == std::trunc(value)) {
    const auto r = std::to_chars(out, out + 32, static_cast<long long>(value));
    return static_cast<size_t>(r.ptr - out);
  }
  char sci[40];
  // to_chars without a precision gives the shortest round-trip digits. They are taken from the
  // mantissa, skipping sign and point, and the exponent is parsed separately.
  const auto r = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
  const std::string_view text(sci, static_cast<size_t>(r.ptr - sci));
  const size_t e = text.find('e');
  char digits[24];
  int n = 0;
  for (size_t i = 0; i < e; ++i)
    if (text[i] >= '0' && text[i] <= '9') digits[n++] = text[i];
  int exponent = 0;
  // from_chars does not accept a leading '+', so it is skipped.
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
  const int point = exponent + 1;  // digits before the decimal point
  // This is the plain length without the sign. For 0.00015 the digits are 15 and point is -3, so
  // the length is 2+3+2 = 7, tying "1.5e-04" and keeping the plain form; 1e-05 gives 7 against 5
  // and stays exponential.
  const int plain = point <= 0 ? 2 - point + n : point >= n ? point : n + 1;
  const size_t sign = value < 0 ? 1 : 0;
  // to_chars already writes the exponent form with at least two exponent digits.
  if (static_cast<size_t>(plain) > text.size() - sign) {
    std::memcpy(out, text.data(), text.size());
    return text.size();
  }
  char* o = out;
  if (sign) *o++ = '-';
  // The plain form is a leading "0." and -point zeros, or the digits padded with zeros up to the
  // point, or the point placed after the first `point` digits.
  if (point <= 0) {
    *o++ = '0';
    *o++ = '.';
    for (int i = 0; i < -point; ++i) *o++ = '0';
    for (int i = 0; i < n; ++i) *o++ = digits[i];
  } else if (point >= n) {
    for (int i = 0; i < n; ++i) *o++ = digits[i];
    for (int i = n; i < point; ++i) *o++ = '0';
  } else {
    for (int i = 0; i < n; ++i) {
      if (i == point) *o++ = '.';
      *o++ = digits[i];
    }
  }
  return static_cast<size_t>(o - out);
}

}  // namespace

JsonWriter::JsonWriter(std::FILE* out) : out_(out), buffer_(kBufferBytes) {}

JsonWriter::~JsonWriter() { Flush(); }

// The pending bytes are dropped even when the write fails, and failed_ stays set, so later calls
// keep returning false.
bool JsonWriter::Flush() {
  if (used_ > 0 && out_) {
    if (std::fwrite(buffer_.data(), 1, used_, out_) != used_) failed_ = true;
  }
  used_ = 0;
  if (out_ && std::fflush(out_) != 0) failed_ = true;
  return !failed_;
}

void JsonWriter::reserve(size_t n) {
  // When the room is short, the pending bytes are written out and the buffer emptied before it is
  // grown. Growth therefore only happens for a single write bigger than the whole buffer.
  if (buffer_.size() - used_ >= n) return;
  if (used_ > 0 && out_ && std::fwrite(buffer_.data(), 1, used_, out_) != used_) failed_ = true;
  used_ = 0;
  if (buffer_.size() < n) buffer_.resize(n);
}

void JsonWriter::put(std::string_view text) {
  reserve(text.size());
  std::memcpy(buffer_.data() + used_, text.data(), text.size());
  used_ += text.size();
}

void JsonWriter::put(char c) {
  reserve(1);
  buffer_[used_++] = c;
}

void JsonWriter::newline(size_t depth) {
  reserve(1 + 2 * depth);
  buffer_[used_++] = '\n';
  std::memset(buffer_.data() + used_, ' ', 2 * depth);
  used_ += 2 * depth;
}

void JsonWriter::beforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& l = levels_.back();
  // count counts keys and array elements, so the first one gets no separator. One-line levels use
  // ", " and never break the line.
  if (l.count++ > 0) put(l.oneLine ? std::string_view(", ") : std::string_view(","));
  if (!l.oneLine) newline(levels_.size());
}

void JsonWriter::BeginObject() {
  beforeValue();
  put('{');
  const bool oneLine = !levels_.empty() && levels_.back().oneLine;
  levels_.push_back({true, oneLine, 0});
}

void JsonWriter::EndObject() {
  const Level l = levels_.back();
  levels_.pop_back();
  // An empty container closes right after its opening bracket, as {} or [].
  if (l.count > 0 && !l.oneLine) newline(levels_.size());
  put('}');
  if (levels_.empty()) put('\n');
}

void JsonWriter::BeginArray(bool oneLine) {
  beforeValue();
  put('[');
  oneLine = oneLine || (!levels_.empty() && levels_.back().oneLine);
  levels_.push_back({false, oneLine, 0});
}

void JsonWriter::EndArray() {
  const Level l = levels_.back();
  levels_.pop_back();
  if (l.count > 0 && !l.oneLine) newline(levels_.size());
  put(']');
  if (levels_.empty()) put('\n');
}

void JsonWriter::Key(std::string_view utf8) {
  beforeValue();
  escaped(utf8);
  put(": ");
  afterKey_ = true;
}

void JsonWriter::String(std::string_view utf8) {
  beforeValue();
  escaped(utf8);
}

void JsonWriter::escaped(std::string_view utf8) {
  static const char kHex[] = "0123456789abcdef";
  // At most six bytes out per byte in, plus the quotes.
  reserve(utf8.size() * 6 + 2);
  char* o = buffer_.data() + used_;
  *o++ = '"';
  // Bytes 0x80 and above pass through unchanged, so UTF-8 sequences are kept whole; only control
  // bytes, the quote and the backslash are escaped.
  for (const char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c != '"' && c != '\\') {
      *o++ = ch;
      continue;
    }
    *o++ = '\\';
    switch (c) {
      case '"': *o++ = '"'; break;
      case '\\': *o++ = '\\'; break;
      case '\b': *o++ = 'b'; break;
      case '\f': *o++ = 'f'; break;
      case '\n': *o++ = 'n'; break;
      case '\r': *o++ = 'r'; break;
      case '\t': *o++ = 't'; break;
      default:
        *o++ = 'u';
        *o++ = '0';
        *o++ = '0';
        *o++ = kHex[c >> 4];
        *o++ = kHex[c & 15];
        break;
    }
  }
  *o++ = '"';
  used_ = static_cast<size_t>(o - buffer_.data());
}

void JsonWriter::Number(double value) {
  beforeValue();
  reserve(32);
  used_ += FormatNumber(value, buffer_.data() + used_);
}

void JsonWriter::Integer(long long value) {
  beforeValue();
  reserve(24);
  const auto r = std::to_chars(buffer_.data() + used_, buffer_.data() + used_ + 24, value);
  used_ = static_cast<size_t>(r.ptr - buffer_.data());
}

void JsonWriter::Bool(bool value) {
  beforeValue();
  put(value ? std::string_view("true") : std::string_view("false"));
}

void JsonWriter::Null() {
  beforeValue();
  put("null");
}

std::string JsonWriter::NumberText(double value) {
  char text[32];
  return std::string(text, FormatNumber(value, text));
}

}  // namespace pel
