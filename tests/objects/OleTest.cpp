// Embedded objects of other applications: the serialised bytes read raw and written back
// unchanged, the empty container left out of the saved document, a record cut short, and
// the placeholder (dotted box with diagonals) on every surface.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "DrawTestSupport.h"
#include "common/TestSupport.h"
#include "document/GPagina.h"
#include "drawing/DrawingTestSupport.h"
#include "drawing/RecordingCanvas.h"
#include "objects/GOle.h"
#include "objects/GPrimitives.h"
#include "objects/ObjectTestSupport.h"

namespace pel::test {
namespace {

// Bytes no line reader may touch: line breaks, a closing-tag look-alike, NUL and every
// byte value, and no line ending at the end.
std::string AwkwardBytes() {
  // The first 20 bytes of the literal, ending with "VER-2" and the CR after it, then a NUL, all
  // 256 byte values and "fin" without a line end.
  std::string b("\xD0\xCF\x11\xE0\r\n[/OLE]\r\nVER-2\r\n\n\r", 20);
  b.push_back('\0');
  for (int i = 0; i < 256; ++i) b.push_back(static_cast<char>(i));
  return b + "fin";
}

// The common part places the rectangle at (2,3)-(10,8); sizeAndBytes goes in unchanged, so a
// caller decides whether there is a size line and any bytes, and the trailer carries the given
// layer.
std::string OleRecord(const std::string& sizeAndBytes, const std::string& layer = "2") {
  return Lines({"[OLE]", "POINTS", "2", "20000", "30000", "100000", "80000", "PEN", "1", "0", "BRUSH", "16777215",
                "1"}) +
         sizeAndBytes + Lines({"VER-2", "N", layer, "N", "[/OLE]"});
}

// Layer 7 marks this record, so reading it correctly after an OLE record proves the reader resumed
// on the right line.
const std::string kLineAfter = Lines({"[LINEA]", "POINTS", "2", "0", "0", "10000", "10000", "PEN", "1", "0", "BRUSH",
                                      "0", "1", "0", "VER-2", "N", "7", "N", "[/LINEA]"});

TGOle& AsOle(TGObjectList& list, size_t i) { return dynamic_cast<TGOle&>(*list.at(i)); }

// The size line gives the byte count and exactly that many bytes are copied raw; the trailer's
// "VER-2" follows "fin" with no line break, so no line end is expected after the bytes, and
// writing puts none there.
TEST(OleRecord, SerialisedObjectIsCopiedRawAndSavedBackByteForByte) {
  Recorder().Clear();
  const std::string bytes = AwkwardBytes();
  const std::string record = OleRecord(std::to_string(bytes.size()) + "\r\n" + bytes);
  TGObjectList list = ReadAll(record + kLineAfter);
  ASSERT_EQ(list.size(), 2u);
  TGOle& ole = AsOle(list, 0);
  EXPECT_EQ(ole.ContainerBytes(), bytes);
  EXPECT_EQ(ole.State(), TOleState::Loaded);
  EXPECT_STREQ(OleStateName(ole.State()), "Loaded");
  ASSERT_EQ(ole.Points.size(), 2u);
  // "20000" and "80000" divided by 10000 give 2 and 8.
  EXPECT_DOUBLE_EQ(ole.Points[0].X, 2);
  EXPECT_DOUBLE_EQ(ole.Points[1].Y, 8);
  EXPECT_EQ(ole.Layer, 2);
  EXPECT_EQ(list[1]->Layer, 7);  // the next record starts right after the last byte
  EXPECT_EQ(WriteOne(ole), record);
  EXPECT_TRUE(Recorder().Texts().empty());
}

// A size line of 0, a negative number or text all leave the container Empty and consume no bytes,
// so the trailer and the next record still read; the empty object writes nothing.
TEST(OleRecord, EmptyContainerIsReadButWritesNothing) {
  struct Case {
    const char* name;
    std::string sizeLine;
  };
  const Case cases[] = {{"zero", Lines({"0"})}, {"negative", Lines({"-5"})}, {"not a number", Lines({"x"})}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TGObjectList list = ReadAll(OleRecord(c.sizeLine) + kLineAfter);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(AsOle(list, 0).State(), TOleState::Empty);
    EXPECT_EQ(list[1]->Layer, 7);
    EXPECT_EQ(WriteOne(*list[0]), "");
  }
  // No size line at all: the trailer is still read.
  const std::string bare = Lines({"[OLE]", "POINTS", "2", "0", "0", "10000", "10000", "PEN", "1", "0", "BRUSH",
                                  "0", "1", "VER-2", "S", "4", "N", "[/OLE]"});
  TGObjectList list = ReadAll(bare + kLineAfter);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(AsOle(list, 0).State(), TOleState::Empty);
  EXPECT_TRUE(list[0]->NoPrint);
  EXPECT_EQ(list[0]->Layer, 4);
  EXPECT_EQ(list[1]->Layer, 7);
  TGOle fresh(5, 6, 1, 2);
  EXPECT_EQ(WriteOne(fresh), "");
}

// Size 3 takes "abc", then the closing line comes with no trailer, so NoPrint and layer keep their
// defaults.
TEST(OleRecord, OlderRecordWithoutTrailerReadsWithDefaults) {
  const std::string record = Lines({"[OLE]", "POINTS", "2", "0", "0", "10000", "10000", "PEN", "1", "0", "BRUSH",
                                    "0", "1", "3"}) +
                             "abc" + Lines({"[/OLE]"});
  TGObjectList list = ReadAll(record + kLineAfter);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(AsOle(list, 0).ContainerBytes(), "abc");
  EXPECT_EQ(list[0]->Layer, 0);
  EXPECT_FALSE(list[0]->NoPrint);
  EXPECT_EQ(list[1]->Layer, 7);
}

// The LINEA comes first and the OLE record asks for more bytes than remain, so only the LINEA is
// returned and the factory's drop message is recorded once.
TEST(OleRecord, SizeBeyondTheEndDropsTheObjectWithTheFactoryMessage) {
  Recorder().Clear();
  TGObjectList list = ReadAll(kLineAfter + OleRecord(Lines({"999999"}) + "abc"));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->Tag(), ObjectTag::Linea);
  EXPECT_EQ(Recorder().Texts(),
            (std::vector<std::string>{"Objeto tipo [OLE] descartado por error en el fichero."}));
}

// Corners given as (5,6) and (1,2) are stored as the lower (1,2) first and (5,6) second, and an
// object built this way has both point limits at 2.
TEST(OleRecord, GeometryConstructorNormalisesTheRectangle) {
  TGOle ole(5, 6, 1, 2);
  ASSERT_EQ(ole.Points.size(), 2u);
  EXPECT_DOUBLE_EQ(ole.Points[0].X, 1);
  EXPECT_DOUBLE_EQ(ole.Points[0].Y, 2);
  EXPECT_DOUBLE_EQ(ole.Points[1].X, 5);
  EXPECT_DOUBLE_EQ(ole.Points[1].Y, 6);
  EXPECT_EQ(ole.MaxPoints, 2);
  EXPECT_EQ(ole.MinPoints, 2);
  EXPECT_EQ(ole.State(), TOleState::Empty);
  EXPECT_STREQ(OleStateName(TOleState::UIActive), "UIActive");
}

// Loading reads three objects on the first sheet; saving must reproduce the file minus the empty
// OLE record, and a second load and save gives two objects and the same bytes.
TEST(OleDocument, SavesBackUnchangedWithoutItsEmptyObject) {
  const std::string original = ReadFileBytes(DataPath("ole_objects.vxg"));
  ASSERT_FALSE(original.empty());
  Recorder().Clear();
  TGPagina doc;
  TStream in(original);
  ASSERT_TRUE(doc.LoadFromStream(in));
  ASSERT_EQ(doc.Sheet(0)->ObjectCount(), 3);
  TStream out;
  doc.SaveToStream(out);

  // The empty object is the record whose size line is 0.
  const std::string emptyStart = "[OLE]\r\nPOINTS\r\n2\r\n20000\r\n100000\r\n";
  const size_t from = original.find(emptyStart);
  ASSERT_NE(from, std::string::npos);
  // Adding 8, the length of "[/OLE]\r\n", makes the erased span end after the record's closing
  // line.
  const size_t to = original.find("[/OLE]\r\n", from) + 8;
  std::string expected = original;
  expected.erase(from, to - from);
  EXPECT_EQ(out.Bytes(), expected);

  TGPagina again;
  TStream in2(out.Bytes());
  ASSERT_TRUE(again.LoadFromStream(in2));
  EXPECT_EQ(again.Sheet(0)->ObjectCount(), 2);
  TStream out2;
  again.SaveToStream(out2);
  EXPECT_EQ(out2.Bytes(), expected);
  EXPECT_TRUE(Recorder().Texts().empty());
}

// Drawn binds a surface to a 21 by 29.7 page on a 1000 by 1414 recording target, drops the calls
// made for the desk and page, then keeps only lines, rectangles and pictures, each marked "
// dotted" when drawn with a dotted pen.
class OleDraw : public ::testing::Test {
 protected:
  // Lines, rectangles and pictures drawn, with their pen style.
  std::vector<std::string> Drawn(TTargetKind kind, TGOle& ole, int fast) {
    RecordingCanvas canvas;
    FakeTarget target{kind, 1000, 1414, &canvas};
    TGLaser surface;
    surface.Create(&target, 21, 29.7);
    canvas.Calls.clear();  // the desk and the page
    surface.FastDraw = fast;
    ole.Draw(surface);
    std::vector<std::string> out;
    for (const TCanvasCall& c : canvas.Calls) {
      if (c.Op != "Line" && c.Op != "Rectangle" && c.Op != "StretchDraw") continue;
      out.push_back(c.Op + (c.PenStyle == kPenDotted ? " dotted" : ""));
      if (c.Op == "Rectangle") {
        EXPECT_EQ(c.BrushStyle, kFillNone);
        EXPECT_EQ(c.PenColor, 0);
      }
    }
    return out;
  }
  // One dotted outline and two dotted diagonals.
  const std::vector<std::string> placeholder{"Rectangle dotted", "Line dotted", "Line dotted"};
};

TEST_F(OleDraw, WithoutSnapshotEverySurfaceShowsThePlaceholder) {
  TGOle ole(2, 3, 10, 5);
  ole.SetContainerBytes("abc");
  for (TTargetKind kind : {TTargetKind::Screen, TTargetKind::Printer}) {
    SCOPED_TRACE(kind == TTargetKind::Screen ? "screen" : "paper");
    EXPECT_EQ(Drawn(kind, ole, 0), placeholder);
    EXPECT_EQ(Drawn(kind, ole, 1), placeholder);
  }
  ole.Hidden = true;
  EXPECT_TRUE(Drawn(TTargetKind::Screen, ole, 0).empty());
}

// A 4 by 2 red PNG made in memory becomes the snapshot: FastDraw 1 still draws the placeholder,
// while FastDraw 0 stretches the picture on screen and on paper alike.
TEST_F(OleDraw, FastDrawShowsThePlaceholderEvenWithASnapshot) {
  TGOle ole(2, 3, 10, 5);
  QImage image(4, 2, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  ole.Snapshot.LoadFromBytes(std::string(data.constData(), static_cast<size_t>(data.size())), "PNG");
  EXPECT_EQ(Drawn(TTargetKind::Screen, ole, 1), placeholder);
  EXPECT_EQ(Drawn(TTargetKind::Screen, ole, 0), (std::vector<std::string>{"StretchDraw"}));
  EXPECT_EQ(Drawn(TTargetKind::Printer, ole, 0), (std::vector<std::string>{"StretchDraw"}));
}

TEST(OleDrawPixels, PlaceholderOnPaperIsABlackDottedBoxWithDiagonals) {
  PageImage page(TTargetKind::Printer);
  TGOle ole(2, 3, 10, 7);
  ole.Draw(page.surface);
  // Somewhere along each edge and each diagonal there is black; the inside elsewhere is white.
  auto inkNear = [&](double x, double y) {
    for (int dx = -3; dx <= 3; ++dx)
      for (int dy = -3; dy <= 3; ++dy)
        if (page.Pixel(page.X(x) + dx, page.Y(y) + dy) == kBlack) return true;
    return false;
  };
  EXPECT_TRUE(inkNear(6, 3));
  EXPECT_TRUE(inkNear(6, 7));
  EXPECT_TRUE(inkNear(2, 5));
  EXPECT_TRUE(inkNear(10, 5));
  // Slope 4/8 from (2,3): x 4 gives y 4; from (2,7) going down, x 4 gives y 6; at x 6 both
  // diagonals are at y 5, so (6,4) stays white.
  EXPECT_TRUE(inkNear(4, 4));   // on the diagonal from (2,3) to (10,7)
  EXPECT_TRUE(inkNear(4, 6));   // on the diagonal from (2,7) to (10,3)
  EXPECT_EQ(page.At(6, 4), kWhite);
  EXPECT_EQ(page.At(12, 5), kWhite);
}

}  // namespace
}  // namespace pel::test
