#pragma once
// Internal: the zip packages and XML parts that .xlsx and .ods workbooks are made of.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct zip;

namespace pel::sheets {

// A zip package read from memory. Parts decompress to at most kMaxPartBytes (whatever
// sizes the package claims). Throws EWorkbookError when the bytes are not a zip package.
class ZipPackage {
 public:
  explicit ZipPackage(std::string bytes);
  ~ZipPackage();
  ZipPackage(const ZipPackage&) = delete;
  ZipPackage& operator=(const ZipPackage&) = delete;

  // The part's bytes; nothing when there is no such part. Throws EWorkbookError when the
  // part is damaged or too large.
  std::optional<std::string> Part(std::string_view name) const;

 private:
  std::string bytes_;
  zip* archive_ = nullptr;
};

// A SAX reader over expat. Element names arrive without their namespace prefix
// ("table:table-cell" -> "table-cell"); attributes are looked up the same way. Documents
// with a document type declaration are refused, so no entity can be declared or fetched.
class XmlReader {
 public:
  virtual ~XmlReader() = default;
  // Throws EWorkbookError (naming `part`) when the XML is not well formed.
  void Parse(std::string_view xml, std::string_view part);

 protected:
  // `attrs`: name, value pairs, null-terminated (expat's form).
  virtual void Start(std::string_view name, const char** attrs) = 0;
  virtual void End(std::string_view name) = 0;
  virtual void Text(std::string_view text) {}

  // The value of the attribute whose local name is `name`; nullptr when absent.
  static const char* Attr(const char** attrs, std::string_view name);
};

// The local part of a qualified name.
inline std::string_view LocalName(std::string_view name) {
  const size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

}  // namespace pel::sheets
