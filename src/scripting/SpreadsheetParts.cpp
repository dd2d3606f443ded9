/*
 * Opens a zip package held in memory, reads its parts whole, and runs expat over an XML part,
 * passing element starts, ends and text to a subclass's handlers. A ZipPackage must exist before
 * Part is called, and the archive it builds reads bytes_ directly. Parse frees the parser before
 * raising any error, whether it came from a handler or from expat.
 */
#include "scripting/SpreadsheetParts.h"

#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <exception>

#include "scripting/Spreadsheet.h"

namespace pel::sheets {

// libzip reads this buffer in place (flag 0: it never frees it), so bytes_ must outlive archive_.
ZipPackage::ZipPackage(std::string bytes) : bytes_(std::move(bytes)) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* src = zip_source_buffer_create(bytes_.data(), bytes_.size(), 0, &error);
  if (src) {
    archive_ = zip_open_from_source(src, ZIP_RDONLY, &error);
    // On success the archive owns the source; on failure it is still ours to free.
    if (!archive_) zip_source_free(src);
  }
  zip_error_fini(&error);
  if (!archive_) throw EWorkbookError("El libro no es un paquete zip legible.");
}

ZipPackage::~ZipPackage() {
  if (archive_) zip_discard(archive_);
}

std::optional<std::string> ZipPackage::Part(std::string_view name) const {
  const std::string n(name);
  zip_int64_t index = zip_name_locate(archive_, n.c_str(), 0);
  // An exact match wins over one that differs only in case.
  if (index < 0) index = zip_name_locate(archive_, n.c_str(), ZIP_FL_NOCASE);
  if (index < 0) return std::nullopt;
  zip_file_t* f = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
  if (!f) throw EWorkbookError("La parte \"" + n + "\" del libro no se puede leer.");
  std::string out;
  char buf[65536];
  for (;;) {
    const zip_int64_t got = zip_fread(f, buf, sizeof buf);
    if (got < 0) {
      zip_fclose(f);
      throw EWorkbookError("La parte \"" + n + "\" del libro está dañada.");
    }
    if (got == 0) break;
    // Checked before appending, so out never exceeds kMaxPartBytes; a part of exactly that size is
    // accepted.
    if (out.size() + static_cast<size_t>(got) > kMaxPartBytes) {
      zip_fclose(f);
      throw EWorkbookError("La parte \"" + n + "\" del libro es demasiado grande.");
    }
    out.append(buf, static_cast<size_t>(got));
  }
  zip_fclose(f);
  return out;
}

const char* XmlReader::Attr(const char** attrs, std::string_view name) {
  // Steps over name/value pairs; a null attrs means no attributes, and the first pair whose local
  // name matches wins, whatever its prefix.
  for (const char** a = attrs; a && a[0]; a += 2)
    if (LocalName(a[0]) == name) return a[1];
  return nullptr;
}

void XmlReader::Parse(std::string_view xml, std::string_view part) {
  // The stop call needs the parser, the handlers this reader. A handler's error must not
  // unwind through expat's C frames (the parser would never be freed): it is kept, the
  // parser stopped and freed, and the error raised here.
  struct Ctx {
    XmlReader* self;
    XML_Parser parser;
    std::exception_ptr failure;
  };
  // After a failure, later callbacks do nothing, and the non-resumable stop makes XML_Parse return
  // an error.
  static constexpr auto guarded = [](void* c, auto&& handle) {
    Ctx* ctx = static_cast<Ctx*>(c);
    if (ctx->failure) return;
    try {
      handle(*ctx->self);
    } catch (...) {
      ctx->failure = std::current_exception();
      XML_StopParser(ctx->parser, XML_FALSE);
    }
  };
  XML_Parser parser = XML_ParserCreate("UTF-8");
  if (!parser) throw EWorkbookError("Sin memoria para leer el libro.");
  Ctx ctx{this, parser, nullptr};
  XML_SetUserData(parser, &ctx);
  XML_SetElementHandler(
      parser,
      [](void* c, const char* n, const char** a) { guarded(c, [&](XmlReader& r) { r.Start(LocalName(n), a); }); },
      [](void* c, const char* n) { guarded(c, [&](XmlReader& r) { r.End(LocalName(n)); }); });
  XML_SetCharacterDataHandler(parser, [](void* c, const char* t, int len) {
    guarded(c, [&](XmlReader& r) { r.Text(std::string_view(t, static_cast<size_t>(len))); });
  });
  XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
  // Stopping here makes XML_Parse fail, so a document type declaration is reported as invalid XML.
  XML_SetStartDoctypeDeclHandler(parser, [](void* c, const char*, const char*, const char*, int) {
    XML_StopParser(static_cast<Ctx*>(c)->parser, XML_FALSE);
  });
  bool ok = true;
  std::string error;
  // expat takes int lengths: feed large parts in pieces.
  size_t off = 0;
  do {
    // Pieces of 16 MiB fit expat's int lengths; empty xml still takes one final call with n = 0,
    // so expat reports it.
    const size_t n = std::min<size_t>(xml.size() - off, size_t{1} << 24);
    const bool last = off + n == xml.size();
    if (XML_Parse(parser, xml.data() + off, static_cast<int>(n), last ? XML_TRUE : XML_FALSE) != XML_STATUS_OK) {
      ok = false;
      error = XML_ErrorString(XML_GetErrorCode(parser));
      break;
    }
    off += n;
  } while (off < xml.size());
  XML_ParserFree(parser);
  // A handler's exception goes first, ahead of the stop error expat reported for it.
  if (ctx.failure) std::rethrow_exception(ctx.failure);
  if (!ok)
    throw EWorkbookError("La parte \"" + std::string(part) + "\" del libro no es XML válido (" + error + ").");
}

}  // namespace pel::sheets
