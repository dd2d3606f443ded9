// The memo record: the full form, the compact body of table cells and the older forms the
// reader still accepts.
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "format/VXStreams.h"
#include "objects/GMemo.h"
#include "objects/GPrimitives.h"
#include "objects/ObjectTestSupport.h"
#include "support/Encoding.h"

namespace pel::test {
namespace {

// Tag, common part (three points) and the fields up to the angle.
std::string MemoHead(std::initializer_list<std::string_view> more) {
  // The head always describes three points and ends on the "0" line, just before the first field
  // that varies per case. The six POINTS numbers are stored as 10000 per unit, as the rectangle
  // record in the base tests shows. The two lines after BRUSH read back as alignment 2, font size
  // 40 and colour 255, as the full-record test asserts.
  std::string out = Lines({"[MEMO]", "POINTS", "3", "10000", "10000", "60000", "10000", "10000", "30000", "PEN", "1",
                           "0", "BRUSH", "16777215", "1", "2", "40", "255", "Arial", "0"});
  // Each extra field is appended with the same CRLF terminator, so the result can be fed straight
  // to ReadAll or a TStream.
  for (std::string_view l : more) (out += l) += "\r\n";
  return out;
}

// A reference dynamic_cast throws std::bad_cast and at() throws std::out_of_range, so a wrong
// class or a missing object fails the test loudly instead of dereferencing null.
TGMemo& AsMemo(TGObjectList& list, size_t i = 0) { return dynamic_cast<TGMemo&>(*list.at(i)); }

TEST(MemoRecord, FullRecordRoundTripsUnchanged) {
  // The fields after the head are VALIGN, AUTOSIZE, the [BOLD] flag, then paragraph lines up to
  // [/MEMO], including an empty one. Then come the [BARRAS] flag, the version, the template line,
  // and a VER-2 trailer giving NoPrint "S" and layer 5, then [/MEMO2].
  const std::string record = MemoHead({"VALIGN 1", "AUTOSIZE SI", "[BOLD]", "S", Doc("Primera línea"), "",
                                       "Tercera", "[/MEMO]", "[BARRAS]", "N", "[VeR]3", "[CALC1.X] kg", "VER-2",
                                       "S", "5", "N", "[/MEMO2]"});
  // A line record follows the memo, so the reader must stop exactly after [/MEMO2] for the second
  // object to parse as TGLinea.
  TGObjectList list = ReadAll(record + Lines({"[LINEA]", "POINTS", "0", "PEN", "1", "0", "BRUSH", "0", "1", "0",
                                              "[/LINEA]"}));
  ASSERT_EQ(list.size(), 2u);
  TGMemo& m = AsMemo(list);
  EXPECT_EQ(m.Alignment, 2);
  EXPECT_EQ(m.GetFontSize(), 40);
  EXPECT_EQ(m.GetColor(), 255);
  EXPECT_EQ(m.VAlign, 1);
  EXPECT_EQ(m.AutoSize, kAutoSizeShrink);
  EXPECT_TRUE(m.Bold);
  // The empty middle line is kept as its own empty paragraph, not dropped.
  EXPECT_EQ(m.Paragraphs, (std::vector<std::string>{Doc("Primera línea"), "", "Tercera"}));
  EXPECT_FALSE(m.Barcode);
  EXPECT_EQ(m.Template, "[CALC1.X] kg");
  EXPECT_TRUE(m.NoPrint);
  EXPECT_EQ(m.Layer, 5);
  EXPECT_STREQ(list[1]->ClassName(), "TGLinea");
  // Byte-for-byte equality shows that the writer emits every field in the same order and spelling
  // the reader accepted, for example "AUTOSIZE SI" and not "AUTOSIZE S".
  EXPECT_EQ(WriteOne(m), record);
}

TEST(MemoRecord, AutoSizeValues) {
  struct Case {
    const char* line;
    int autoSize;
    const char* written;
  } cases[] = {
      {"AUTOSIZE S", 1, "AUTOSIZE SI"}, {"AUTOSIZE N", 0, "AUTOSIZE NO"}, {"AUTOSIZE NO", 0, "AUTOSIZE NO"},
      {"AUTOSIZE SI", 1, "AUTOSIZE SI"}, {"AUTOSIZE 2", 2, "AUTOSIZE 2"}, {"AUTOSIZE X", 0, "AUTOSIZE NO"},
      {"AUTOSIZE", 0, "AUTOSIZE NO"},   {"AUTOSIZE 7", 7, "AUTOSIZE 7"},
  };
  // Reading accepts S/SI as 1 and N/NO as 0, and keeps other numbers such as 2 or 7. Text that is
  // not a number, or a missing value, reads as 0. Writing uses SI or NO for 1 and 0, and digits
  // for anything else.
  for (const Case& c : cases) {
    TGObjectList list = ReadAll(MemoHead({"VALIGN 0", c.line, "[BOLD]", "N", "Hola", "[/MEMO]", "[BARRAS]", "N",
                                          "[VeR]3", "", "VER-2", "N", "0", "N", "[/MEMO2]"}));
    ASSERT_EQ(list.size(), 1u) << c.line;
    EXPECT_EQ(AsMemo(list).AutoSize, c.autoSize) << c.line;
    // The search wraps the expected line in CRLF on both sides, so "AUTOSIZE S" cannot match as a
    // prefix of "AUTOSIZE SI".
    EXPECT_NE(WriteOne(*list[0]).find(std::string("\r\n") + c.written + "\r\n"), std::string::npos) << c.line;
  }
}

TEST(MemoRecord, CompactBodyOfCells) {
  std::vector<std::string> paragraphs = {"Uno", "Dos"};
  TGMemo m(1, 1, 1, 5, 2, &paragraphs);
  m.VAlign = 2;
  m.Template = "[A]";
  m.SetColor(255);
  TStream s;
  m.SaveBody(s);
  WriteLine(s, "siguiente");
  // The compact body uses the short "AUTOSIZE S" form, always writes version [VeR]1 followed by
  // the template line, and has no VER-2 trailer or closing [/MEMO2]. This is why "siguiente"
  // follows the template directly.
  EXPECT_EQ(s.Bytes(), Lines({"[MEMO]", "POINTS", "3", "10000", "10000", "60000", "10000", "10000", "30000", "PEN",
                              "1", "0", "BRUSH", "0", "1", "1", "50", "255", "Arial", "0", "VALIGN 2", "AUTOSIZE S",
                              "[BOLD]", "N", "Uno", "Dos", "[/MEMO]", "[BARRAS]", "N", "[VeR]1", "[A]",
                              "siguiente"}));
  // Read back in place: the reader stops after the template line.
  s.SetPosition(0);
  TGMemo back;
  // CreateFromStream reads from the stream's current position and leaves it just past the last
  // field it used. This is what lets a cell's memo sit in the middle of other data.
  back.CreateFromStream(s);
  EXPECT_EQ(back.Paragraphs, paragraphs);
  EXPECT_EQ(back.VAlign, 2);
  EXPECT_EQ(back.AutoSize, kAutoSizeShrink);
  EXPECT_EQ(back.Template, "[A]");
  EXPECT_EQ(ReadLine(s), "siguiente");

  // kAutoSizeGrow has no compact spelling, so SaveBody writes it as "AUTOSIZE N", the same as no
  // autosize.
  m.AutoSize = kAutoSizeGrow;  // the compact form knows only shrinking or not
  TStream t;
  m.SaveBody(t);
  EXPECT_NE(t.Bytes().find("\r\nAUTOSIZE N\r\n"), std::string::npos);
}

TEST(MemoRecord, VersionsDecideTemplateAndTrailer) {
  // [VeR]2: the trailer is read, but no closing line is skipped to.
  TGObjectList two = ReadAll(MemoHead({"VALIGN 0", "AUTOSIZE NO", "[BOLD]", "N", "Hola", "[/MEMO]", "[BARRAS]", "N",
                                       "[VeR]2", "plantilla", "VER-2", "S", "3", "N", "[PUNTO]", "POINTS", "0", "PEN",
                                       "1", "0", "BRUSH", "0", "1", "VER-2", "N", "0", "N", "[/PUNTO]"}));
  // Two objects result, so after the version 2 trailer the next line, [PUNTO], starts a new
  // record.
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(AsMemo(two).Template, "plantilla");
  EXPECT_TRUE(AsMemo(two).NoPrint);
  EXPECT_EQ(AsMemo(two).Layer, 3);
  EXPECT_STREQ(two[1]->ClassName(), "TGPunto");

  // [VeR]1: a template but no trailer.
  TStream one(MemoHead({"VALIGN 0", "AUTOSIZE NO", "[BOLD]", "N", "Hola", "[/MEMO]", "[BARRAS]", "S", "[VeR]1",
                        "a<INTRO>b", "VER-2", "S", "3", "N"}));
  TGMemo m1;
  m1.CreateFromStream(one);
  // The "<INTRO>" marker in a template line is turned into a CRLF line break when read.
  EXPECT_EQ(m1.Template, "a\r\nb");
  EXPECT_TRUE(m1.Barcode);
  EXPECT_FALSE(m1.NoPrint);
  // Version 1 ends the record at the template, so the VER-2 trailer is left unread and NoPrint
  // keeps its default.
  EXPECT_EQ(ReadLine(one), "VER-2");

  // No version: no template.
  TStream none(MemoHead({"VALIGN 0", "AUTOSIZE NO", "Hola", "[/MEMO]", "plantilla"}));
  TGMemo m0;
  m0.CreateFromStream(none);
  EXPECT_EQ(m0.Template, "");
  EXPECT_EQ(m0.Paragraphs, (std::vector<std::string>{"Hola"}));
  // Without a version line nothing after [/MEMO] belongs to the memo, so the would-be template
  // stays in the stream.
  EXPECT_EQ(ReadLine(none), "plantilla");
}

TEST(MemoRecord, OlderForms) {
  // No VALIGN, no markers: the paragraphs run to "[/MEMO]".
  TGObjectList a = ReadAll(MemoHead({"Uno", "Dos", "[/MEMO]"}));
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(AsMemo(a).Paragraphs, (std::vector<std::string>{"Uno", "Dos"}));
  // A record without VALIGN never reaches the AUTOSIZE field, so AutoSize keeps its default of
  // shrinking.
  EXPECT_EQ(AsMemo(a).AutoSize, kAutoSizeShrink);  // the default
  // An empty memo of that form reads no paragraph lines.
  TStream b(MemoHead({"[/MEMO]", "no es un parrafo"}));
  TGMemo mb;
  mb.CreateFromStream(b);
  EXPECT_TRUE(mb.Paragraphs.empty());
  // When [/MEMO] comes straight after the head, the reader leaves that line unconsumed instead of
  // reading it as an empty paragraph.
  EXPECT_EQ(ReadLine(b), "[/MEMO]");
  // "[BARRAS]" before the paragraphs.
  TGObjectList c = ReadAll(MemoHead({"VALIGN 0", "AUTOSIZE NO", "[BOLD]", "N", "[BARRAS]", "S", "12345", "[/MEMO]",
                                     "[VeR]3", "", "VER-2", "N", "0", "N", "[/MEMO2]"}));
  ASSERT_EQ(c.size(), 1u);
  // Here the [BARRAS] flag comes before the paragraphs, and "12345" is still taken as the only
  // paragraph.
  EXPECT_TRUE(AsMemo(c).Barcode);
  EXPECT_EQ(AsMemo(c).Paragraphs, (std::vector<std::string>{"12345"}));
  // Paragraphs that end at the end of the data.
  TGObjectList d = ReadAll(MemoHead({"VALIGN 0", "AUTOSIZE NO", "Uno"}));
  ASSERT_EQ(d.size(), 1u);
  // Running out of data ends the paragraph list without an error, and the memo is still kept.
  EXPECT_EQ(AsMemo(d).Paragraphs, (std::vector<std::string>{"Uno"}));
}

TEST(MemoRecord, BadVAlignDropsTheMemo) {
  // The shared recorder is cleared first, so the comparison below sees only the message from this
  // read.
  Recorder().Clear();
  TGObjectList list = ReadAll(MemoHead({"VALIGN x", "AUTOSIZE NO", "Hola", "[/MEMO]", "[VeR]3", "", "VER-2", "N",
                                        "0", "N", "[/MEMO2]"}) +
                              Lines({"[PUNTO]", "POINTS", "0", "PEN", "1", "0", "BRUSH", "0", "1", "[/PUNTO]"}));
  // An unreadable VALIGN value drops the whole memo and logs one message. The reader then
  // resynchronises, so the following [PUNTO] is still read.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_STREQ(list[0]->ClassName(), "TGPunto");
  EXPECT_EQ(Recorder().Texts(), (std::vector<std::string>{"Objeto tipo [MEMO] descartado por error en el fichero."}));
  // Leading spaces are fine.
  TGObjectList ok = ReadAll(MemoHead({"VALIGN  2", "AUTOSIZE NO", "Hola", "[/MEMO]"}));
  ASSERT_EQ(ok.size(), 1u);
  // Two spaces before the value still parse, giving VAlign 2.
  EXPECT_EQ(AsMemo(ok).VAlign, 2);
}

TEST(MemoRecord, CloneKeepsEverything) {
  std::vector<std::string> paragraphs = {"Uno", "", "CODIGOBARRAS 123"};
  TGMemo m(3, 2, 2, 8, 4, &paragraphs);
  m.Angle = 0.3;
  m.AutoSize = kAutoSizeGrow;
  m.Barcode = true;
  m.SetBold(true);
  m.Template = "[X]";
  // The clone is checked through its written record, which covers angle, grow autosize, barcode,
  // bold, template and paragraphs in one comparison.
  std::unique_ptr<TGObjeto> copy = CloneObject(m);
  ASSERT_TRUE(copy);
  EXPECT_EQ(WriteOne(*copy), WriteOne(m));
}

}  // namespace
}  // namespace pel::test
