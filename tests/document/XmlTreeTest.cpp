// The header tree: reading with expat, escaping and CDATA rules, writing back, and the
// texts it must refuse without harm.
#include <gtest/gtest.h>

#include <string>

#include "common/TestSupport.h"
#include "format/VXStreams.h"
#include "format/XMLArbol.h"
#include "support/Encoding.h"

namespace pel::test {
namespace {

TEST(XmlTree, ElementWithIdAttributesAndChildReadsAndWritesBack) {
  TXMLArbol tree;
  tree.ParseText("<doc a=\"x&amp;y\" id=\"7\"><b>t</b></doc>");
  ASSERT_EQ(tree.Root().ChildCount(), 1);
  EXPECT_EQ(tree.Root().Name, "<RAIZ>");
  TXMLEtiqueta& doc = *tree.Root().Child(0);
  EXPECT_EQ(doc.Name, "doc");
  EXPECT_EQ(doc.Id, "7");
  EXPECT_EQ(doc.Attributes, std::vector<std::string>{"a=\"x&amp;y\""});
  EXPECT_EQ(doc.AttributeValue("a"), "x&y");
  EXPECT_EQ(doc.AttributeValue("id"), "7");
  EXPECT_EQ(doc.AttributeValue("z"), "");
  ASSERT_EQ(doc.ChildCount(), 1);
  EXPECT_EQ(doc.Child(0)->Name, "b");
  EXPECT_EQ(doc.Child(0)->Text, "t");
  EXPECT_EQ(doc.Child(0)->Parent, &doc);
  // The id is written first.
  EXPECT_EQ(tree.AsText(), "<doc id=\"7\" a=\"x&amp;y\"><b>t</b></doc>");
}

TEST(XmlTree, ContentIsEscapedOrWrappedInCdata) {
  const std::string plain200(200, 'x'), plain201(201, 'x');
  const struct {
    std::string text;
    std::string written;
  } cases[] = {
      {"a&b 'c' \"d\" >", "a&amp;b &apos;c&apos; &quot;d&quot; &gt;"},
      {"a<b", "<![CDATA[a<b]]>"},
      {plain200, plain200},
      {plain201, "<![CDATA[" + plain201 + "]]>"},
      {"uno\ndos", "<![CDATA[uno\ndos]]>"},
      {"a\tb", "<![CDATA[a\tb]]>"},
      {"", ""},
      // The end marker inside a section is split over two sections.
      {"<x]]>y", "<![CDATA[<x]]]]><![CDATA[>y]]>"},
  };
  for (const auto& c : cases) EXPECT_EQ(TXMLGenerador::EscapeContent(c.text), c.written) << c.text;
}

TEST(XmlTree, UnescapingUndoesEscapingExactly) {
  const struct {
    const char* escaped;
    const char* text;
  } cases[] = {
      {"a&amp;b", "a&b"},
      {"&lt;&gt;&apos;&quot;", "<>'\""},
      // An escaped reference comes back as the reference, not as its character.
      {"&amp;lt;", "&lt;"},
      {"&amp;amp;", "&amp;"},
      {"&copy; & &", "&copy; & &"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TXMLGenerador::UnescapeXml(c.escaped), c.text) << c.escaped;
    if (std::string(c.escaped).find("&copy;") == std::string::npos)
      EXPECT_EQ(TXMLGenerador::EscapeXml(c.text), c.escaped) << c.text;
  }
}

// Whatever the tree holds survives being written and read again.
TEST(XmlTree, AwkwardValuesSurviveARoundTrip) {
  TXMLArbol tree;
  TXMLEtiqueta* doc = tree.Root().AddChild("doc", "a\"b&c<d");
  doc->AddAttribute("nota", "1 < 2 & \"3\"");
  TXMLEtiqueta* largo = doc->AddChild("largo");
  largo->Text = std::string(150, 'x') + "]]>" + std::string(100, 'y') + "<";
  doc->AddChild("acentos")->Text = Doc("Año 2021 · 5 € ñ");
  doc->AddChild("dos")->Text = "  con blancos\n  y dos lineas ";

  TXMLArbol again;
  again.ParseText(tree.AsText());
  const TXMLEtiqueta* d = again.Root().FindChild("doc");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Id, "a\"b&c<d");
  EXPECT_EQ(d->AttributeValue("nota"), "1 < 2 & \"3\"");
  EXPECT_EQ(d->FindChild("largo")->Text, largo->Text);
  EXPECT_EQ(d->FindChild("acentos")->Text, Doc("Año 2021 · 5 € ñ"));
  // CDATA keeps its text as it is, blanks included.
  EXPECT_EQ(d->FindChild("dos")->Text, "  con blancos\n  y dos lineas ");
  EXPECT_EQ(again.AsText(), tree.AsText());
}

TEST(XmlTree, ContentIsTrimmedAndLayoutIgnored) {
  TXMLArbol tree;
  tree.ParseText("\r\n  <doc>\r\n  <a>  uno  </a>\r\n  <b><![CDATA[  dos ]]></b>\r\n"
                 "  <c>x<!-- nota -->y</c><?pi algo?>\r\n</doc>\r\n");
  const TXMLEtiqueta& doc = *tree.Root().Child(0);
  ASSERT_EQ(doc.ChildCount(), 3);
  EXPECT_EQ(doc.Child(0)->Text, "uno");
  EXPECT_EQ(doc.Child(1)->Text, "  dos ");
  EXPECT_EQ(doc.Child(2)->Text, "xy");
  EXPECT_EQ(tree.AsText(), "<doc><a>uno</a><b>  dos </b><c>xy</c></doc>");
}

// The declaration is kept and written back; empty-element tags are kept as elements, so
// that no attribute of the header is lost on saving.
TEST(XmlTree, DeclarationAndEmptyElementsAreKept) {
  TXMLArbol tree;
  tree.ParseText("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<doc><firma nombre=\"A &amp; B\"/></doc>");
  EXPECT_EQ(tree.Declaration, "version=\"1.0\" encoding=\"ISO-8859-1\"");
  const TXMLEtiqueta* firma = tree.Root().FindChild("firma", true);
  ASSERT_NE(firma, nullptr);
  EXPECT_EQ(firma->AttributeValue("nombre"), "A & B");
  EXPECT_EQ(tree.AsText(),
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><doc><firma nombre=\"A &amp; B\"></firma></doc>");
  EXPECT_EQ(tree.Root().FindChild("firma"), nullptr) << "not a direct child of the root";

  tree.Clear();
  EXPECT_TRUE(tree.IsEmpty());
  EXPECT_EQ(tree.Declaration, "");
  EXPECT_EQ(tree.AsText(), "");
}

TEST(XmlTree, SeveralTopLevelElements) {
  TXMLArbol tree;
  tree.ParseText("<?xml version=\"1.0\"?><a>1</a><b id=\"2\">dos</b>");
  ASSERT_EQ(tree.Root().ChildCount(), 2);
  EXPECT_EQ(tree.Root().Child(1)->Id, "2");
  EXPECT_EQ(tree.Root().Child(0)->Parent, &tree.Root());
  EXPECT_EQ(tree.AsText(), "<?xml version=\"1.0\"?><a>1</a><b id=\"2\">dos</b>");
}

// Texts that are not a usable tree are refused with a reason and leave the tree empty:
// the document then keeps its header as plain text.
TEST(XmlTree, UnusableTextsAreRefused) {
  std::string deep;
  for (int i = 0; i < TXMLArbol::kMaxDepth + 1; ++i) deep += "<n>";
  for (int i = 0; i < TXMLArbol::kMaxDepth + 1; ++i) deep += "</n>";
  const struct {
    const char* name;
    std::string text;
    const char* message;
  } cases[] = {
      {"plain text", "Laboratorio Central", "Error en la cabecera XML (línea 1, columna 1): syntax error"},
      {"unclosed", "<doc><a>1</a>", nullptr},
      {"loose text beside elements", "<a>1</a> nota suelta", nullptr},
      {"entity expansion",
       "<!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
       "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><d>&c;&c;&c;</d>",
       "La cabecera XML declara entidades, que no se admiten."},
      {"external entity", "<!DOCTYPE d [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><d>&x;</d>",
       "La cabecera XML declara entidades, que no se admiten."},
      {"external DTD", "<!DOCTYPE d SYSTEM \"file:///etc/passwd\"><d>&x;</d>",
       "La cabecera XML usa entidades que no se admiten."},
      {"too deep", deep, "La cabecera XML tiene demasiados niveles de anidamiento."},
  };
  for (const auto& c : cases) {
    TXMLArbol tree;
    tree.ParseText("<previo>1</previo>");
    try {
      tree.ParseText(c.text);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const EXmlError& e) {
      if (c.message) EXPECT_EQ(std::string(e.what()), c.message) << c.name;
    }
    EXPECT_TRUE(tree.IsEmpty()) << c.name;
    EXPECT_EQ(tree.AsText(), "") << c.name;
  }

  // Nesting up to the limit is fine; blank text is an empty tree, not an error.
  std::string limit;
  for (int i = 0; i < TXMLArbol::kMaxDepth; ++i) limit += "<n>";
  for (int i = 0; i < TXMLArbol::kMaxDepth; ++i) limit += "</n>";
  TXMLArbol tree;
  EXPECT_NO_THROW(tree.ParseText(limit));
  EXPECT_EQ(tree.AsText(), limit);
  EXPECT_NO_THROW(tree.ParseText(" \r\n "));
  EXPECT_TRUE(tree.IsEmpty());
}

TEST(XmlTree, WritingToTheStream) {
  TXMLArbol header;
  {
    TStream s;
    header.WriteToStream(s);
    EXPECT_EQ(s.Bytes(), "") << "an empty tree writes nothing";
  }
  header.ParseText("<doc><a>1</a><b><![CDATA[x\ny]]></b></doc>");
  {
    // One line per line break of the text, without the value escape of ordinary lines.
    TStream s;
    header.WriteToStream(s);
    EXPECT_EQ(s.Bytes(), "<doc><a>1</a><b><![CDATA[x\r\ny]]></b></doc>\r\n");
  }

  TXMLArbol pretty("\t", "\r\n");
  pretty.ParseText("<doc><a>1</a><c><d>2</d></c></doc>");
  EXPECT_EQ(pretty.AsText(), "<doc>\r\n\t<a>1</a>\r\n\t<c>\r\n\t\t<d>2</d>\r\n\t</c>\r\n</doc>\r\n");
  TStream s;
  pretty.WriteToStream(s);
  EXPECT_EQ(s.Bytes(), "<doc>\r\n\t<a>1</a>\r\n\t<c>\r\n\t\t<d>2</d>\r\n\t</c>\r\n</doc>\r\n");
}

TEST(XmlTree, FindingElements) {
  TXMLArbol tree;
  tree.ParseText("<doc><a><x>1</x></a><b><x>2</x></b><x>3</x></doc>");
  const TXMLEtiqueta& doc = *tree.Root().Child(0);
  EXPECT_EQ(doc.FindChild("x")->Text, "3");
  EXPECT_EQ(doc.FindChild("x", true)->Text, "1") << "depth first";
  EXPECT_EQ(tree.Root().FindChild("x"), nullptr);
  EXPECT_EQ(doc.Child(-1), nullptr);
  EXPECT_EQ(doc.Child(3), nullptr);
}

}  // namespace
}  // namespace pel::test
