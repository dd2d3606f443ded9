// Text with markup: measuring and drawing calls on a recording canvas whose font has
// half-em advances (at 72 dpi a 32-point font is 32 pixels high, 16 per character).
#include <gtest/gtest.h>

#include <iterator>
#include <numbers>
#include <random>

#include "common/TestSupport.h"
#include "drawing/DrawingTestSupport.h"
#include "drawing/Glaser.h"
#include "drawing/RecordingCanvas.h"
#include "support/Errors.h"

namespace pel {
namespace {

using test::FakeTarget;

// 100 dots per cm at zoom 1: PixelX(x) = 100 x. A document size of 48 is 32 points.
struct Surface {
  explicit Surface(TTargetKind kind = TTargetKind::Printer) : target(kind, 2100, 2970, &canvas) {
    l.Create(&target, 21, 29.7);
    l.Zoom = 1;
    canvas.Calls.clear();
    font.Size = 48;
  }
  RecordingCanvas canvas{nullptr, 72};
  FakeTarget target;
  TGLaser l;
  TFont font;
};

TEST(Markup, StripMarkupRemovesEveryTag) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"a<b>b</b>c", "abc"},
      {"<i><u>x</u></i>", "x"},
      {"H<v>2O<^>3", "H2O3"},
      {"<s>p", "p"},
      {"<color:090>verde</color>", "verde"},
      {"a<color:090>b<color:900>c", "abc"},
      // Without a ">" anywhere after it only the tag goes.
      {"<color:12", "12"},
      // Four characters go whenever a ">" follows somewhere: the argument is taken as
      // three digits and ">", whatever it holds.
      {"<color:12>xy", "y"},
      {"no tags < here >", "no tags < here >"},
  };
  for (const auto& c : cases) EXPECT_EQ(StripMarkup(c.in), c.out) << c.in;
}

// Removing a tag may join the text around it into a new tag, which goes as well: the
// result is that of removing the first tag and searching again from the start, as this
// plain (and slow) reference does.
std::string StripByResearching(std::string text) {
  for (const TMarkupTag& tag : MarkupTags) {
    if (tag.Closed()) {
      // Closed tags are removed in one pass: joins are left.
      std::string out;
      size_t from = 0;
      for (size_t p = text.find(tag.Text); p != std::string::npos; p = text.find(tag.Text, from)) {
        out.append(text, from, p - from);
        from = p + tag.Text.size();
      }
      text = out + text.substr(from);
      continue;
    }
    for (size_t p = text.find(tag.Text); p != std::string::npos; p = text.find(tag.Text)) {
      std::string rest = text.substr(p + tag.Text.size());
      if (rest.find('>') != std::string::npos) rest.erase(0, 4);
      text = text.substr(0, p) + rest;
    }
  }
  return text;
}

// Texts built from pieces of tags, so that removals join new tags.
std::string RandomMarkup(std::mt19937& rng, int pieces) {
  static const char* const kPieces[] = {"<",      ">",   "color:", "tipo:", "<color:", "</color>", "<tipo:",
                                        "</b>",   "<b>", "<s>",    "<^>",   "x",       "0",        "9",
                                        "090>",   " ",   "<co",    "lor:",  "<col",    "or:1>",    "<c<color:"};
  std::string text;
  for (int i = 0; i < pieces; ++i) text += kPieces[rng() % std::size(kPieces)];
  return text;
}

TEST(Markup, StripMarkupRemovesTagsJoinedByRemovals) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"<col<color:000>or:abcd>z", ">z"},  // the join is a tag too, and takes four characters
      {"<col<color:or:abcd", "abcd"},      // no ">": each tag alone goes
      {"<<color:1>x>color:2>yz", ""},
      {"<<b>b>", "<b>"},                   // closed tags are removed in one pass
  };
  for (const auto& c : cases) EXPECT_EQ(StripMarkup(c.in), c.out) << c.in;
  std::mt19937 rng(2026);
  for (int i = 0; i < 20000; ++i) {
    const std::string text = RandomMarkup(rng, 1 + static_cast<int>(rng() % 30));
    ASSERT_EQ(StripMarkup(text), StripByResearching(text)) << text;
  }
}

// The scanner answers as find does, in whatever order it is asked.
TEST(Markup, ScannerAnswersAsFind) {
  std::mt19937 rng(14);
  for (int i = 0; i < 2000; ++i) {
    const std::string text = RandomMarkup(rng, static_cast<int>(rng() % 25));
    MarkupScanner scan(text);
    for (int q = 0; q < 60; ++q) {
      // Mostly forward, sometimes back, sometimes past the end.
      const size_t from = rng() % (text.size() + 3);
      const size_t index = rng() % (MarkupTags.size() + 3);
      if (index < MarkupTags.size()) {
        ASSERT_EQ(scan.Tag(index, from), std::string_view(text).find(MarkupTags[index].Text, from)) << text;
      } else {
        const char c = "<> "[index - MarkupTags.size()];
        ASSERT_EQ(scan.Char(c, from), text.find(c, from)) << text << " " << c << " " << from;
      }
    }
  }
}

// Every tag of the table, with a well-formed argument where it takes one, is consumed by
// drawing and measuring alike: no tag text reaches the canvas.
TEST(Markup, EveryTagIsConsumedByDrawingAndMeasuring) {
  for (const TMarkupTag& tag : MarkupTags) {
    const std::string argument = tag.Id == mtColor ? "090>" : tag.Id == mtFontName ? "Courier New>" : "";
    const std::string text = "ab" + std::string(tag.Text) + argument + "cd";
    // A font tag is cut off before StripMarkup ever sees it (it is a split point).
    if (tag.Id != mtFontName) {
      EXPECT_EQ(StripMarkup(text), "abcd") << tag.Text;
    }
    Surface s;
    s.l.TextOutPx(0, 0, 0, text, s.font);
    std::string drawn;
    for (const TCanvasCall& c : s.canvas.Calls) drawn += c.Text;
    EXPECT_EQ(drawn, "abcd") << tag.Text;
    // Split points cut the measurement; the others are measured with the run around them.
    s.canvas.Measures = 0;
    EXPECT_EQ(s.l.TextWidthPx(s.font, text, false),
              tag.Id == mtSuperscript || tag.Id == mtSubscript ? 59 : 64)
        << tag.Text;
    EXPECT_EQ(s.canvas.Measures, tag.SplitPoint ? (tag.OneCharacter ? 3 : 2) : 1) << tag.Text;
  }
}

TEST(GlaserText, WidthOfMarkedUpText) {
  const struct {
    const char* text;
    int width;
  } cases[] = {
      {"abc", 48},
      {"", 1},  // never below one pixel
      {"   ", 48},
      {"<b>ab</b>c", 48},
      {"a<color:090>b</color>", 32},  // colour tags take no room
      {"x<s>p", 32},                  // the symbol character is measured in the document font
      {"H<v>2O", 43},                 // 16 + 32 - 30 % of the "2"
      {"H<^>2", 27},
      {"a<tipo:Courier New>b</tipo>c", 48},
      {"a<tipo:sin cierre y mas", 16},  // the rest is taken as the font name
  };
  for (const auto& c : cases) {
    Surface s;
    EXPECT_EQ(s.l.TextWidthPx(s.font, c.text, false), c.width) << c.text;
    EXPECT_EQ(s.font, Surface().font) << c.text;  // the font comes back unchanged
  }
}

TEST(GlaserText, KeepFontLeavesTheTagChangesInTheFont) {
  Surface s;
  s.l.TextWidthPx(s.font, "<b>x<tipo:Courier New>y<i>z</i>", true);
  EXPECT_TRUE(s.font.Style.Has(TFontStyle::Bold));
  EXPECT_FALSE(s.font.Style.Has(TFontStyle::Italic));
  EXPECT_EQ(s.font.Name, "Courier New");
  s.l.TextWidthPx(s.font, "a</tipo>b", true);
  EXPECT_EQ(s.font.Name, "Courier New");  // the name the measurement began with
}

TEST(GlaserText, MeasuringOnScreenZoomsUpAndRestoresZoom) {
  Surface s(TTargetKind::Screen);
  s.l.Zoom = 0.5;  // 16 points: measured at zoom 2.5 (80 points) and scaled back
  EXPECT_EQ(s.l.TextWidthPx(s.font, "abcde", false), 40);
  EXPECT_EQ(s.l.Zoom, 0.5);
  EXPECT_EQ(s.l.TextHeightPx(s.font, "abcde"), 16);
  EXPECT_EQ(s.l.Zoom, 0.5);
  EXPECT_NEAR(s.l.TextWidthInCm(s.font, "abcde", false), 0.8, 1e-12);
  EXPECT_NEAR(s.l.TextHeightInCm(s.font, "abcde"), 0.32, 1e-12);
}

TEST(GlaserText, SubscriptIsSmallerAndLower) {
  Surface s;
  s.l.TextOut(0, "H<v>2O", 1, 2, 0, &s.font, 0);
  EXPECT_EQ(s.canvas.Lines(), (std::vector<std::string>{
                                  "TextOut 100 168 \"H\" font=Arial/32//color=0/esc=0",
                                  "TextOut 116 181 \"2\" font=Arial/22//color=0/esc=0",
                                  "TextOut 127 168 \"O\" font=Arial/32//color=0/esc=0",
                              }));
  EXPECT_EQ(s.canvas.BrushStyle(), bsClear);  // text leaves the brush clear
}

TEST(GlaserText, SuperscriptIsRaised) {
  Surface s;
  s.l.TextOutPx(100, 100, 0, "m<^>2", s.font);
  EXPECT_EQ(s.canvas.Lines("TextOut")[1], "TextOut 116 97 \"2\" font=Arial/22//color=0/esc=0");
}

TEST(GlaserText, AlignmentShiftsByHalfWidths) {
  for (const auto& [align, x] : {std::pair{0, 100}, {1, 78}, {2, 57}}) {
    Surface s;
    s.l.TextOut(align, "H<v>2O   ", 1, 2, 0, &s.font, 0);  // trailing spaces are not measured
    EXPECT_EQ(s.canvas.Calls.at(0).Args, (std::vector<int>{x, 168})) << align;
  }
}

TEST(GlaserText, ColourTagsChangeAndRestoreTheColour) {
  Surface s;
  s.font.Color = 0xFF0000;
  s.l.TextOutPx(0, 0, 0, "a<color:090>b</color>c", s.font);
  ASSERT_EQ(s.canvas.Calls.size(), 3u);
  EXPECT_EQ(s.canvas.Calls[0].FontColor, 0xFF0000);
  EXPECT_EQ(s.canvas.Calls[1].FontColor, 0x00FF00);
  EXPECT_EQ(s.canvas.Calls[2].FontColor, 0xFF0000);
  EXPECT_EQ(s.canvas.Calls[2].Args, (std::vector<int>{32, 0}));

  // The digits scale to 0..255 per channel: red first.
  s.canvas.Calls.clear();
  s.l.TextOutPx(0, 0, 0, "<color:900>r<color:159>x", s.font);
  EXPECT_EQ(s.canvas.Calls[0].FontColor, 0x0000FF);
  EXPECT_EQ(s.canvas.Calls[1].FontColor, 0xFF8E1C);
}

TEST(GlaserText, ColourTagWithTwoDigitsIsDrawnAsText) {
  Surface s;
  s.l.TextOutPx(0, 0, 0, "a<color:12>b", s.font);
  EXPECT_EQ(s.canvas.Lines(), (std::vector<std::string>{
                                  "TextOut 0 0 \"a\" font=Arial/32//color=0/esc=0",
                                  "TextOut 16 0 \"12>b\" font=Arial/32//color=0/esc=0",
                              }));
}

TEST(GlaserText, ColourTagWithALetterIsAConversionError) {
  Surface s;
  try {
    s.l.TextOutPx(0, 0, 0, "x<color:1a2>y", s.font);
    FAIL() << "no error";
  } catch (const EVXException& e) {
    EXPECT_STREQ(e.what(), "'a' no es un valor entero válido");
  }
}

TEST(GlaserText, SavedColourAndNameOutliveTheText) {
  Surface s;
  // A new surface restores black and an empty name.
  TFont red = s.font;
  red.Color = 0x0000FF;
  s.l.TextOutPx(0, 0, 0, "</color>x</tipo>y", red);
  EXPECT_EQ(s.canvas.Calls[0].FontColor, 0);
  EXPECT_EQ(s.canvas.Calls[1].FontName, "");

  TFont blue = s.font;
  blue.Color = 0xFF0000;
  s.l.TextOutPx(0, 0, 0, "<color:900>r<tipo:Times New Roman>t", blue);
  EXPECT_EQ(blue.Color, 0x0000FF);  // the font is not restored after drawing
  EXPECT_EQ(blue.Name, "Times New Roman");
  EXPECT_EQ(s.l.SavedColor, 0xFF0000);
  EXPECT_EQ(s.l.SavedFontName, "Arial");

  s.canvas.Calls.clear();
  TFont other = s.font;
  other.Color = 0x00FF00;
  other.Name = "Courier New";
  s.l.TextOutPx(0, 0, 0, "</color></tipo>z", other);
  EXPECT_EQ(s.canvas.Lines(), std::vector<std::string>{
                                  "TextOut 0 0 \"z\" font=Arial/32//color=16711680/esc=0"});
}

TEST(GlaserText, FontTags) {
  Surface s;
  s.l.TextOutPx(0, 0, 0, "a<tipo:Courier New>b</tipo>c", s.font);
  ASSERT_EQ(s.canvas.Calls.size(), 3u);
  EXPECT_EQ(s.canvas.Calls[0].FontName, "Arial");
  EXPECT_EQ(s.canvas.Calls[1].FontName, "Courier New");
  EXPECT_EQ(s.canvas.Calls[2].FontName, "Arial");

  // Without its ">" the tag is ignored and the rest is drawn as text.
  s.canvas.Calls.clear();
  s.l.TextOutPx(0, 0, 0, "a<tipo:xyz", s.font);
  EXPECT_EQ(s.canvas.Lines(), (std::vector<std::string>{
                                  "TextOut 0 0 \"a\" font=Arial/32//color=0/esc=0",
                                  "TextOut 16 0 \"xyz\" font=Arial/32//color=0/esc=0",
                              }));
}

TEST(GlaserText, BoldPairLeavesABoldFontNotBold) {
  Surface s;
  s.font.Style = TFontStyle::Bold;
  s.l.TextOutPx(0, 0, 0, "x <b>y</b> z", s.font);
  ASSERT_EQ(s.canvas.Calls.size(), 3u);
  EXPECT_EQ(s.canvas.Calls[0].Text, "x ");
  EXPECT_TRUE(s.canvas.Calls[1].FontStyle.Has(TFontStyle::Bold));
  EXPECT_EQ(s.canvas.Calls[2].Text, " z");
  EXPECT_FALSE(s.canvas.Calls[2].FontStyle.Has(TFontStyle::Bold));
  EXPECT_FALSE(s.font.Style.Has(TFontStyle::Bold));
}

TEST(GlaserText, StyleTagsEachSetTheirOwnStyle) {
  Surface s;
  s.l.TextOutPx(0, 0, 0, "<i>a<u>b</i>c</u>d", s.font);
  std::vector<uint8_t> styles;
  for (const TCanvasCall& c : s.canvas.Calls) styles.push_back(c.FontStyle.Bits());
  EXPECT_EQ(styles, (std::vector<uint8_t>{2, 6, 4, 0}));
}

TEST(GlaserText, SymbolTagDrawsOneCharacterInSymbol) {
  Surface s;
  s.l.TextOutPx(0, 0, 0, "<s>m2", s.font);
  EXPECT_EQ(s.canvas.Lines(), (std::vector<std::string>{
                                  "TextOut 0 0 \"m\" font=Symbol/32//color=0/esc=0",
                                  "TextOut 16 0 \"2\" font=Arial/32//color=0/esc=0",
                              }));
}

TEST(GlaserText, ScreenDrawsWordByWordPrinterInRuns) {
  Surface screen(TTargetKind::Screen);
  screen.l.TextOutPx(10, 20, 0, "ab cd <b>ef", screen.font);
  EXPECT_EQ(screen.canvas.Lines(), (std::vector<std::string>{
                                       "TextOut 10 20 \"ab \" font=Arial/32//color=0/esc=0",
                                       "TextOut 58 20 \"cd \" font=Arial/32//color=0/esc=0",
                                       "TextOut 106 20 \"ef\" font=Arial/32/b/color=0/esc=0",
                                   }));
  Surface printer;
  printer.l.TextOutPx(10, 20, 0, "ab cd <b>ef", printer.font);
  EXPECT_EQ(printer.canvas.Lines(), (std::vector<std::string>{
                                        "TextOut 10 20 \"ab cd \" font=Arial/32//color=0/esc=0",
                                        "TextOut 106 20 \"ef\" font=Arial/32/b/color=0/esc=0",
                                    }));
}

TEST(GlaserText, TextOfSpacesIsOnePixelWide) {
  Surface s(TTargetKind::Screen);
  s.font.Color = 0x0000FF;
  s.l.TextOut(0, "   ", 1, 2, 0, &s.font, 1);
  EXPECT_EQ(s.canvas.Lines(), std::vector<std::string>{
                                  "Polyline 100 200 101 200 101 168 100 168 100 200 pen=255/0/0"});
}

TEST(GlaserText, FastDrawIsOnlyForScreens) {
  Surface s;
  s.l.TextOut(0, "ab", 1, 2, 0, &s.font, 1);
  EXPECT_EQ(s.canvas.Lines(), std::vector<std::string>{"TextOut 100 168 \"ab\" font=Arial/32//color=0/esc=0"});
}

TEST(GlaserText, RotatedTextRunsDownward) {
  Surface s;
  s.l.TextOut(0, "ab<b>cd", 1, 2, std::numbers::pi / 2, &s.font, 0);
  // The box turns with the text: its bottom edge runs down from (100, 200) and the
  // text's top faces right, so the first run starts one height to the right.
  EXPECT_EQ(s.canvas.Lines(), (std::vector<std::string>{
                                  "TextOut 132 200 \"ab\" font=Arial/32//color=0/esc=-900",
                                  "TextOut 132 232 \"cd\" font=Arial/32/b/color=0/esc=-900",
                              }));
  EXPECT_EQ(s.canvas.FontEscapement(), 0);

  s.canvas.Calls.clear();
  s.l.TextOut(2, "abcd", 1, 2, std::numbers::pi / 2, &s.font, 0);
  EXPECT_EQ(s.canvas.Calls.at(0).Args, (std::vector<int>{132, 136}));  // right end at the point
}

TEST(GlaserText, InvalidFontWarnsAndFallsBackToArial) {
  test::Recorder().Clear();
  Surface s;
  TFont f;
  f.Name = "\xd1" "and\xfa";  // Windows-1252
  f.Size = 2000000000;
  f.Color = 0x00FF00;
  f.Style = TFontStyle::Bold;
  s.l.SetFont(f);
  ASSERT_EQ(test::Recorder().entries.size(), 1u);
  EXPECT_EQ(test::Recorder().entries[0].kind, MessageKind::Warning);
  EXPECT_EQ(test::Recorder().entries[0].title, "Tipo de letra inválido");
  EXPECT_EQ(test::Recorder().entries[0].text,
            "Este documento utiliza un tipo de letra Ñandú que no está disponible, posiblemente "
            "por ser un font específico de una impresora. Intentaré usar Arial en su lugar.");
  EXPECT_EQ(test::Recorder().beeps, 1);
  EXPECT_EQ(s.canvas.FontName(), "Arial");
  EXPECT_EQ(s.canvas.FontSize(), 8);
  EXPECT_EQ(s.canvas.FontColor(), 0);
  EXPECT_TRUE(s.canvas.FontStyle().Empty());
  test::Recorder().Clear();
}

TEST(GlaserText, NullFontUsesTheCanvasFont) {
  Surface s;
  s.canvas.SetFontName("Courier New");
  s.canvas.SetFontSize(48);
  s.l.TextOut(0, "ab", 1, 2, 0, nullptr, 0);
  EXPECT_EQ(s.canvas.Lines(), std::vector<std::string>{
                                  "TextOut 100 168 \"ab\" font=Courier New/32//color=0/esc=0"});
}

}  // namespace
}  // namespace pel
