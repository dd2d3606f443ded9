/*
 * Rewrites a PDF's producer by appending an incremental update rather than rewriting the file.
 * WithPdfProducer reads the last trailer and the cross-reference table that startxref points at,
 * finds the information dictionary and, through the catalogue's /Metadata, the XMP stream. It then
 * appends their new bodies, a cross-reference section listing only them, and a trailer whose /Prev
 * chains back to the old table. An empty result means failure at any step. SetPdfProducer writes
 * only the appended bytes to the file.
 */
#include "print/PdfInfo.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <vector>

namespace pel {
namespace {

// PDF whitespace and delimiters: a key followed by one of these is complete, not the prefix of a
// longer key.
bool IsDelimiter(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0' || c == '/' || c == '<' ||
         c == '>' || c == '[' || c == ']' || c == '(' || c == ')';
}

// The number after `key` in a dictionary ("/Size 13", "/Info 1 0 R"); nullopt without it.
std::optional<long long> NumberAfter(std::string_view dict, std::string_view key) {
  // Only the first complete match counts: if no digits follow it, the result is nullopt even when
  // a later match has a number.
  size_t at = 0;
  while ((at = dict.find(key, at)) != std::string_view::npos) {
    at += key.size();
    if (at < dict.size() && !IsDelimiter(dict[at])) continue;  // "/Info" is not "/InfoX"
    while (at < dict.size() && (dict[at] == ' ' || dict[at] == '\r' || dict[at] == '\n')) ++at;
    long long value = 0;
    size_t digits = 0;
    // At most 15 digits, so the value cannot overflow a long long.
    while (at < dict.size() && dict[at] >= '0' && dict[at] <= '9' && digits < 15) {
      value = value * 10 + (dict[at++] - '0');
      ++digits;
    }
    if (digits > 0) return value;
    return std::nullopt;
  }
  return std::nullopt;
}

// The end of the literal string that starts at `open` ('('): one past its ')', or npos.
size_t LiteralEnd(std::string_view text, size_t open) {
  int depth = 0;
  for (size_t i = open; i < text.size(); ++i) {
    // A backslash skips the next character, so an escaped ")" does not close the string; unescaped
    // parentheses nest and are counted.
    if (text[i] == '\\') ++i;
    else if (text[i] == '(') ++depth;
    else if (text[i] == ')' && --depth == 0) return i + 1;
  }
  return std::string_view::npos;
}

// Where object `number` starts, from the cross-reference table at `xref`; nullopt when
// the table does not list it in use.
std::optional<size_t> ObjectOffset(std::string_view pdf, size_t xref, long long number) {
  if (xref >= pdf.size() || pdf.substr(xref, 4) != "xref") return std::nullopt;
  const size_t end = pdf.find("trailer", xref);
  // The table text runs from after "xref" up to "trailer", or to the end of the file when there is
  // no trailer.
  std::istringstream table{std::string(pdf.substr(xref + 4, end == std::string_view::npos ? end : end - xref - 4))};
  long long first = 0, count = 0;
  // Subsections: "first count" then count entries of "offset generation n|f".
  while (table >> first >> count) {
    // Bounds the loop on a damaged table.
    if (count < 0 || count > 10'000'000) return std::nullopt;
    for (long long i = 0; i < count; ++i) {
      long long offset = 0, generation = 0;
      std::string kind;
      if (!(table >> offset >> generation >> kind)) return std::nullopt;
      // With subsection "0 13", object 5 is its sixth entry; only the first subsection listing the
      // number is used, and only an in-use ("n") entry yields an offset.
      if (first + i == number) {
        if (kind != "n" || offset < 0) return std::nullopt;
        return static_cast<size_t>(offset);
      }
    }
  }
  return std::nullopt;
}

// Object `number`: from after "N G obj" to just before "endobj"; empty when absent.
std::string_view ObjectBody(std::string_view pdf, size_t xref, long long number) {
  const std::optional<size_t> at = ObjectOffset(pdf, xref, number);
  if (!at || *at >= pdf.size()) return {};
  const size_t head = pdf.find("obj", *at);
  const size_t end = head == std::string_view::npos ? head : pdf.find("endobj", head);
  // The text between the offset and "obj" must begin with the object number, as in "5 0 obj"; the
  // body then runs from after "obj" to before "endobj".
  if (end == std::string_view::npos || pdf.substr(*at, head - *at).find(std::to_string(number)) != 0) return {};
  return pdf.substr(head + 3, end - head - 3);
}

std::string PdfLiteral(std::string_view text) {
  std::string out = "(";
  for (char c : text) {
    // Escaping parentheses and backslashes keeps the literal well formed whatever the producer
    // contains.
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out + ")";
}

std::string XmlAttribute(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// The information dictionary with its /Producer entry replaced (or added).
std::string InfoWithProducer(std::string_view body, std::string_view producer) {
  std::string info(body);
  const size_t key = info.find("/Producer");
  if (key != std::string::npos) {
    // 9 is the length of "/Producer".
    size_t open = key + 9;
    while (open < info.size() && (info[open] == ' ' || info[open] == '\r' || info[open] == '\n')) ++open;
    const size_t end = open < info.size() && info[open] == '(' ? LiteralEnd(info, open) : std::string::npos;
    // Only a literal-string value is replaced, from the key through its closing parenthesis;
    // otherwise a new entry is inserted before the last ">>".
    if (end != std::string::npos) return info.replace(key, end - key, "/Producer " + PdfLiteral(producer));
  }
  const size_t close = info.rfind(">>");
  // A body without ">>" (including an absent object) gives empty, which the caller treats as
  // failure.
  if (close == std::string::npos) return {};
  return info.insert(close, "/Producer " + PdfLiteral(producer) + "\n");
}

// The XMP packet of a metadata stream object with pdf:Producer replaced; empty when the
// object is not a stream or names no producer.
std::string XmpWithProducer(std::string_view body, std::string_view producer) {
  const size_t stream = body.find("stream");
  // /Length is looked for only in the dictionary before "stream"; a missing "stream" is caught on
  // the next line.
  const std::optional<long long> length = NumberAfter(body.substr(0, stream), "/Length");
  if (stream == std::string_view::npos || !length) return {};
  size_t data = stream + 6;
  // The end-of-line after the keyword (CR LF or LF) is not part of the data.
  if (data < body.size() && body[data] == '\r') ++data;
  if (data < body.size() && body[data] == '\n') ++data;
  if (data + static_cast<size_t>(*length) > body.size()) return {};
  std::string xmp(body.substr(data, static_cast<size_t>(*length)));
  const std::string attribute = "pdf:Producer=\"";
  const size_t at = xmp.find(attribute);
  if (at == std::string::npos) return {};
  const size_t value = at + attribute.size();
  const size_t end = xmp.find('"', value);
  if (end == std::string::npos) return {};
  // Only the first pdf:Producer attribute is replaced; a packet without one leaves the metadata
  // untouched.
  return xmp.replace(value, end - value, XmlAttribute(producer));
}

}  // namespace

std::string WithPdfProducer(std::string_view pdf, std::string_view producer) {
  // The last trailer and startxref are those of the most recent update.
  const size_t trailerAt = pdf.rfind("trailer");
  const size_t startxrefAt = pdf.rfind("startxref");
  if (trailerAt == std::string_view::npos || startxrefAt == std::string_view::npos || startxrefAt < trailerAt)
    return {};
  const std::string_view trailer = pdf.substr(trailerAt, startxrefAt - trailerAt);
  const std::optional<long long> size = NumberAfter(trailer, "/Size");
  const std::optional<long long> info = NumberAfter(trailer, "/Info");
  const std::optional<long long> root = NumberAfter(trailer, "/Root");
  // The offset of the current cross-reference table, which becomes the new trailer's /Prev.
  const std::optional<long long> previous = NumberAfter(pdf.substr(startxrefAt), "startxref");
  if (!size || !info || !root || !previous) return {};
  const size_t xref0 = static_cast<size_t>(*previous);

  struct Replacement {
    long long number;
    std::string body;
  };
  std::vector<Replacement> objects;
  const std::string newInfo = InfoWithProducer(ObjectBody(pdf, xref0, *info), producer);
  // Without a usable information dictionary the whole update fails.
  if (newInfo.empty()) return {};
  objects.push_back({*info, newInfo});
  if (const std::optional<long long> metadata = NumberAfter(ObjectBody(pdf, xref0, *root), "/Metadata")) {
    const std::string xmp = XmpWithProducer(ObjectBody(pdf, xref0, *metadata), producer);
    if (!xmp.empty()) {
      // The new stream carries its own /Length for the changed packet size.
      objects.push_back({*metadata, "\n<<\n/Type /Metadata /Subtype /XML\n/Length " + std::to_string(xmp.size()) +
                                        "\n>>\nstream\n" + xmp + "\nendstream\n"});
    }
  }

  std::string out(pdf);
  // The first appended object header must start on a line of its own.
  if (out.back() != '\n') out += '\n';
  std::vector<size_t> offsets;
  for (const Replacement& r : objects) {
    // Each offset is taken before the object is written, so its entry points at "N 0 obj".
    offsets.push_back(out.size());
    out += std::to_string(r.number) + " 0 obj" + r.body + "endobj\n";
  }
  const size_t xref = out.size();
  out += "xref\n";
  char entry[24];
  for (size_t i = 0; i < objects.size(); ++i) {
    // One subsection of one entry per object, generation 0 to match "N 0 obj"; an offset of 1234
    // gives "0000001234 00000 n " and a newline, 20 bytes, which fits the 24-byte buffer.
    out += std::to_string(objects[i].number) + " 1\n";
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offsets[i]);
    out += entry;
  }
  // /Size is copied unchanged because no new object numbers are added.
  out += "trailer\n<<\n/Size " + std::to_string(*size) + "\n/Info " + std::to_string(*info) + " 0 R\n/Root " +
         std::to_string(*root) + " 0 R\n/Prev " + std::to_string(*previous) + "\n";
  // PDF/A asks for the file identifier in every trailer.
  const size_t id = trailer.find("/ID");
  // The identifier array is copied up to its first "]".
  if (id != std::string_view::npos) {
    const size_t close = trailer.find(']', id);
    if (close != std::string_view::npos) out += std::string(trailer.substr(id, close + 1 - id)) + "\n";
  }
  // startxref now points at the appended table.
  out += ">>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

bool SetPdfProducer(const std::string& path, std::string_view producer) {
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // The whole file is held in memory.
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::string updated = WithPdfProducer(bytes, producer);
  if (updated.empty()) return false;
  // Only the update goes out: the bytes before it stay as they are on disk.
  std::ofstream out(path, std::ios::binary | std::ios::app);
  // The update begins with the original bytes (plus at most a newline), so only the part past them
  // is appended; the file must not change between the read and this write.
  out.write(updated.data() + bytes.size(), static_cast<std::streamsize>(updated.size() - bytes.size()));
  return static_cast<bool>(out.flush());
}

}  // namespace pel
