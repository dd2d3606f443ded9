#include "format/VXStreams.h"

#include <bzlib.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "format/Bzip2Blocks.h"
#include "support/Messages.h"
#include "support/Numbers.h"
#include "support/UserLocale.h"

namespace pel {

// ---------------------------------------------------------------------------------------
// TStream

size_t TStream::Read(char* dest, size_t count) {
  const size_t available = static_cast<size_t>(Size() - position_);
  const size_t n = std::min(count, available);
  if (n > 0) std::memcpy(dest, data_.data() + position_, n);
  position_ += static_cast<int64_t>(n);
  return n;
}

void TStream::Write(const char* src, size_t count) {
  if (count == 0) return;
  const size_t pos = static_cast<size_t>(position_);
  if (pos == data_.size()) {
    data_.append(src, count);
  } else {
    if (pos + count > data_.size()) data_.resize(pos + count);
    std::memcpy(data_.data() + pos, src, count);
  }
  position_ += static_cast<int64_t>(count);
}

void TStream::Assign(std::string bytes) {
  data_ = std::move(bytes);
  position_ = 0;
}

// ---------------------------------------------------------------------------------------
// Lines

namespace {

constexpr std::string_view kLineBreakEscape = "(-&intro&-)";
constexpr std::string_view kCrLf = "\r\n";

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
  size_t pos = s.find(from);
  if (pos == std::string::npos) return;
  std::string out;
  out.reserve(s.size());
  size_t last = 0;
  while (pos != std::string::npos) {
    out.append(s, last, pos - last);
    out += to;
    last = pos + from.size();
    pos = s.find(from, last);
  }
  out.append(s, last, std::string::npos);
  s.swap(out);
}

}  // namespace

void WriteLine(TStream& s, std::string_view value) {
  // Fast path: most values hold no line break at all.
  if (value.find_first_of("\r\n") == std::string_view::npos) {
    s.Write(value);
    s.Write(kCrLf);
    return;
  }
  std::string line;
  line.reserve(value.size() + 16);
  for (char c : value) {
    if (c == '\n') line.append(kLineBreakEscape);
    else if (c != '\r') line += c;
  }
  line.append(kCrLf);
  s.Write(line);
}

namespace {

// The next line as the bytes hold it (escapes not undone) and where the line after it
// starts. Every reader of lines goes through here, so that each line is scanned once.
struct RawLine {
  std::string_view text;
  size_t next = 0;
  bool mayHoldEscape = false;
};

RawLine ScanLine(const TStream& s) {
  const std::string& data = s.Bytes();
  const size_t size = data.size();
  size_t pos = static_cast<size_t>(s.Position());
  RawLine line;
  if (pos >= size) {
    line.next = size;
    return line;
  }
  const char* base = data.data();
  const char* p = base + pos;
  const char* end = base + size;
  const char* stop = p;
  bool mayHoldEscape = false;
  for (; stop < end; ++stop) {
    const char c = *stop;
    if (c == '\r' || c == '\n') break;
    mayHoldEscape |= c == '(';
  }
  line.text = std::string_view(p, static_cast<size_t>(stop - p));
  line.mayHoldEscape = mayHoldEscape;
  pos = static_cast<size_t>(stop - base);
  if (pos < size) {
    ++pos;  // the first terminator byte
    // A CR LF pair, a doubled LF and stray control bytes after the terminator all belong
    // to it; the first byte above 13 starts the next line.
    while (pos < size) {
      const unsigned char b = static_cast<unsigned char>(base[pos]);
      if (b > 13) break;
      ++pos;
      if (b == '\n') break;
    }
  }
  line.next = pos;
  return line;
}

// Comparisons on the raw text stand for comparisons on the line as read: the words
// compared with hold no "(" and no line break, so an escape in the raw text fails them
// exactly where the CR LF it stands for would.
}  // namespace

std::string ReadLine(TStream& s) {
  const RawLine raw = ScanLine(s);
  std::string line(raw.text);
  s.SetPosition(static_cast<int64_t>(raw.next));
  if (raw.mayHoldEscape) ReplaceAll(line, kLineBreakEscape, kCrLf);
  return line;
}

void SkipLine(TStream& s) { s.SetPosition(static_cast<int64_t>(ScanLine(s).next)); }

std::string PeekLine(TStream& s) {
  const int64_t pos = s.Position();
  std::string line = ReadLine(s);
  s.SetPosition(pos);
  return line;
}

bool NextLineIs(const TStream& s, std::string_view text) { return ScanLine(s).text == text; }

bool NextLineStartsWith(const TStream& s, std::string_view prefix) {
  return ScanLine(s).text.starts_with(prefix);
}

void SkipToLine(TStream& s, std::string_view prefix) {
  while (!AtEndOfStream(s)) {
    const RawLine raw = ScanLine(s);
    s.SetPosition(static_cast<int64_t>(raw.next));
    if (raw.text.starts_with(prefix)) return;
  }
}

bool AtEndOfStream(const TStream& s) { return s.Position() >= s.Size(); }

// ---------------------------------------------------------------------------------------
// Values

void WriteInteger(TStream& s, int64_t value) { WriteLine(s, std::to_string(value)); }

namespace {
// Plain decimal integers ("-12", "250000") are nearly every integer line of a document;
// they are read here without the general number parser. Anything else returns false.
bool ReadPlainInteger(std::string_view text, int32_t& out) {
  text = TrimBlanks(text);
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  if (text.empty() || text.size() > 18) return false;
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (negative) v = -v;
  out = static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  return true;
}
}  // namespace

int32_t ReadInteger(TStream& s) {
  // Nearly every integer line is written by WriteInteger: an optional "-", digits, CR LF.
  // That shape is read in one pass; any other (blanks, decimals, other line ends, the end
  // of the data) goes the general way below.
  {
    const std::string& data = s.Bytes();
    const char* p = data.data() + s.Position();
    const char* end = data.data() + data.size();
    const bool negative = p < end && *p == '-';
    const char* digits = p + (negative ? 1 : 0);
    const char* q = digits;
    uint32_t v = 0;
    while (q < end && q - digits < 9 && static_cast<unsigned char>(*q - '0') <= 9) {
      v = v * 10 + static_cast<uint32_t>(*q - '0');
      ++q;
    }
    if (q > digits && end - q >= 2 && q[0] == '\r' && q[1] == '\n') {
      s.SetPosition(static_cast<int64_t>(q + 2 - data.data()));
      return negative ? -static_cast<int32_t>(v) : static_cast<int32_t>(v);
    }
  }
  const RawLine raw = ScanLine(s);
  int32_t plain = 0;
  if (!raw.mayHoldEscape && ReadPlainInteger(raw.text, plain)) {
    s.SetPosition(static_cast<int64_t>(raw.next));
    return plain;
  }
  const std::string line = ReadLine(s);
  double v = 0;
  if (!ParseDecimal(line, CurrentLocale().decimalSeparator, v)) return 0;
  return RoundHalfEven32(v);
}

void WriteFloat(TStream& s, double value) { WriteLine(s, FloatToText(value)); }

double ReadFloat(TStream& s) {
  std::string line = ReadLine(s);
  const size_t comma = line.find(',');
  if (comma != std::string::npos) line[comma] = '.';
  double v = 0;
  if (!ParseDecimal(line, '.', v)) return 0;
  // The file format has no infinities; a number too large for a double is as unreadable
  // as text, and letting it through would poison every size computed from it.
  if (!std::isfinite(v)) return 0;
  return v;
}

void WriteBool(TStream& s, bool value) { WriteLine(s, value ? "S" : "N"); }

bool ReadBool(TStream& s) {
  const RawLine raw = ScanLine(s);
  s.SetPosition(static_cast<int64_t>(raw.next));
  return raw.text == "S";
}

// ---------------------------------------------------------------------------------------
// Compressed bodies

namespace {

constexpr std::string_view kMarkerZipped = "ZIPPED";
constexpr std::string_view kMarkerVxz = "#VXZ#";
constexpr std::string_view kMarkerVxz2 = "#VXZ2#";
constexpr size_t kChunk = 32 * 1024;
constexpr size_t kCompressChunk = 64 * 1024;
// No real document nests bodies more than once or twice; the bound keeps a crafted file
// that unwraps into itself from looping for ever.
constexpr int kMaxNesting = 32;

const char kLegacyFailure[] =
    "No se pudo descomprimir el fichero\nPosiblemente no haya memoria suficiente o\n"
    "le falte el fichero LIBBZ2.DLL en su máquina.";
const char kLegacyEmpty[] =
    "Tenemos problemas con los datos comprimidos, no hemos podido descomprimirlos";
const char kVxz2Failure[] =
    "No se pudo descomprimir el fichero.\nPosiblemente no haya memoria suficiente o\n"
    "le falte el fichero LIBBZ2.DLL en su máquina.\n\n";
const char kCompressFailure[] =
    "No se pudo comprimir el fichero\nPosiblemente no haya memoria suficiente o\n"
    "le falte el fichero LIBBZ2.DLL en su máquina.\n\nSe grabará el fichero sin compresión.";

std::string BzErrorText(int code) {
  switch (code) {
    case BZ_MEM_ERROR: return "No hay memoria suficiente para descomprimir.";
    case BZ_DATA_ERROR: return "Los datos comprimidos están dañados.";
    case BZ_DATA_ERROR_MAGIC: return "Los datos no tienen formato bzip2.";
    case BZ_PARAM_ERROR: return "Parámetros de compresión incorrectos.";
    case BZ_CONFIG_ERROR: return "La biblioteca bzip2 está mal configurada.";
    default: return "Error bzip2 " + std::to_string(code) + ".";
  }
}

// Result of one run of the decompressor.
struct Inflated {
  bool ok = true;
  std::string error;  // UTF-8, set when !ok
};

// Decompresses the bzip2 stream in `in` into `out`. With `limit` >= 0 stops once `limit`
// bytes are out (surplus is never produced) and fails when the stream ends short of it;
// with `limit` < 0 decompresses to the end of the bzip2 stream. Whatever came out before
// a failure stays in `out`. Memory grows with the data actually produced, never with a
// declared length.
Inflated Inflate(std::string_view in, std::string& out, int64_t limit) {
  Inflated result;
  bz_stream bz{};
  int rc = BZ2_bzDecompressInit(&bz, 0, 0);
  if (rc != BZ_OK) {
    result.ok = false;
    result.error = BzErrorText(rc);
    return result;
  }
  if (limit > 0) {
    // Text compresses some five to ten times; more room than that is only taken when the
    // data really is there.
    const uint64_t guess = static_cast<uint64_t>(in.size()) * 12 + kChunk;
    out.reserve(static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(limit), guess)));
  }
  const std::unique_ptr<char[]> chunk(new char[kChunk]);
  size_t fed = 0;
  size_t produced = out.size();
  const size_t startSize = out.size();
  for (;;) {
    if (bz.avail_in == 0 && fed < in.size()) {
      const size_t n = std::min(kChunk, in.size() - fed);
      bz.next_in = const_cast<char*>(in.data() + fed);
      bz.avail_in = static_cast<unsigned>(n);
      fed += n;
    }
    size_t room = kChunk;
    if (limit >= 0) {
      const uint64_t wanted = static_cast<uint64_t>(limit) - (produced - startSize);
      if (wanted == 0) break;
      room = static_cast<size_t>(std::min<uint64_t>(room, wanted));
    }
    // Into a small buffer that stays in the cache, then appended: growing the output
    // itself first would clear every byte before the decompressor writes it.
    bz.next_out = chunk.get();
    bz.avail_out = static_cast<unsigned>(room);
    const unsigned inBefore = bz.avail_in;
    rc = BZ2_bzDecompress(&bz);
    out.append(chunk.get(), room - bz.avail_out);
    produced += room - bz.avail_out;
    if (rc == BZ_STREAM_END) break;
    const uint64_t inflated = produced - startSize;
    const uint64_t consumed = (static_cast<uint64_t>(bz.total_in_hi32) << 32) | bz.total_in_lo32;
    if (rc == BZ_OK && inflated > static_cast<uint64_t>(kMaxInflatedBytes)) {
      result.ok = false;
      result.error = "Los datos descomprimidos superan el límite de " +
                     std::to_string(kMaxInflatedBytes / (1024 * 1024)) + " MB.";
      break;
    }
    if (rc == BZ_OK && inflated > static_cast<uint64_t>(kInflateRatioFloor) &&
        inflated > consumed * static_cast<uint64_t>(kMaxInflateRatio)) {
      result.ok = false;
      result.error = "Los datos descomprimidos (" + std::to_string(inflated / (1024 * 1024)) +
                     " MB) ocupan más de " + std::to_string(kMaxInflateRatio) + " veces los " +
                     std::to_string(consumed) + " bytes comprimidos.";
      break;
    }
    if (rc != BZ_OK) {
      result.ok = false;
      result.error = BzErrorText(rc);
      break;
    }
    // Input exhausted and nothing moved: the stream was cut short.
    if (fed >= in.size() && bz.avail_in == 0 && bz.avail_out == room && inBefore == 0) {
      result.ok = false;
      result.error = "Los datos comprimidos están incompletos.";
      break;
    }
  }
  // Nothing beyond the ceiling is kept: the loader parses what lies within it.
  produced = std::min<uint64_t>(produced, startSize + static_cast<uint64_t>(kMaxInflatedBytes));
  out.resize(produced);
  BZ2_bzDecompressEnd(&bz);
  if (result.ok && limit >= 0 && static_cast<int64_t>(produced - startSize) < limit) {
    result.ok = false;
    result.error = "Se esperaban " + std::to_string(limit) + " bytes descomprimidos y solo se obtuvieron " +
                   std::to_string(produced - startSize) + ".";
  }
  return result;
}

// Inflate, on all cores when the body is large enough and the split is sound.
Inflated InflateBody(std::string_view in, std::string& out, int64_t limit, InflatePath path) {
  if (path == InflatePath::Automatic &&
      InflateBzip2Parallel(in, out, limit) == ParallelInflate::Done) {
    return Inflated{};
  }
  return Inflate(in, out, limit);
}

// One level of unwrapping. Returns true when the content was a compressed body that was
// decompressed and may hold another one; false when there is nothing more to unwrap.
bool UnwrapOnce(TStream& s, InflatePath path, DecompressOutcome& outcome) {
  if (s.Size() == 0) return false;
  s.SetPosition(0);
  const std::string marker = ReadLine(s);
  if (marker == kMarkerZipped || marker == kMarkerVxz) {
    const std::string_view body = std::string_view(s.Bytes()).substr(static_cast<size_t>(s.Position()));
    std::string out;
    const Inflated r = InflateBody(body, out, -1, path);
    s.Assign(std::move(out));
    if (!r.ok) {
      ShowMessage(kLegacyFailure);
      outcome.damage = r.error.empty() ? "Los datos comprimidos están dañados o incompletos." : r.error;
    } else if (s.Size() == 0) {
      ShowMessage(kLegacyEmpty);
    }
    return true;
  }
  if (marker == kMarkerVxz2) {
    const int32_t declared = ReadInteger(s);
    if (declared == 0) {
      s.Clear();
      return false;
    }
    std::string out;
    Inflated r;
    if (declared < 0) {
      r.ok = false;
      r.error = "La longitud declarada de los datos (" + std::to_string(declared) + ") no es válida.";
    } else {
      const std::string_view body = std::string_view(s.Bytes()).substr(static_cast<size_t>(s.Position()));
      r = InflateBody(body, out, declared, path);
    }
    s.Assign(std::move(out));
    if (!r.ok) {
      ShowMessage(std::string(kVxz2Failure) + NoTr(r.error));
      outcome.damage = r.error;
      return false;
    }
    return true;
  }
  return false;
}

}  // namespace

DecompressOutcome DecompressStream(TStream& s, InflatePath path) {
  DecompressOutcome outcome;
  if (s.Size() == 0) return outcome;
  BusyCursor busy;
  int level = 0;
  while (UnwrapOnce(s, path, outcome)) {
    if (++level >= kMaxNesting) {
      s.SetPosition(0);
      const std::string marker = PeekLine(s);
      if (marker == kMarkerZipped || marker == kMarkerVxz || marker == kMarkerVxz2) {
        outcome.damage = "Demasiados niveles de compresión anidados (" + std::to_string(level) + ").";
        ShowMessage(std::string(kVxz2Failure) + NoTr(outcome.damage));
      }
      break;
    }
  }
  s.SetPosition(0);
  return outcome;
}

void CompressStream(TStream& s) {
  BusyCursor busy;
  DecompressStream(s);
  s.SetPosition(0);
  const std::string& data = s.Bytes();
  // The length line is a 32-bit integer: a larger body could not be read back whole, so it
  // is kept uncompressed instead.
  bool ok = data.size() <= static_cast<size_t>(std::numeric_limits<int32_t>::max());
  std::string packed;
  if (ok) {
    bz_stream bz{};
    ok = BZ2_bzCompressInit(&bz, 1, 0, 0) == BZ_OK;
    if (ok) {
      bz.next_in = const_cast<char*>(data.data());
      bz.avail_in = static_cast<unsigned>(data.size());
      size_t produced = 0;
      for (;;) {
        packed.resize(produced + kCompressChunk);
        bz.next_out = packed.data() + produced;
        bz.avail_out = static_cast<unsigned>(kCompressChunk);
        const int rc = BZ2_bzCompress(&bz, BZ_FINISH);
        produced += kCompressChunk - bz.avail_out;
        if (rc == BZ_STREAM_END) break;
        if (rc != BZ_FINISH_OK) {
          ok = false;
          break;
        }
      }
      packed.resize(produced);
      BZ2_bzCompressEnd(&bz);
    }
  }
  if (ok) {
    const size_t size = data.size();
    TStream out;
    WriteLine(out, kMarkerVxz2);
    WriteInteger(out, static_cast<int64_t>(size));
    std::string bytes = out.Bytes();
    bytes += packed;
    s.Assign(std::move(bytes));
  } else {
    ShowMessage(kCompressFailure);
  }
  s.SetPosition(0);
}

// ---------------------------------------------------------------------------------------
// Fingerprint

std::string TextDigest(std::string_view s, int count) {
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(s.data()), s.size(), digest);
  unsigned char encoded[4 * ((SHA_DIGEST_LENGTH + 2) / 3) + 1];
  const int n = EVP_EncodeBlock(encoded, digest, SHA_DIGEST_LENGTH);
  std::string text(reinterpret_cast<const char*>(encoded), static_cast<size_t>(n));
  if (count <= 0) return text;
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (static_cast<size_t>(count) < text.size()) text.resize(static_cast<size_t>(count));
  return text;
}

}  // namespace pel
