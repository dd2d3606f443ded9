// The single-line text object and what every text object shares: joined lines, rounded
// angles, font sizes, the record in its old and new forms, the measured box, font
// scaling, template regeneration, placeholders, fading and drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "common/TestSupport.h"
#include "document/GPagina.h"
#include "format/VXStreams.h"
#include "objects/GMemo.h"
#include "objects/GTexto.h"
#include "objects/ObjectTestSupport.h"
#include "objects/TextTestSupport.h"

namespace pel::test {
namespace {

// The common part of a record with one point at (1, 2) cm.
constexpr std::string_view kCommon[] = {"POINTS", "1", "10000", "20000", "PEN", "1", "0", "BRUSH", "16777215", "1"};

// Builds a "[TEXTO]" record with "\r\n" line endings: the header, then the common part with one
// point at (1, 2), then the given fields. The caller supplies the closing tag and any trailer.
std::string TextRecord(std::initializer_list<std::string_view> fields) {
  std::string out = "[TEXTO]\r\n";
  for (std::string_view l : kCommon) (out += l) += "\r\n";
  for (std::string_view l : fields) (out += l) += "\r\n";
  return out;
}

// Reads exactly one object and hands it over as a text. The list entry is released so that
// destroying the list does not delete the object now owned by the returned pointer.
std::unique_ptr<TGTexto> ReadText(const std::string& bytes) {
  TGObjectList list = ReadAll(bytes);
  EXPECT_EQ(list.size(), 1u);
  if (list.empty()) return nullptr;
  auto* text = dynamic_cast<TGTexto*>(list[0].get());
  EXPECT_NE(text, nullptr);
  list[0].release();
  return std::unique_ptr<TGTexto>(text);
}

std::vector<std::string> RecordLines(TGObjeto& o) {
  std::vector<std::string> lines;
  TStream s(WriteOne(o));
  while (!AtEndOfStream(s)) lines.push_back(ReadLine(s));
  return lines;
}

// Lines are split at "\r\n", "\n" or a lone "\r". Blank lines are dropped, later lines are
// trimmed, the first line is kept untouched, and what remains is joined with " - ".
TEST(TextJoinLines, JoinsNonBlankLinesWithDashes) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"Uno\r\n\r\n  Dos ", "Uno - Dos"},
      {"  Uno  ", "  Uno  "},  // the first line is kept as it is
      {"\r\n  Dos", "Dos"},
      {"a\nb\rc", "a - b - c"},
      {"a\r\n   \r\n", "a"},
      {"", ""},
  };
  TGTexto t;
  for (const Case& c : cases) EXPECT_EQ(t.JoinLines(c.in), c.out) << c.in;
  // A memo returns its text unchanged, line breaks included.
  TGMemo memo;  // memos are literal
  EXPECT_EQ(memo.JoinLines("a\r\nb"), "a\r\nb");
}

// The "(-&intro&-)" marker in the stored line reads as a line break, so the text shows its two
// parts joined by " - ".
TEST(TextRecord, TextLineWithABreakShowsJoined) {
  auto t = ReadText(TextRecord({"Uno(-&intro&-)Dos", "0", "50", "0", "Arial", "0", "N", "[VeR]1", "", "VER-2",
                                "N", "0", "N", "[/TEXTO]"}));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->GetText(), "Uno - Dos");
}

// An angle of 0.5 rad is 28.6 degrees. It is written as 29 degrees in radians, and reading that
// back gives exactly the rounded angle.
TEST(TextRecord, AngleIsWrittenRoundedToWholeDegrees) {
  TGTexto t(0, 1, 2, "Hola");
  t.Angle = 0.5;  // 28.6 degrees
  const std::vector<std::string> lines = RecordLines(t);
  ASSERT_GT(lines.size(), 18u);
  EXPECT_EQ(lines[16], "0.506145483078356");
  auto back = ReadText(WriteOne(t));
  ASSERT_TRUE(back);
  EXPECT_DOUBLE_EQ(back->Angle, 0.506145483078356);
  EXPECT_DOUBLE_EQ(back->RoundedAngle(), 29 * std::numbers::pi / 180);

  t.Angle = 0;
  EXPECT_EQ(RecordLines(t)[16], "0");
}

// The size is rounded half to even, so 50.5 gives 50 and 51.5 gives 52. Anything below 1,
// including 0 and negatives, is written as 1, and the font's own size never drops below 1.
TEST(TextRecord, FontSizeIsWrittenAsAWholeSizeOfAtLeastOne) {
  struct Case {
    double size;
    const char* written;
  } cases[] = {{49.6, "50"}, {0.4, "1"}, {50.5, "50"}, {51.5, "52"}, {0, "1"}, {-3, "1"}};
  for (const Case& c : cases) {
    TGTexto t(0, 0, 0, "x");
    t.FontSize = c.size;
    EXPECT_EQ(RecordLines(t)[13], c.written) << c.size;
    EXPECT_GE(t.Font.Size, 1);
  }
}

// Every optional part is present, so reading and writing again must reproduce each byte.
TEST(TextRecord, FullRecordRoundTripsUnchanged) {
  const std::string record =
      Lines({"[TEXTO]", "POINTS", "1", "15000", "-25000", "PEN", "3", "255", "BRUSH", "65280", "0", "EXPR4", "(X,Y)",
             "", "", "", "Peso: 12,5 kg", "2", "40", "16711680", "Times New Roman", "1.5707963267949", "S",
             "[VeR]1", "Peso: [CALC1.PESO] kg", "VER-2", "S", "3", "N", "[/TEXTO]"});
  auto t = ReadText(record);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->GetText(), "Peso: 12,5 kg");
  EXPECT_EQ(t->Alignment, 2);
  EXPECT_EQ(t->GetFontSize(), 40);
  EXPECT_EQ(t->GetColor(), 16711680);
  EXPECT_EQ(t->Pen.Color, 255);  // the pen colour of the common part is not the text colour
  EXPECT_EQ(t->GetFontName(), "Times New Roman");
  EXPECT_TRUE(t->Bold);
  EXPECT_TRUE(t->Font.Style.Has(TFontStyle::Bold));
  EXPECT_EQ(t->Template, "Peso: [CALC1.PESO] kg");
  EXPECT_TRUE(t->NoPrint);
  EXPECT_EQ(t->Layer, 3);
  EXPECT_EQ(WriteOne(*t), record);
}

// The three records are read from one stream, so reading one record too far would corrupt the
// next.
TEST(TextRecord, OlderRecordsWithoutOptionalLines) {
  // No angle, no bold flag, no version: the record ends after the font name.
  std::string bytes = TextRecord({"Hola", "1", "40", "255", "Arial", "[/TEXTO]"});
  // Angle but no bold flag and no version, followed by the trailer.
  bytes += TextRecord({"Dos", "0", "50", "0", "Arial", "0.2", "VER-2", "S", "4", "N", "[/TEXTO]"});
  // Version 0: no template line even though a line follows.
  bytes += TextRecord({"Tres", "0", "50", "0", "Arial", "0", "S", "[VeR]0", "VER-2", "N", "2", "N", "[/TEXTO]"});
  // Record one lacks the angle, bold flag and version, and gets alignment 1 and angle 0. Record
  // two's trailer "VER-2 S 4 N" must still give NoPrint and layer 4. Version 0 in record three
  // means the line after it is read as the trailer, not as a template.
  TGObjectList list = ReadAll(bytes);
  ASSERT_EQ(list.size(), 3u);
  auto& a = dynamic_cast<TGTexto&>(*list[0]);
  EXPECT_EQ(a.GetText(), "Hola");
  EXPECT_EQ(a.Alignment, 1);
  EXPECT_EQ(a.Angle, 0);
  EXPECT_FALSE(a.Bold);
  EXPECT_EQ(a.Template, "");
  auto& b = dynamic_cast<TGTexto&>(*list[1]);
  EXPECT_DOUBLE_EQ(b.Angle, 0.2);
  EXPECT_TRUE(b.NoPrint);  // the trailer is not taken for the missing fields
  EXPECT_EQ(b.Layer, 4);
  auto& c = dynamic_cast<TGTexto&>(*list[2]);
  EXPECT_TRUE(c.Bold);
  EXPECT_EQ(c.Template, "");
  EXPECT_EQ(c.Layer, 2);
}

// Fields that do not parse read as 0. A size of 0 is shown as 1.
TEST(TextRecord, UnreadableNumbersReadAsZeroAndSizeZeroShowsAtOne) {
  auto t = ReadText(TextRecord({"Hola", "x", "", "abc", "Arial", "nada", "N", "[/TEXTO]"}));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->Alignment, 0);
  EXPECT_EQ(t->GetColor(), 0);
  EXPECT_EQ(t->Angle, 0);
  EXPECT_EQ(t->GetFontSize(), 1);
}

// ---------------------------------------------------------------------------------------
// The box

class TextBoxTest : public ::testing::Test {
 protected:
  // Measuring canvas with fixed character widths, so box sizes can be predicted exactly.
  FixedMeasure measure;
};

// With FontSize 48 on the fixed measuring canvas a character is 0.16 cm wide and the
// text 0.32 cm high.
TEST_F(TextBoxTest, BoxPointsForEachAlignment) {
  // "Hola" is 4 * 0.16 = 0.64 wide. Left alignment starts the box at the anchor x of 5. Centred
  // starts half a width back, at 5 - 0.32. Right starts a full width back, at 5 - 0.64.
  struct Case {
    int alignment;
    double x1;
  } cases[] = {{0, 5.0}, {1, 5.0 - 0.32}, {2, 5.0 - 0.64}};
  for (const Case& c : cases) {
    TGTexto t(c.alignment, 5, 10, "Hola");
    t.SetOwner(&measure.owner);
    t.FontSize = 48;
    // Marks the text dirty so that Recalculate rebuilds the box with the new size.
    t.SetDirty(true);
    t.Recalculate();
    // Points[1] to Points[4] are the box corners, running from the baseline at y = 10 down to 10 -
    // 0.32.
    ASSERT_EQ(t.Points.size(), 5u);
    EXPECT_NEAR(t.Points[1].X, c.x1, 1e-9) << c.alignment;
    EXPECT_NEAR(t.Points[1].Y, 10, 1e-9);
    EXPECT_NEAR(t.Points[2].X, c.x1 + 0.64, 1e-9);
    EXPECT_NEAR(t.Points[3].X, c.x1 + 0.64, 1e-9);
    EXPECT_NEAR(t.Points[3].Y, 10 - 0.32, 1e-9);
    EXPECT_NEAR(t.Points[4].X, c.x1, 1e-9);
    EXPECT_NEAR(t.Points[4].Y, 10 - 0.32, 1e-9);
    EXPECT_NEAR(t.MinY(), 10 - 0.32, 1e-9);
    EXPECT_NEAR(t.MaxX(), c.x1 + 0.64, 1e-9);
  }
}

TEST_F(TextBoxTest, RotatedBoxRunsDownThePage) {
  TGTexto t(1, 5, 10, "Hola");
  t.SetOwner(&measure.owner);
  t.FontSize = 48;
  t.Angle = std::numbers::pi / 2;
  t.Recalculate();
  // Centred: point 1 is half the width back along the baseline, which runs downwards.
  EXPECT_NEAR(t.Points[1].X, 5, 1e-9);
  EXPECT_NEAR(t.Points[1].Y, 10 - 0.32, 1e-9);
  EXPECT_NEAR(t.Points[2].Y, 10 + 0.32, 1e-9);
  // The top of the text is towards +x.
  EXPECT_NEAR(t.Points[3].X, 5 + 0.32, 1e-9);
}

// A blank text still has the height of a line but no width, and Draw sends no TextOut.
TEST_F(TextBoxTest, BlankTextHasABoxOfWidthZeroAndDrawsNothing) {
  TGTexto t(0, 2, 3, "   ");
  t.SetOwner(&measure.owner);
  EXPECT_NEAR(t.MaxX() - t.MinX(), 0, 1e-12);
  EXPECT_GT(t.MaxY() - t.MinY(), 0);
  FixedPrinterSurface p;
  t.Draw(p.surface);
  EXPECT_TRUE(p.canvas.Lines("TextOut").empty());
}

// At the default size 50, each character is 0.16 * 50 / 48 = 0.08 * 50 / 24 wide. So "ab" ends
// near 0.33 and "abcd" near 0.67: SetText remeasures the box.
TEST_F(TextBoxTest, ChangingTheTextMovesTheBox) {
  TGTexto t(0, 0, 0, "ab");
  t.SetOwner(&measure.owner);
  EXPECT_NEAR(t.MaxX(), 2 * 0.08 * 50 / 24, 1e-9);
  t.SetText("abcd");
  EXPECT_NEAR(t.MaxX(), 4 * 0.08 * 50 / 24, 1e-9);
}

// Real font metrics: only ranges are checked, so the test does not depend on one font's exact
// widths.
TEST(TextBoxRealFonts, BoxHasTheFontsProportions) {
  ServedObjects desktop(DesktopContext());
  TGTexto t(0, 0, 10, "Hola mundo");
  t.SetOwner(&desktop.owner);
  t.FontSize = 150;  // em height 1 cm
  const double height = t.MaxY() - t.MinY();
  EXPECT_GT(height, 1.0);
  EXPECT_LT(height, 1.4);
  EXPECT_GT(t.MaxX() - t.MinX(), 3.0);
  EXPECT_LT(t.MaxX() - t.MinX(), 7.0);
}

// ---------------------------------------------------------------------------------------
// Transformations and templates

TEST(TextTransform, FontsScaleOnlyWhenTheDocumentStretchesThem) {
  // With StretchFonts off, a scale of 2 doubles the positions and the box width but keeps the font
  // size at 40. With it on, the size doubles to 80, and the rotation of 0.25 is added to the angle
  // of 0.
  TGPagina doc;
  TStream s(ReadFileBytes(DataPath("text_nostretch.vxg")));
  doc.LoadFromStream(s);
  ASSERT_FALSE(doc.StretchFonts);
  ASSERT_GE(doc.Sheet(0)->ObjectCount(), 1);
  auto* t = dynamic_cast<TGTexto*>(doc.Sheet(0)->Object(0));
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->Owner, &doc);
  t->Recalculate();
  const double x0 = t->Points[0].X, y0 = t->Points[0].Y;
  const double w0 = t->Points[2].X - t->Points[1].X;
  t->Transform(0, 0, 0, 2, 2);
  EXPECT_DOUBLE_EQ(t->Points[0].X, 2 * x0);
  EXPECT_DOUBLE_EQ(t->Points[0].Y, 2 * y0);
  EXPECT_NEAR(t->Points[2].X - t->Points[1].X, 2 * w0, 1e-9);
  EXPECT_EQ(t->FontSize, 40);
  EXPECT_EQ(t->GetFontSize(), 40);

  doc.StretchFonts = true;
  t->Transform(0, 0, 0.25, 2, 2);
  EXPECT_EQ(t->FontSize, 80);
  EXPECT_EQ(t->GetFontSize(), 80);
  EXPECT_DOUBLE_EQ(t->Angle, 0.25);

  // A text on no document keeps its size.
  TGTexto loose(0, 1, 1, "x");
  // Without an owner there is no StretchFonts setting to consult, so the size stays at the default
  // 50.
  loose.Transform(0, 0, 0, 3, 3);
  EXPECT_EQ(loose.FontSize, 50);
}

// With useTemplate set, the text is rebuilt from Template. Without it, the placeholders are
// replaced in the current text. The return value tells whether the text changed, so a second
// identical call returns false.
TEST(TextTemplate, RegeneratesTheTextFromItsTemplate) {
  ServedObjects core;
  TGTexto t(0, 0, 0, "Total: 0");
  t.SetOwner(&core.owner);
  t.Template = "Total: [X]";
  EXPECT_TRUE(t.ApplyVariables({"[X]"}, {"12.5"}, true, false));
  EXPECT_EQ(t.GetText(), "Total: 12.5");
  EXPECT_TRUE(t.Dirty);
  // Without useTemplate only the current text is brought up to date.
  TGTexto u(0, 0, 0, "Valor [X]");
  u.SetOwner(&core.owner);
  u.Template = "Otro [X]";
  EXPECT_TRUE(u.ApplyVariables({"[X]"}, {"3"}, false, false));
  EXPECT_EQ(u.GetText(), "Valor 3");
  EXPECT_FALSE(u.ApplyVariables({"[X]"}, {"3"}, false, false));
}

// The template's "[Y]" has no value, so the current text is filled in instead and the template
// stays as it was.
TEST(TextTemplate, UnresolvedTemplateFallsBackToTheCurrentText) {
  ServedObjects core;
  TGTexto t(0, 0, 0, "Peso [X]");
  t.SetOwner(&core.owner);
  t.Template = "[Y] kg";
  EXPECT_TRUE(t.ApplyVariables({"[X]"}, {"7"}, true, false));
  EXPECT_EQ(t.GetText(), "Peso 7");
  EXPECT_EQ(t.Template, "[Y] kg");
}

// The document's SwapDecimalSeparators exchanges "." and "," in the substituted value: "1.234,5"
// becomes "1,234.5".
TEST(TextTemplate, SwapsDecimalSeparatorsWhenTheDocumentAsks) {
  TGPagina doc;
  doc.SwapDecimalSeparators = true;
  TGTexto t(0, 0, 0, "");
  t.SetOwner(&doc);
  t.Template = "[X] g";
  EXPECT_TRUE(t.ApplyVariables({"[X]"}, {"1.234,5"}, true, false));
  EXPECT_EQ(t.GetText(), "1,234.5 g");
}

// Every "[...]" is removed, including the dotted form, and the template is cleared. A "[" with no
// "]" after it removes nothing and returns false. A memo is stripped paragraph by paragraph.
TEST(TextTemplate, StripPlaceholdersRemovesEveryReference) {
  TGTexto t(0, 0, 0, "Valor [CALC1.X] de [Y]!");
  t.Template = "[Z]";
  EXPECT_TRUE(t.StripPlaceholders());
  EXPECT_EQ(t.GetText(), "Valor  de !");
  EXPECT_EQ(t.Template, "");
  TGTexto u(0, 0, 0, "a]b[c");  // no "]" after the "["
  EXPECT_FALSE(u.StripPlaceholders());
  EXPECT_EQ(u.GetText(), "a]b[c");
  TGMemo m(0, 0, 0, 5, 5);
  m.SetText("Uno [A]\r\nDos [B]");
  EXPECT_TRUE(m.StripPlaceholders());
  EXPECT_EQ(m.Paragraphs, (std::vector<std::string>{"Uno ", "Dos "}));
}

// The 25-character text has its digits replaced by "-" and the 26-character one does not, so only
// texts up to 25 characters are faded. The references listed keep their digits.
TEST(TextFade, ShortValuesLoseTheirDigits) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"12.5 %", "--.- %"},
      {"UNE 83.1", "UNE 83.1"},
      {"NLT-113", "NLT-113"},
      {"ASTM D 1557", "ASTM D 1557"},
      {"Resultado del ensayo 12345", "Resultado del ensayo 12345"},  // 26 characters
      {"Resultado del ensayo 1234", "Resultado del ensayo ----"},    // 25 characters
  };
  for (const Case& c : cases) {
    TGTexto t(0, 0, 0, c.in);
    t.Fade(true);
    EXPECT_EQ(t.GetText(), c.out);
  }
  // Fade(false) leaves both text and colour as they are. Fade(true) changes the text colour to
  // FadeColor(0, 85) and leaves the pen alone.
  TGTexto t(0, 0, 0, "12");
  t.SetColor(0);
  t.Fade(false);
  EXPECT_EQ(t.GetText(), "12");
  EXPECT_EQ(t.GetColor(), 0);
  t.Fade(true);
  EXPECT_EQ(t.GetColor(), FadeColor(0, 85));  // the text colour fades, not the pen
}

// A setter that writes the current value leaves Dirty clear; a new value sets it. SetColor changes
// the text colour, not the pen. SetBold and the bold bit of the font style stay in step, and
// CopyStyle carries bold and colour across.
TEST(TextStyle, SettersMarkDirtyAndBoldFollowsTheStyle) {
  TGTexto t(0, 0, 0, "x");
  t.SetDirty(false);
  t.SetColor(0);
  EXPECT_FALSE(t.Dirty);  // unchanged
  t.SetColor(255);
  EXPECT_TRUE(t.Dirty);
  EXPECT_EQ(t.Pen.Color, 0);
  t.SetBold(true);
  EXPECT_TRUE(t.Font.Style.Has(TFontStyle::Bold));
  TGTexto u(0, 0, 0, "y");
  CopyStyle(t, u);
  EXPECT_TRUE(u.Bold);
  EXPECT_EQ(u.GetColor(), 255);
  t.SetBold(false);
  EXPECT_TRUE(t.Font.Style.Empty());
  t.SetFontSize(20);
  EXPECT_EQ(t.FontSize, 20);
  EXPECT_EQ(t.Font.Size, 20);
}

// ---------------------------------------------------------------------------------------
// Drawing

TEST(TextDraw, DrawsAtTheAnchorWithTheRoundedAngle) {
  // The fixed font size makes the TextOut line predictable. The drawn position is the top of the
  // text, not the baseline anchor.
  FixedPrinterSurface p;
  TGTexto t(0, 1, 2, "Hola");
  t.FontSize = kFixedFontSize;
  t.Draw(p.surface);
  // The anchor is the left end of the baseline: the text's top-left corner is one line
  // height above it.
  EXPECT_EQ(p.canvas.Lines("TextOut"),
            (std::vector<std::string>{"TextOut 100 160 \"Hola\" font=Arial/40//color=0/esc=0"}));

  p.canvas.Calls.clear();
  TGTexto r(2, 10, 5, "ab");
  r.FontSize = kFixedFontSize;
  // Drawing uses the same rounding as the record, so 0.5 rad is drawn at 29 degrees.
  r.Angle = 0.5;  // drawn at 29 degrees
  r.Draw(p.surface);
  const auto out = p.canvas.Lines("TextOut");
  ASSERT_EQ(out.size(), 1u);
  EXPECT_NE(out[0].find("esc=-290"), std::string::npos) << out[0];
}

// Markup affects the drawn output only: the stored bold flag, style and colour stay as they were,
// and the record is the same after a second drawing.
TEST(TextDraw, MarkupDoesNotChangeTheStoredFont) {
  FixedPrinterSurface p;
  TGTexto t(0, 1, 2, "<b>Hola</b> <color:900>mundo");
  t.Draw(p.surface);
  EXPECT_FALSE(t.Bold);
  EXPECT_TRUE(t.Font.Style.Empty());
  EXPECT_EQ(t.GetColor(), 0);
  const std::string before = WriteOne(t);
  t.Draw(p.surface);
  EXPECT_EQ(WriteOne(t), before);
}

// A hidden text makes no canvas calls at all, not even to set the font.
TEST(TextDraw, HiddenTextDrawsNothing) {
  FixedPrinterSurface p;
  TGTexto t(0, 1, 2, "Hola");
  t.Hidden = true;
  t.Draw(p.surface);
  EXPECT_TRUE(p.canvas.Calls.empty());
}

// The reader builds a TGTexto or a TGMemo from each record's tag. IsTexto is true only for the
// single-line text, while IsTextFamily also covers the memo.
TEST(TextFactory, BuildsTextsAndMemos) {
  TGObjectList list = ReadAll(TextRecord({"Hola", "0", "50", "0", "Arial", "[/TEXTO]"}) +
                              Lines({"[MEMO]", "POINTS", "0", "PEN", "1", "0", "BRUSH", "0", "1", "0", "50", "0",
                                     "Arial", "0", "Linea", "[/MEMO]"}));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_STREQ(list[0]->ClassName(), "TGTexto");
  EXPECT_TRUE(list[0]->IsTexto());
  EXPECT_STREQ(list[1]->ClassName(), "TGMemo");
  EXPECT_FALSE(list[1]->IsTexto());
  EXPECT_TRUE(list[1]->IsTextFamily());
}

}  // namespace
}  // namespace pel::test
