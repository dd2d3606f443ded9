// Hostile documents: each goes past one of the loading bounds, is told about in one
// message, and keeps what came before the bound (and, for per-sheet bounds, the sheets
// after it).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/TestSupport.h"
#include "document/GPagina.h"
#include "format/VXStreams.h"
#include "objects/GMemo.h"
#include "objects/GObjeto.h"
#include "objects/GPrimitives.h"
#include "objects/ReadLimits.h"

namespace pel {
namespace {

using test::Recorder;

// Builds the preamble of a document: an empty header, then [TAM] with the page width and height in
// cm, then the opening of [OBJECTS]. Width and height are passed as text, so a case can write
// values such as "1E300" exactly as the file would hold them.
std::string Head(const std::string& width = "21", const std::string& height = "29.7") {
  return "[HEADER]\r\n\r\n[/HEADER]\r\n[TAM]\r\n" + width + "\r\n" + height + "\r\n[OBJECTS]\r\n";
}
const std::string kTail = "[/OBJECTS]\r\n";

// A one-point [PUNTO] record at (x, x) with a width-1 pen. On load the value is scaled: the
// sheet-two check reads X as 2 for Point(20000).
std::string Point(int x = 10000) {
  const std::string v = std::to_string(x);
  return "[PUNTO]\r\nPOINTS\r\n1\r\n" + v + "\r\n" + v + "\r\nPEN\r\n1\r\n0\r\nBRUSH\r\n0\r\n0\r\n[/PUNTO]\r\n";
}

// The declared count always matches the pairs that follow, so a bound is passed by real data and
// not only by a claimed count.
std::string Polyline(int64_t points) {
  std::string r = "[POLILINEA]\r\nPOINTS\r\n" + std::to_string(points) + "\r\n";
  for (int64_t i = 0; i < points; ++i) r += "1000\r\n2000\r\n";
  return r + "PEN\r\n1\r\n0\r\nBRUSH\r\n0\r\n0\r\n[/POLILINEA]\r\n";
}

// A memo with a two-point frame, a pen, a brush and font fields, followed by one "linea" paragraph
// per line.
std::string Memo(size_t lines) {
  std::string r = "[MEMO]\r\nPOINTS\r\n2\r\n10000\r\n10000\r\n50000\r\n50000\r\n"
                  "PEN\r\n1\r\n0\r\nBRUSH\r\n0\r\n0\r\n0\r\n10\r\n0\r\nArial\r\n0\r\n";
  for (size_t i = 0; i < lines; ++i) r += "linea\r\n";
  return r + "[/MEMO]\r\n";
}

// `times` must not be negative, because it is cast to size_t for the single reserve.
std::string Repeat(const std::string& part, int64_t times) {
  std::string r;
  r.reserve(part.size() * static_cast<size_t>(times));
  for (int64_t i = 0; i < times; ++i) r += part;
  return r;
}

// `sheet` is a zero-based index into the loaded sheets.
size_t ObjectCount(const TGPagina& doc, int sheet) { return doc.Sheet(sheet)->Objects().size(); }

// Each case holds a document builder, the one message the load must record, and a check on what
// survived.
TEST(LoadLimits, HostileDocumentsStopAtTheirBoundAndKeepTheRest) {
  const struct {
    const char* name;
    std::function<std::string()> document;
    std::string message;
    std::function<void(const TGPagina&)> kept;
  } cases[] = {
      {"page wider than any paper",
       [] { return Head("5000", "29.7") + Point() + kTail; },
       "El tamaño de página 5000 x 29.7 cm está fuera de los límites; se usa 21 x 29.7 cm.",
       [](const TGPagina& doc) {
         // A width of 5000 falls back to the default 21 x 29.7, and the page's object still loads.
         EXPECT_EQ(doc.PageWidth(), 21);
         EXPECT_EQ(doc.PageHeight(), 29.7);
         EXPECT_EQ(ObjectCount(doc, 0), 1u);
       }},
      {"page height beyond any device",
       [] { return Head("21", "1E300") + Point() + kTail; },
       "El tamaño de página 21 x 1E300 cm está fuera de los límites; se usa 21 x 29.7 cm.",
       [](const TGPagina& doc) { EXPECT_EQ(doc.PageHeight(), 29.7); }},
      {"too many sheets",
       [] { return Head() + Point() + Repeat("[NEWPAG]\r\n" + Point(), kMaxSheets) + kTail; },
       "El documento tiene más de 10000 hojas; no se cargan las demás.",
       [](const TGPagina& doc) {
         // Head plus Point forms sheet one, and each repeat adds one more sheet, giving kMaxSheets
         // + 1 sheets. Only kMaxSheets of them are kept, and the last kept sheet still has its
         // point.
         EXPECT_EQ(doc.SheetCount(), kMaxSheets);
         EXPECT_EQ(ObjectCount(doc, kMaxSheets - 1), 1u);
       }},
      {"too many objects on one sheet",
       [] { return Head() + Repeat(Point(), kMaxSheetObjects + 5) + "[NEWPAG]\r\n" + Point(20000) + kTail; },
       "La hoja 1 tiene más de 100000 objetos; no se cargan los demás.",
       [](const TGPagina& doc) {
         // Five objects beyond the bound are dropped. The [NEWPAG] after them still opens sheet
         // two, and X == 2 shows its object is the Point(20000), not one of the dropped points.
         ASSERT_EQ(doc.SheetCount(), 2);
         EXPECT_EQ(ObjectCount(doc, 0), static_cast<size_t>(kMaxSheetObjects));
         ASSERT_EQ(ObjectCount(doc, 1), 1u);  // the next sheet starts afresh
         EXPECT_EQ(doc.Sheet(1)->Objects()[0]->Points.at(0).X, 2);
       }},
      {"too many points on one sheet",
       [] { return Head() + Polyline(kMaxSheetPoints + 3) + Point() + "[NEWPAG]\r\n" + Polyline(3) + kTail; },
       "La hoja 1 tiene más de 2000000 puntos; no se cargan los demás.",
       [](const TGPagina& doc) {
         // Sheet one keeps both records. The polyline is cut at the bound, but the reader stays in
         // step with the stream, so sheet two still gets its three-point polyline.
         ASSERT_EQ(doc.SheetCount(), 2);
         ASSERT_EQ(ObjectCount(doc, 0), 2u);
         const TGObjeto& line = *doc.Sheet(0)->Objects()[0];
         EXPECT_EQ(line.Points.size(), static_cast<size_t>(kMaxSheetPoints));
         EXPECT_EQ(line.Pen.Width, 1);  // the record after the points was still read
         ASSERT_EQ(ObjectCount(doc, 1), 1u);
         EXPECT_EQ(doc.Sheet(1)->Objects()[0]->Points.size(), 3u);
       }},
      {"a memo of too many lines",
       [] { return Head() + Memo(kMaxTextLines + 2) + Point() + kTail; },
       "Un texto tiene más de 100000 líneas; no se cargan las demás.",
       [](const TGPagina& doc) {
         // The memo is cut to kMaxTextLines paragraphs, and the point after it still loads as the
         // second object.
         ASSERT_EQ(ObjectCount(doc, 0), 2u);
         const auto* memo = dynamic_cast<const TGMemo*>(doc.Sheet(0)->Objects()[0].get());
         ASSERT_NE(memo, nullptr);
         EXPECT_EQ(memo->Paragraphs.size(), kMaxTextLines);
       }},
      {"plain text of too many lines",
       [] { return Repeat("texto\r\n", kMaxTextLines + 2); },
       "Un texto tiene más de 100000 líneas; no se cargan las demás.",
       [](const TGPagina& doc) {
         // Text without a header loads as a single memo on sheet one.
         ASSERT_EQ(ObjectCount(doc, 0), 1u);
         const auto* memo = dynamic_cast<const TGMemo*>(doc.Sheet(0)->Objects()[0].get());
         ASSERT_NE(memo, nullptr);
         EXPECT_EQ(memo->Paragraphs.size(), kMaxTextLines);
       }},
  };
  // The recorder is cleared for each case, so the message vector holds only this load's messages.
  // The load must still report success.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder().Clear();
    TGPagina doc;
    TStream s(c.document());
    ASSERT_TRUE(doc.LoadFromStream(s));
    EXPECT_EQ(Recorder().Texts(), std::vector<std::string>{c.message});
    c.kept(doc);
  }
}

// Reading a record on its own (a copy, a template) is not a document load: no bounds.
TEST(LoadLimits, RecordsReadOutsideADocumentAreNotBounded) {
  // A record read directly into an object, outside a document load, keeps every point and records
  // no message.
  Recorder().Clear();
  TStream s(Polyline(kMaxSheetPoints + 1));
  TGPolilinea line;
  line.CreateFromStream(s);
  EXPECT_EQ(line.Points.size(), static_cast<size_t>(kMaxSheetPoints + 1));
  EXPECT_TRUE(Recorder().entries.empty());
}

}  // namespace
}  // namespace pel
