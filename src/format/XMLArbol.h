#pragma once
// The small XML tree of a document header: elements with a name, an optional "id", other
// attributes kept escaped in document order, text and children. Read with expat (no DTD
// loading, no external entities, no entity declarations at all) and written back as the
// header stores it: one line when the tree's indent and line-break strings are empty.
//
// Text is Windows-1252 throughout; the parser sees it as such whatever the declaration
// says, so that every byte of a header comes back as it was.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/Errors.h"

namespace pel {

class TStream;

// Escaping rules of the header tree.
class TXMLGenerador {
 public:
  // "&" "<" ">" "'" and "\"" as entity references.
  static std::string EscapeXml(std::string_view text);
  // The five references back to their characters, in one pass, so that an escaped
  // reference ("&amp;lt;") comes back as the text it was ("&lt;"), not as "<".
  static std::string UnescapeXml(std::string_view text);
  // Element content: escaped when it has at most 200 characters and no line break, tab
  // or "<"; otherwise a CDATA section (a "]]>" inside is split over two sections).
  static std::string EscapeContent(std::string_view text);
};

// The header cannot be read as XML. The message (UTF-8) names the line, column and reason.
class EXmlError : public EVXException {
 public:
  using EVXException::EVXException;
};

class TXMLEtiqueta {
 public:
  explicit TXMLEtiqueta(std::string name = {}, std::string id = {});
  ~TXMLEtiqueta();
  TXMLEtiqueta(const TXMLEtiqueta&) = delete;
  TXMLEtiqueta& operator=(const TXMLEtiqueta&) = delete;

  std::string Name;
  // The "id" attribute's value as read (references resolved), or empty.
  std::string Id;
  // Character content; an element with children is written without it.
  std::string Text;
  // name="escaped value" per attribute other than "id", in document order.
  std::vector<std::string> Attributes;
  // Owned, in document order.
  std::vector<std::unique_ptr<TXMLEtiqueta>> Children;
  // The element this one belongs to; null for the root.
  TXMLEtiqueta* Parent = nullptr;

  int ChildCount() const { return static_cast<int>(Children.size()); }
  // Null when i is out of range.
  TXMLEtiqueta* Child(int i) const;
  // Appends a new element and returns it (owned by this one).
  TXMLEtiqueta* AddChild(std::string name, std::string id = {});
  // The first child called `name`; with wholeTree, the first such element of the subtree,
  // depth first. Null when there is none.
  TXMLEtiqueta* FindChild(std::string_view name, bool wholeTree = false) const;
  // The unescaped value of attribute `name` ("id" included); empty when absent.
  std::string AttributeValue(std::string_view name) const;
  // Appends the attribute with its value escaped (an "id" sets Id instead).
  void AddAttribute(std::string_view name, std::string_view value);
  // The element and its subtree at nesting level `level`, indented with `indent` (0 for
  // none) and lines ended by `lineBreak`.
  std::string Serialise(int level, char indent, std::string_view lineBreak) const;
};

class TXMLArbol {
 public:
  // The name of the root element, which is never written itself.
  static constexpr std::string_view kRootName = "<RAIZ>";
  // Trees nested deeper than this are refused: no real header comes near it, and it keeps
  // writing and freeing the tree from running out of stack.
  static constexpr int kMaxDepth = 256;

  // Empty indent and line break: the document header form.
  TXMLArbol();
  TXMLArbol(std::string indent, std::string lineBreak);
  ~TXMLArbol();
  TXMLArbol(const TXMLArbol&) = delete;
  TXMLArbol& operator=(const TXMLArbol&) = delete;

  // Written before each level of nesting (its first character) and after each element.
  std::string Indent;
  std::string LineBreak;
  // The attributes of the XML declaration read (version="1.0" encoding="..."), or empty
  // when the text had none. Written back in front of the elements.
  std::string Declaration;

  TXMLEtiqueta& Root() { return *root_; }
  const TXMLEtiqueta& Root() const { return *root_; }
  bool IsEmpty() const { return root_->Children.empty(); }

  // A new empty root; the declaration is forgotten.
  void Clear();
  // Builds the tree from `text` (LF or CR LF line breaks). Several top-level elements are
  // accepted. Throws EXmlError when the text is not well-formed, declares entities or
  // nests deeper than kMaxDepth; the tree is then empty.
  void ParseText(std::string_view text);
  // The declaration (when one was read) and every top-level element.
  std::string AsText() const;
  // AsText as raw lines, each ended by CR LF (no line-break escape); nothing when empty.
  void WriteToStream(TStream& s) const;

 private:
  std::unique_ptr<TXMLEtiqueta> root_;
};

}  // namespace pel
