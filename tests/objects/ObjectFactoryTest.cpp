// The object factory: tag table, stop lines, skipping and dropping damaged records.
#include <gtest/gtest.h>

#include <set>

#include "common/TestSupport.h"
#include "objects/GPrimitives.h"
#include "objects/ObjectTestSupport.h"

namespace pel::test {
namespace {

const std::string kGoodPoint = Lines({"[PUNTO]", "POINTS", "1", "10000", "20000", "PEN", "1",
                                      "0", "BRUSH", "0", "1", "VER-2", "N", "0", "N", "[/PUNTO]"});

// A record of the tag with a plain body; classes with fields of their own read what
// they can of it.
std::string PlainRecord(const std::string& name) {
  return Lines({"[" + name + "]", "POINTS", "0", "PEN", "1", "0", "BRUSH", "0", "1", "0",
                "VER-2", "N", "0", "N", "[/" + name + "]"});
}

TEST(ObjectFactory, TagTableListsTheTwentyTagsInReadingOrder) {
  const char* expected[] = {"NEWPAG", "PUNTO", "LINEA", "POLILINEA", "POLIGONO", "RECTANGULO",
                            "TEXTO", "MEMO", "PARABOLA", "GRUPO", "OLE", "BITMAP", "SPLINE",
                            "CIRCULO", "CALC", "RECTA", "TABLA", "CELDA", "GRAFICA", "FUNCION"};
  const auto table = ObjectTagTable();
  ASSERT_EQ(table.size(), std::size(expected));
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_STREQ(table[i].name, expected[i]);
    EXPECT_EQ(ObjectTagLine(table[i].tag), std::string("[") + expected[i] + "]");
  }
  EXPECT_STREQ(ObjectTagName(ObjectTag::Unknown), "UNKNOW");
}

// Every available class builds from its tag, writes its own tag line and closing line,
// and reads back as the same class; tags whose class is not available are skipped like
// unknown records.
TEST(ObjectFactory, EveryTableEntryReadsAndWritesItsOwnTag) {
  Recorder().Clear();
  for (const ObjectTagEntry& e : ObjectTagTable()) {
    SCOPED_TRACE(e.name);
    if (e.tag == ObjectTag::NewPag) continue;
    if (!e.create) {
      // No closing line: "[/GRUPO]" would end the list rather than be skipped.
      TGObjectList list = ReadAll(Lines({std::string("[") + e.name + "]", "POINTS", "0"}) +
                                  kGoodPoint + Lines({"[/OBJECTS]"}));
      ASSERT_EQ(list.size(), 1u);
      EXPECT_EQ(list[0]->Tag(), ObjectTag::Punto);
      continue;
    }
    TGObjectList list = ReadAll(PlainRecord(e.name) + kGoodPoint + Lines({"[/OBJECTS]"}));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->Tag(), e.tag);
    EXPECT_STREQ(list[0]->ClassName(), e.className);
    if (e.tag == ObjectTag::Ole) {
      // A record without an embedded object leaves the container empty, and an empty
      // container is not written at all (full records are covered by the OLE tests).
      EXPECT_EQ(WriteOne(*list[0]), "");
      continue;
    }
    const std::string written = WriteOne(*list[0]);
    if (e.tag == ObjectTag::Celda) {
      // A cell outside a table is read, but only its table writes it.
      EXPECT_EQ(written, "");
      continue;
    }
    EXPECT_EQ(written.rfind("[" + std::string(e.name) + "]\r\n", 0), 0u) << written;
    EXPECT_NE(written.find("[/" + std::string(e.name) + "]\r\n"), std::string::npos) << written;
    TGObjectList again = ReadAll(written + Lines({"[/OBJECTS]"}));
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(WriteOne(*again[0]), written);
  }
  EXPECT_TRUE(Recorder().Texts().empty());
}

TEST(ObjectFactory, NewPageIsOneLineWithoutBody) {
  TStream s(Lines({"[NEWPAG]", "MARGENES", "1"}));
  auto object = ReadObject(s);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->Tag(), ObjectTag::NewPag);
  EXPECT_NE(dynamic_cast<TGNewPag*>(object.get()), nullptr);
  EXPECT_EQ(ReadLine(s), "MARGENES");

  // Written, it is an "[UNKNOW]" record that the reader passes over.
  const std::string written = WriteOne(*object);
  EXPECT_EQ(written.rfind("[UNKNOW]\r\n", 0), 0u);
  TGObjectList list = ReadAll(written + kGoodPoint + Lines({"[/OBJECTS]"}));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->Tag(), ObjectTag::Punto);
}

TEST(ObjectFactory, SkipsWhatIsNoExactTag) {
  // Lower-case tags, stray text, blank lines, closing lines of other records and unknown
  // tags are passed over together with everything up to the next known tag.
  const std::string bytes = Lines({"", "texto suelto", "[linea]", "POINTS", "2", "0", "0", "1",
                                   "1", "[/linea]", " [PUNTO]", "[PUNTO] ", "[DESCONOCIDO]",
                                   "VER-2", "[/LINEA]"}) +
                            kGoodPoint + Lines({"[/OBJECTS]"});
  TStream s(bytes);
  auto object = ReadObject(s);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->Tag(), ObjectTag::Punto);
  EXPECT_DOUBLE_EQ(object->Points[0].Y, 2.0);
  EXPECT_EQ(ReadObject(s), nullptr);
  EXPECT_TRUE(AtEndOfStream(s));
}

TEST(ObjectFactory, StopLinesAndTheEndOfTheStreamEndTheList) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string lineAfter;
  };
  const Case cases[] = {
      {"objects end", Lines({"[/OBJECTS]", "[MUECHECKSUM]"}), "[MUECHECKSUM]"},
      {"group end at document level", Lines({"[/GRUPO]"}) + kGoodPoint, "[PUNTO]"},
      {"tag as the last line", "[PUNTO]", ""},
      {"tag as the last terminated line", Lines({"[PUNTO]"}), ""},
      {"empty stream", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TStream s(c.bytes);
    EXPECT_EQ(ReadObject(s), nullptr);
    EXPECT_EQ(ReadLine(s), c.lineAfter);
  }
}

TEST(ObjectFactory, DamagedRecordIsDroppedWithAMessageAndReadingGoesOn) {
  Recorder().Clear();
  const std::string badLine = Lines({"[LINEA]", "POINTS", "2", "0", "0", "10000", "0", "PEN",
                                     "1", "0", "BRUSH", "0", "1", "uno", "VER-2", "N", "0", "N",
                                     "[/LINEA]"});
  const std::string goodLine = Lines({"[LINEA]", "POINTS", "2", "0", "0", "10000", "0", "PEN",
                                      "7", "0", "BRUSH", "0", "1", "1", "VER-2", "N", "0", "N",
                                      "[/LINEA]"});
  TGObjectList list = ReadAll(kGoodPoint + badLine + goodLine + Lines({"[/OBJECTS]"}));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->Tag(), ObjectTag::Punto);
  auto& line = dynamic_cast<TGLinea&>(*list[1]);
  EXPECT_EQ(line.Pen.Width, 7);
  EXPECT_EQ(line.LineStyle, 1);
  EXPECT_EQ(Recorder().Texts(),
            std::vector<std::string>{"Objeto tipo [LINEA] descartado por error en el fichero."});
}

TEST(ObjectFactory, LineStyleIsReadStrictly) {
  struct Case {
    const char* text;
    bool accepted;
    int value;
  };
  const Case cases[] = {{"0", true, 0},   {"1", true, 1},     {"-3", true, -3}, {"", false, 0},
                        {"1.0", false, 0}, {"1a", false, 0}, {"abc", false, 0},
                        {"99999999999", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Recorder().Clear();
    TGObjectList list = ReadAll(Lines({"[LINEA]", "POINTS", "0", "PEN", "1", "0", "BRUSH", "0",
                                       "1", c.text, "VER-2", "N", "0", "N", "[/LINEA]",
                                       "[/OBJECTS]"}));
    ASSERT_EQ(list.size(), c.accepted ? 1u : 0u);
    if (c.accepted) {
      EXPECT_EQ(dynamic_cast<TGLinea&>(*list[0]).LineStyle, c.value);
    }
    EXPECT_EQ(Recorder().Texts().size(), c.accepted ? 0u : 1u);
  }
}

TEST(ObjectFactory, ObjectRunRewindsToWhereTheFinalCallBegan) {
  // A group reads its children as a run and then reads its own trailer and closing line.
  TStream s(kGoodPoint + kGoodPoint + Lines({"VER-2", "S", "5", "N", "[/GRUPO]", "[PUNTO]"}));
  TGObjectList children;
  ReadObjectRun(s, children);
  EXPECT_EQ(children.size(), 2u);
  EXPECT_EQ(ReadLine(s), "VER-2");
  SkipToLine(s, "[/");
  EXPECT_EQ(ReadLine(s), "[PUNTO]");
}

}  // namespace
}  // namespace pel::test
