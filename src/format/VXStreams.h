#pragma once
// The line and value layer on which the whole document file rests: every tag, number and
// string of every record is written and read through these primitives, and nothing else
// touches the bytes. Also the compressed-body container and the text fingerprint.
//
// Text is Windows-1252 bytes; a value may hold line breaks, which travel as "(-&intro&-)".
#include <cstdint>
#include <string>
#include <string_view>

namespace pel {

// An in-memory, seekable byte stream. Documents are always read whole before parsing.
class TStream {
 public:
  TStream() = default;
  explicit TStream(std::string bytes) : data_(std::move(bytes)) {}

  int64_t Position() const { return position_; }
  // Positions outside [0, Size()] are clamped.
  void SetPosition(int64_t pos) { position_ = pos < 0 ? 0 : (pos > Size() ? Size() : pos); }
  int64_t Size() const { return static_cast<int64_t>(data_.size()); }

  // Reads up to `count` bytes at the position; returns how many were read.
  size_t Read(char* dest, size_t count);
  // Writes at the position, overwriting and growing as needed.
  void Write(const char* src, size_t count);
  void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }

  const std::string& Bytes() const { return data_; }
  // Replaces the whole content; position goes to 0.
  void Assign(std::string bytes);
  void Clear() { Assign({}); }

 private:
  std::string data_;
  int64_t position_ = 0;
};

// Writes the value (LF -> "(-&intro&-)", CR dropped) and CR LF.
void WriteLine(TStream& s, std::string_view value);
// The next line, unescaped; "" at the end of the stream. Accepts CR LF, LF and CR.
std::string ReadLine(TStream& s);
// The next line without consuming it.
std::string PeekLine(TStream& s);
// Passes over the next line without making a copy of it.
void SkipLine(TStream& s);
// Whether the next line, as ReadLine would return it, is `text` or begins with `prefix`;
// nothing is consumed or copied. The words compared must hold no "(" and no line break.
bool NextLineIs(const TStream& s, std::string_view text);
bool NextLineStartsWith(const TStream& s, std::string_view prefix);
// Reads lines until one begins with `prefix` (consumed) or the stream ends.
void SkipToLine(TStream& s, std::string_view prefix);
bool AtEndOfStream(const TStream& s);

void WriteInteger(TStream& s, int64_t value);
// Lenient: blanks allowed, the user's decimal separator, rounded halves to even; 0 when
// the line does not parse.
int32_t ReadInteger(TStream& s);
// Locale-free real text ("." always); exact zero as "0".
void WriteFloat(TStream& s, double value);
// "," or "." accepted (first "," becomes "."); 0 when it does not parse.
double ReadFloat(TStream& s);
void WriteBool(TStream& s, bool value);
// True only for the exact line "S".
bool ReadBool(TStream& s);

// Ceilings on what one compressed body may inflate to, checked while inflating. A real
// document holds at most some tens of MB of text; a body of a few KB that unpacks to
// gigabytes is a trap, and stopping at the ceiling keeps what arrived up to it.
inline constexpr int64_t kMaxInflatedBytes = 256LL * 1024 * 1024;
// Text compresses some five to ten times and blank pictures a few hundred; beyond this
// many output bytes, more than kMaxInflateRatio times the compressed bytes consumed is
// refused.
inline constexpr int64_t kInflateRatioFloor = 32LL * 1024 * 1024;
inline constexpr int64_t kMaxInflateRatio = 1000;

// How a compressed body is decoded. Automatic splits large bodies at their bzip2 block
// boundaries and decodes the blocks on all the cores the process may use, falling back to
// one serial pass whenever that could differ (and on a single core); Serial is always the
// single pass (for comparisons). Both give the same bytes and the same messages.
enum class InflatePath { Automatic, Serial };

// What unwrapping lost. A body that ends short of its declared length, is damaged or runs
// over a ceiling leaves the document with only part of its content, which its reader must
// be told even though the message service has already spoken.
struct DecompressOutcome {
  std::string damage;  // why the content is incomplete; empty when every body was whole
  bool Whole() const { return damage.empty(); }
};

// Unwraps "ZIPPED", "#VXZ#" and "#VXZ2#" bodies in place, repeatedly; position left at 0.
// Failures (damaged data, a body over the ceilings above) are reported through the message
// service, never raised; the bytes inflated before the failure are kept.
DecompressOutcome DecompressStream(TStream& s, InflatePath path = InflatePath::Automatic);
// Replaces the content by a single-level "#VXZ2#" body; position left at 0.
void CompressStream(TStream& s);

// SHA-1 of the bytes in Base64; with count > 0 upper-cased and cut to `count` characters.
std::string TextDigest(std::string_view s, int count);

}  // namespace pel
