#include "format/XMLArbol.h"

#include <expat.h>

#include <cstring>

#include "format/VXStreams.h"
#include "support/Encoding.h"

namespace pel {

namespace {

// Longest element content written as plain escaped text.
constexpr size_t kMaxPlainContent = 200;

bool IsXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view TrimXmlBlanks(std::string_view s) {
  while (!s.empty() && IsXmlBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsXmlBlank(s.back())) s.remove_suffix(1);
  return s;
}

struct Reference {
  char c;
  std::string_view entity;
};
constexpr Reference kReferences[] = {
    {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'\'', "&apos;"}, {'"', "&quot;"},
};

// What the expat callbacks build. Text arrives from expat as UTF-8 (the header's
// Windows-1252 bytes were converted before parsing) and goes back to Windows-1252 here.
struct Builder {
  XML_Parser parser = nullptr;
  TXMLArbol* tree = nullptr;
  TXMLEtiqueta* current = nullptr;
  // Retry with a wrapper element around several top-level elements: the wrapper is not
  // part of the tree.
  bool wrapped = false;
  int depth = 0;
  std::string chars;
  std::string cdata;
  bool inCdata = false;
  // Two CDATA sections in a row are one text (a "]]>" is written split over two).
  bool cdataContinues = false;
  // Set when a handler refuses the text; wins over expat's own message.
  std::string refusal;

  void Refuse(std::string why) {
    if (refusal.empty()) refusal = std::move(why);
    XML_StopParser(parser, XML_FALSE);
  }

  // Character content between two other parts becomes the current element's text,
  // trimmed; a run of blanks only (indentation between elements) changes nothing.
  void FlushChars() {
    if (chars.empty()) return;
    const std::string_view trimmed = TrimXmlBlanks(chars);
    if (!trimmed.empty()) {
      if (current != &tree->Root()) current->Text = Utf8ToCp1252(trimmed);
      // Loose text beside the elements has no place in the tree; refusing keeps the
      // header whole as plain text instead of losing it.
      else if (wrapped) Refuse("La cabecera XML tiene texto fuera de los elementos.");
      cdataContinues = false;
    }
    chars.clear();
  }
};

void XMLCALL OnXmlDecl(void* data, const XML_Char* version, const XML_Char* encoding, int standalone) {
  auto& b = *static_cast<Builder*>(data);
  std::string decl;
  auto add = [&](const char* name, std::string_view value) {
    if (!decl.empty()) decl += ' ';
    decl += name;
    decl += "=\"";
    decl += Utf8ToCp1252(value);
    decl += '"';
  };
  if (version) add("version", version);
  if (encoding) add("encoding", encoding);
  if (standalone >= 0) add("standalone", standalone ? "yes" : "no");
  b.tree->Declaration = decl;
}

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** atts) {
  auto& b = *static_cast<Builder*>(data);
  b.FlushChars();
  b.cdataContinues = false;
  ++b.depth;
  if (b.wrapped && b.depth == 1) return;
  if (b.depth - (b.wrapped ? 1 : 0) > TXMLArbol::kMaxDepth) {
    b.Refuse("La cabecera XML tiene demasiados niveles de anidamiento.");
    return;
  }
  TXMLEtiqueta* element = b.current->AddChild(Utf8ToCp1252(name));
  for (size_t i = 0; atts[i] && atts[i + 1]; i += 2)
    element->AddAttribute(Utf8ToCp1252(atts[i]), Utf8ToCp1252(atts[i + 1]));
  b.current = element;
}

void XMLCALL OnEnd(void* data, const XML_Char*) {
  auto& b = *static_cast<Builder*>(data);
  b.FlushChars();
  b.cdataContinues = false;
  const bool wrapper = b.wrapped && b.depth == 1;
  --b.depth;
  if (wrapper) return;
  if (b.current->Parent) b.current = b.current->Parent;
}

void XMLCALL OnCharacters(void* data, const XML_Char* s, int len) {
  auto& b = *static_cast<Builder*>(data);
  (b.inCdata ? b.cdata : b.chars).append(s, static_cast<size_t>(len));
}

void XMLCALL OnCdataStart(void* data) {
  auto& b = *static_cast<Builder*>(data);
  b.FlushChars();
  if (!b.cdataContinues) b.cdata.clear();
  b.inCdata = true;
}

void XMLCALL OnCdataEnd(void* data) {
  auto& b = *static_cast<Builder*>(data);
  b.inCdata = false;
  b.cdataContinues = true;
  if (b.current != &b.tree->Root()) b.current->Text = Utf8ToCp1252(b.cdata);
}

// Entities are the road to expansion bombs and to reading files; a header has no use
// for them.
void XMLCALL OnEntityDecl(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                          const XML_Char*, const XML_Char*, const XML_Char*) {
  static_cast<Builder*>(data)->Refuse("La cabecera XML declara entidades, que no se admiten.");
}

// A reference to an entity that would live in an external DTD, which is never read: it
// is refused rather than silently dropped from the text.
void XMLCALL OnSkippedEntity(void* data, const XML_Char*, int) {
  static_cast<Builder*>(data)->Refuse("La cabecera XML usa entidades que no se admiten.");
}

// One attempt at the text. Returns the expat error code (XML_ERROR_NONE on success);
// `message` receives the text to report.
XML_Error ParseOnce(TXMLArbol& tree, std::string_view utf8, bool wrapped, std::string& message) {
  tree.Clear();
  Builder b;
  b.tree = &tree;
  b.current = &tree.Root();
  b.wrapped = wrapped;

  XML_Parser parser = XML_ParserCreate("UTF-8");
  if (!parser) {
    message = "No hay memoria suficiente para leer la cabecera XML.";
    return XML_ERROR_NO_MEMORY;
  }
  b.parser = parser;
  XML_SetUserData(parser, &b);
  XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
  XML_SetXmlDeclHandler(parser, OnXmlDecl);
  XML_SetElementHandler(parser, OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser, OnCharacters);
  XML_SetCdataSectionHandler(parser, OnCdataStart, OnCdataEnd);
  XML_SetEntityDeclHandler(parser, OnEntityDecl);
  XML_SetSkippedEntityHandler(parser, OnSkippedEntity);

  auto feed = [&](std::string_view part, bool last) {
    return XML_Parse(parser, part.data(), static_cast<int>(part.size()), last ? 1 : 0) == XML_STATUS_OK;
  };
  bool ok;
  if (!wrapped) {
    ok = feed(utf8, true);
  } else {
    // The declaration, when there is one, must stay in front of the wrapper.
    std::string_view decl, body = utf8;
    if (body.substr(0, 5) == "<?xml" && body.size() > 5 && IsXmlBlank(body[5])) {
      const size_t end = body.find("?>");
      if (end != std::string_view::npos) {
        decl = body.substr(0, end + 2);
        body.remove_prefix(end + 2);
      }
    }
    ok = feed(decl, false) && feed("<w>", false) && feed(body, false) && feed("</w>", true);
  }

  XML_Error code = XML_ERROR_NONE;
  if (!ok) {
    code = XML_GetErrorCode(parser);
    if (!b.refusal.empty()) {
      message = b.refusal;
    } else {
      message = "Error en la cabecera XML (línea " + std::to_string(XML_GetCurrentLineNumber(parser)) +
                ", columna " + std::to_string(XML_GetCurrentColumnNumber(parser) + 1) +
                "): " + XML_ErrorString(code);
    }
    if (code == XML_ERROR_NONE) code = XML_ERROR_ABORTED;
  }
  XML_ParserFree(parser);
  return code;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TXMLGenerador

std::string TXMLGenerador::EscapeXml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const Reference* ref = nullptr;
    for (const Reference& r : kReferences)
      if (r.c == c) ref = &r;
    if (ref) out += ref->entity;
    else out += c;
  }
  return out;
}

std::string TXMLGenerador::UnescapeXml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    bool replaced = false;
    if (text[i] == '&') {
      for (const Reference& r : kReferences) {
        if (text.substr(i, r.entity.size()) == r.entity) {
          out += r.c;
          i += r.entity.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

std::string TXMLGenerador::EscapeContent(std::string_view text) {
  if (text.size() <= kMaxPlainContent && text.find_first_of("\n\r\t<") == std::string_view::npos)
    return EscapeXml(text);
  std::string out = "<![CDATA[";
  for (size_t start = 0;;) {
    const size_t end = text.find("]]>", start);
    if (end == std::string_view::npos) {
      out += text.substr(start);
      break;
    }
    // "]]" closes this section and ">" opens the next, so the marker never appears whole.
    out += text.substr(start, end + 2 - start);
    out += "]]><![CDATA[";
    start = end + 2;
  }
  out += "]]>";
  return out;
}

// ---------------------------------------------------------------------------------------
// TXMLEtiqueta

TXMLEtiqueta::TXMLEtiqueta(std::string name, std::string id) : Name(std::move(name)), Id(std::move(id)) {}

TXMLEtiqueta::~TXMLEtiqueta() = default;

TXMLEtiqueta* TXMLEtiqueta::Child(int i) const {
  if (i < 0 || i >= ChildCount()) return nullptr;
  return Children[static_cast<size_t>(i)].get();
}

TXMLEtiqueta* TXMLEtiqueta::AddChild(std::string name, std::string id) {
  auto child = std::make_unique<TXMLEtiqueta>(std::move(name), std::move(id));
  child->Parent = this;
  Children.push_back(std::move(child));
  return Children.back().get();
}

TXMLEtiqueta* TXMLEtiqueta::FindChild(std::string_view name, bool wholeTree) const {
  for (const auto& child : Children) {
    if (child->Name == name) return child.get();
    if (wholeTree) {
      if (TXMLEtiqueta* found = child->FindChild(name, true)) return found;
    }
  }
  return nullptr;
}

std::string TXMLEtiqueta::AttributeValue(std::string_view name) const {
  if (name == "id") return Id;
  for (const std::string& entry : Attributes) {
    const size_t eq = entry.find('=');
    if (eq == std::string::npos || std::string_view(entry).substr(0, eq) != name) continue;
    // name="value": the value lies between the quotes after "=".
    if (entry.size() < eq + 3) return {};
    return TXMLGenerador::UnescapeXml(std::string_view(entry).substr(eq + 2, entry.size() - eq - 3));
  }
  return {};
}

void TXMLEtiqueta::AddAttribute(std::string_view name, std::string_view value) {
  if (name == "id") {
    Id = std::string(value);
    return;
  }
  std::string entry(name);
  entry += "=\"";
  entry += TXMLGenerador::EscapeXml(value);
  entry += '"';
  Attributes.push_back(std::move(entry));
}

std::string TXMLEtiqueta::Serialise(int level, char indent, std::string_view lineBreak) const {
  const std::string pad = indent ? std::string(static_cast<size_t>(level), indent) : std::string();
  std::string out = pad + "<" + Name;
  // Escaped, unlike the other attributes which are stored escaped already: an id holding
  // a quote or an ampersand must not break the header for the next reader.
  if (!Id.empty()) out += " id=\"" + TXMLGenerador::EscapeXml(Id) + "\"";
  for (const std::string& attribute : Attributes) {
    out += ' ';
    out += attribute;
  }
  out += '>';
  if (Children.empty()) {
    out += TXMLGenerador::EscapeContent(Text);
  } else {
    out += lineBreak;
    for (const auto& child : Children) out += child->Serialise(level + 1, indent, lineBreak);
    out += pad;
  }
  out += "</" + Name + ">";
  out += lineBreak;
  return out;
}

// ---------------------------------------------------------------------------------------
// TXMLArbol

TXMLArbol::TXMLArbol() : TXMLArbol(std::string(), std::string()) {}

TXMLArbol::TXMLArbol(std::string indent, std::string lineBreak)
    : Indent(std::move(indent)),
      LineBreak(std::move(lineBreak)),
      root_(std::make_unique<TXMLEtiqueta>(std::string(kRootName))) {}

TXMLArbol::~TXMLArbol() = default;

void TXMLArbol::Clear() {
  root_ = std::make_unique<TXMLEtiqueta>(std::string(kRootName));
  Declaration.clear();
}

void TXMLArbol::ParseText(std::string_view text) {
  Clear();
  // Blank lines and indentation before the first tag are no reason to refuse a header.
  const std::string_view trimmed = TrimXmlBlanks(text);
  if (trimmed.empty()) return;
  const std::string utf8 = Cp1252ToUtf8(trimmed);
  std::string message;
  XML_Error code = ParseOnce(*this, utf8, false, message);
  // A header may hold several elements side by side; XML wants one root, so they are read
  // again inside a wrapper that the tree leaves out.
  if (code == XML_ERROR_JUNK_AFTER_DOC_ELEMENT) {
    std::string wrappedMessage;
    if (ParseOnce(*this, utf8, true, wrappedMessage) == XML_ERROR_NONE) return;
  }
  if (code != XML_ERROR_NONE) {
    Clear();
    throw EXmlError(message);
  }
}

std::string TXMLArbol::AsText() const {
  if (IsEmpty()) return {};
  const char indent = Indent.empty() ? '\0' : Indent.front();
  std::string out;
  if (!Declaration.empty()) out += "<?xml " + Declaration + "?>" + LineBreak;
  for (const auto& child : root_->Children) out += child->Serialise(0, indent, LineBreak);
  return out;
}

void TXMLArbol::WriteToStream(TStream& s) const {
  const std::string text = AsText();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string out(line);
    out += "\r\n";
    s.Write(out);
    start = end + 1;
  }
}

}  // namespace pel
