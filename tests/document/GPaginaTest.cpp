/*
 * Checks TGPagina, the VXG document, from both ends: what LoadFromFile and LoadFromStream build
 * from plain, compressed, damaged, header-only, text and binary input, and the exact bytes
 * SaveToStream writes back. Most cases compare documents through Saved, so two documents agree
 * when they serialise to the same bytes. Messages are read from the shared Recorder, which the
 * fixture clears before each case. Later cases cover sheet numbering (AddSheet, SetCurrentSheet,
 * DeleteSheet), page size and margin edges, and the draw order SortObjects must produce, checked
 * against one plain stable sort. The replacement table and the static SwapDecimals close the file.
 */
#include "document/GPagina.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/TestSupport.h"
#include "format/VXStreams.h"
#include "objects/GMemo.h"
#include "objects/GObjeto.h"
#include "objects/GPrimitives.h"
#include "support/Errors.h"

namespace pel {
namespace {

using test::DataPath;
using test::Recorder;

// A picture stand-in: the sheet only asks whether an object is a bitmap and its area.
class FakeBitmap : public TGObjeto {
 public:
  // The two points span a w by h box; the draw order puts larger bitmaps first, so the sizes
  // chosen below (1 by 2 against 2 by 3) decide which picture goes before the other.
  FakeBitmap(double w, double h) { Points = {{0, 0}, {w, h}}; }
  bool IsBitmap() const override { return true; }
};

// An object whose writer fails, as a full disk would.
class FailingObject : public TGObjeto {
 public:
  // Throws on every save; the save case expects the document to catch it and raise an EVXException
  // whose text ends with this message.
  void SaveToStream(TStream&) override { throw std::runtime_error("disco lleno"); }
};

// Writes into an in-memory TStream, so no file is touched; the byte string returned is what the
// comparisons below treat as the document's identity.
std::string Saved(const TGPagina& doc) {
  TStream s;
  doc.SaveToStream(s);
  return s.Bytes();
}

// ASSERT_TRUE in a void helper stops only this helper on failure, not the calling case, so callers
// go on to check a document that may not have loaded.
void LoadText(TGPagina& doc, const std::string& text) {
  TStream s(text);
  ASSERT_TRUE(doc.LoadFromStream(s));
}

// Names come in the sheet's stored order, which after a load is already the draw order, so these
// lists also check the sort.
std::vector<std::string> ClassNames(const TGHoja& sheet) {
  std::vector<std::string> names;
  for (const auto& o : sheet.Objects()) names.push_back(o->ClassName());
  return names;
}

// Recorder holds the messages and beeps the document raises; clearing it here keeps entries from
// one case out of the next.
class Document : public ::testing::Test {
 protected:
  void SetUp() override { Recorder().Clear(); }
};

// A new document has no sheets and sheet number 0; CurrentSheet() creates the first one on demand,
// and the save then writes the defaults: a 21 by 29.7 page, grid 1 by 1, margins from (1, 7) to
// (20, 25.7), two signature boxes under FIRMAS, a third under FIRMA3, and four empty lines after
// EXPR.
TEST_F(Document, FreshDocumentWritesTheDefaultLayout) {
  TGPagina doc;
  EXPECT_EQ(doc.SheetCount(), 0);
  EXPECT_EQ(doc.CurrentSheetNumber, 0);
  EXPECT_TRUE(doc.NeedsRecalc);
  doc.CurrentSheet();
  EXPECT_EQ(Saved(doc),
            "[HEADER]\r\n\r\n[/HEADER]\r\n[TAM]\r\n21\r\n29.7\r\n[S&R]\r\n[/S&R]\r\n[GRID]\r\n1\r\n1\r\n"
            "[OBJECTS]\r\nMARGENES\r\n1\r\n7\r\n20\r\n25.7\r\n"
            "FIRMAS\r\n22\r\n23.4\r\n26\r\n25.4\r\n22\r\n25.5\r\n26\r\n27.5\r\n"
            "FIRMA3\r\n22\r\n27.6\r\n26\r\n29.6\r\nEXPR\r\n\r\n\r\n\r\n\r\n"
            "[/OBJECTS]\r\n[MUECHECKSUM]\r\n\r\n");
}

TEST_F(Document, LoadsEverySectionOfAFullFile) {
  TGPagina doc;
  ASSERT_TRUE(doc.LoadFromFile(DataPath("doc_two_sheets.vxg")));
  EXPECT_TRUE(Recorder().entries.empty());
  EXPECT_EQ(doc.FileName(), DataPath("doc_two_sheets.vxg"));
  EXPECT_EQ(doc.PageWidth(), 29.7);
  EXPECT_EQ(doc.PageHeight(), 21);
  EXPECT_EQ(doc.GridX, 0.5);
  EXPECT_EQ(doc.GridY, 0.25);
  EXPECT_TRUE(doc.SwapDecimalSeparators);
  EXPECT_FALSE(doc.StretchFonts);
  // A repeated key keeps one pair with the last value.
  EXPECT_EQ(doc.ReplacementKeys(), (std::vector<std::string>{"#CLIENTE#", "#LOTE#"}));
  EXPECT_EQ(doc.ReplacementValues(), (std::vector<std::string>{"Obras del Sur S.A.", "L-1"}));
  EXPECT_EQ(doc.Copyright.CopyrightLine(), "COPYRIGHT:Laboratorio Central [5]");
  EXPECT_EQ(doc.HeaderTree.AsText(), "<informe id=\"7\" tipo=\"ensayo\"><muestra>M-1</muestra></informe>");
  EXPECT_EQ(doc.HeaderText, "");

  // Sheet numbers count from 1 while Sheet() indexes from 0: after loading two sheets the first is
  // current as number 1, and Sheet(2) and Sheet(-1) give null.
  ASSERT_EQ(doc.SheetCount(), 2);
  EXPECT_EQ(doc.CurrentSheetNumber, 1);
  const TGHoja& first = *doc.Sheet(0);
  EXPECT_EQ(first.Width(), 29.7);
  EXPECT_EQ(first.Height(), 21);
  // Filled shapes are drawn before outlines; the order among equals is kept.
  EXPECT_EQ(ClassNames(first), (std::vector<std::string>{"TGRectangulo", "TGPoligono", "TGLinea"}));
  for (const auto& o : first.Objects()) EXPECT_EQ(o->Owner, &doc);
  EXPECT_EQ(first.MarginLeft(), 1.5);
  EXPECT_EQ(first.MarginTop(), 2);
  EXPECT_EQ(first.MarginRight(), 28.2);
  EXPECT_EQ(first.MarginBottom(), 19.5);
  // PrintableWidth is the right edge minus the left edge, here 28.2 - 1.5 = 26.7.
  EXPECT_EQ(first.PrintableWidth(), 28.2 - 1.5);
  EXPECT_EQ(first.SignatureLeft(1), 2);
  EXPECT_EQ(first.SignatureRight(2), 11);
  EXPECT_EQ(first.SignatureTop(3), 26);
  // The second sheet reads its own record and does not inherit the first one's margins.
  const TGHoja& second = *doc.Sheet(1);
  EXPECT_EQ(ClassNames(second), std::vector<std::string>{"TGLinea"});
  EXPECT_EQ(second.MarginLeft(), 2);
  EXPECT_EQ(second.MarginBottom(), 18.5);
  EXPECT_EQ(doc.Sheet(2), nullptr);
  EXPECT_EQ(doc.Sheet(-1), nullptr);

  // Sheets created afterwards take the landscape page size.
  const TGHoja& added = doc.AddSheet(0);
  EXPECT_EQ(added.Width(), 29.7);
  EXPECT_EQ(added.Height(), 21);
}

TEST_F(Document, WhatIsSavedReadsBackTheSame) {
  TGPagina doc;
  ASSERT_TRUE(doc.LoadFromFile(DataPath("doc_two_sheets.vxg")));
  // Margin and signature expressions and a replacement value holding a CP1252 byte and CR LF are
  // set before saving, so the round trip covers text that cannot sit on one file line as it is.
  doc.Sheet(0)->SetMarginExpr("(1,2) (20,28)");
  doc.Sheet(1)->SetSignatureExpr(2, "[FIRMA.X]");
  doc.AddReplacement("#NOTA#", "l\xednea 1\r\nl\xednea 2");
  const std::string first = Saved(doc);
  EXPECT_TRUE(first.ends_with("[/OBJECTS]\r\n[MUECHECKSUM]\r\n\r\n"));

  TGPagina again;
  LoadText(again, first);
  // Loading the saved bytes and saving again must give the same bytes, so nothing read from this
  // file is lost or changed on the second pass.
  EXPECT_EQ(Saved(again), first);
  EXPECT_EQ(again.SheetCount(), 2);
  EXPECT_EQ(again.Sheet(0)->MarginExpr(), "(1,2) (20,28)");
  EXPECT_EQ(again.Sheet(1)->SignatureExpr(2), "[FIRMA.X]");
  EXPECT_EQ(again.ReplacementValues().back(), "l\xednea 1\r\nl\xednea 2");
  EXPECT_EQ(again.Copyright.CopyrightLine(), doc.Copyright.CopyrightLine());
  EXPECT_EQ(again.HeaderTree.AsText(), doc.HeaderTree.AsText());
  EXPECT_TRUE(Recorder().entries.empty());
}

// Both compressed forms must decode to a document that saves byte for byte like the plain file,
// and raise no message.
TEST_F(Document, CompressedBodiesLoadLikeThePlainFile) {
  TGPagina plain;
  ASSERT_TRUE(plain.LoadFromFile(DataPath("doc_two_sheets.vxg")));
  for (const char* name : {"doc_nested.vxg", "doc_zipped_legacy.vxg"}) {
    TGPagina doc;
    ASSERT_TRUE(doc.LoadFromFile(DataPath(name))) << name;
    EXPECT_EQ(Saved(doc), Saved(plain)) << name;
  }
  EXPECT_TRUE(Recorder().entries.empty());
}

// Only empty sheets at the end are dropped; one between non-empty sheets keeps its place, so the
// sheets after it keep their numbers.
TEST_F(Document, TrailingEmptySheetsAreDropped) {
  TGPagina doc;
  ASSERT_TRUE(doc.LoadFromFile(DataPath("doc_trailing_empty.vxg")));
  ASSERT_EQ(doc.SheetCount(), 3);  // the empty sheet in the middle stays
  EXPECT_FALSE(doc.Sheet(0)->IsEmpty());
  EXPECT_TRUE(doc.Sheet(1)->IsEmpty());
  EXPECT_FALSE(doc.Sheet(2)->IsEmpty());

  // A document whose only sheet is empty keeps it.
  TGPagina fresh;
  // A fresh document with its one created sheet saves that empty sheet; loading it back must keep
  // one sheet, current as number 1, rather than drop every sheet.
  fresh.CurrentSheet();
  TGPagina loaded;
  LoadText(loaded, Saved(fresh));
  EXPECT_EQ(loaded.SheetCount(), 1);
  EXPECT_EQ(loaded.CurrentSheetNumber, 1);
}

TEST_F(Document, DamagedRecordsAreSkippedAndTheRestKept) {
  TGPagina doc;
  ASSERT_TRUE(doc.LoadFromFile(DataPath("doc_damaged_records.vxg")));
  // Only the [LINEA] record raises a message; the lower-case and unknown records are skipped
  // silently, as the single expected text shows.
  EXPECT_EQ(Recorder().Texts(),
            std::vector<std::string>{"Objeto tipo [LINEA] descartado por error en el fichero."});
  ASSERT_EQ(doc.SheetCount(), 1);
  // The lower-case "[texto]" record and the unknown tag are skipped; "[/GRUPO]" ends the
  // list, so the line after it is not read.
  EXPECT_EQ(ClassNames(*doc.Sheet(0)), (std::vector<std::string>{"TGLinea", "TGRectangulo"}));
  EXPECT_EQ(doc.Sheet(0)->Object(1)->Points[0].X, 5);
}

TEST_F(Document, HeaderWithoutDocumentContent) {
  // Header text that is neither the copyright line nor the header tree means the file is
  // no VXG document: its text is shown in a memo.
  const struct {
    const char* name;
    std::string text;
    std::string copyright;
    std::string header;
    bool xml;
    bool memo;
  } cases[] = {
      {"copyright only", "[HEADER]\r\nCOPYRIGHT:Lab [1]\r\n[/HEADER]\r\n[OBJECTS]\r\n[/OBJECTS]\r\n",
       "COPYRIGHT:Lab [1]", "", false, false},
      {"xml, no objects", "[HEADER]\r\n\r\n<doc><a>1</a></doc>\r\n[/HEADER]\r\n[OBJECTS]\r\n[/OBJECTS]\r\n", "",
       "<doc><a>1</a></doc>", true, false},
      {"blank lines only", "[HEADER]\r\n\r\n \r\n[/HEADER]\r\n[OBJECTS]\r\n", "", "", false, false},
      {"lower-case copyright stays text", "[HEADER]\r\ncopyright:Lab\r\n[/HEADER]\r\n[OBJECTS]\r\n", "",
       "copyright:Lab", false, true},
      {"only the first copyright line is taken",
       "[HEADER]\r\nCOPYRIGHT:A [1]\r\nCOPYRIGHT:B\r\n[/HEADER]\r\n[OBJECTS]\r\n", "COPYRIGHT:A [1]",
       "COPYRIGHT:B", false, true},
  };
  // Each case is checked twice, after loading and after a save and reload, so the header must
  // survive being written.
  for (const auto& c : cases) {
    TGPagina doc;
    LoadText(doc, c.text);
    ASSERT_EQ(doc.SheetCount(), 1) << c.name;
    EXPECT_EQ(ClassNames(*doc.Sheet(0)), c.memo ? std::vector<std::string>{"TGMemo"} : std::vector<std::string>{})
        << c.name;
    EXPECT_EQ(doc.Copyright.CopyrightLine(), c.copyright) << c.name;
    EXPECT_EQ(c.xml ? doc.HeaderTree.AsText() : doc.HeaderText, c.header) << c.name;
    EXPECT_EQ(!doc.HeaderTree.IsEmpty(), c.xml) << c.name;
    // Saving keeps the header as it was.
    TGPagina again;
    LoadText(again, Saved(doc));
    EXPECT_EQ(again.Copyright.CopyrightLine(), c.copyright) << c.name;
    EXPECT_EQ(c.xml ? again.HeaderTree.AsText() : again.HeaderText, c.header) << c.name;
    EXPECT_EQ(again.Sheet(0)->ObjectCount(), c.memo ? 1 : 0) << c.name;
  }
}

TEST_F(Document, PlainTextFileKeepsItsLinesAsHeaderText) {
  TGPagina doc;
  // A file with no VXG sections still loads as one sheet; its lines are joined with LF into
  // HeaderText and the tree stays empty.
  ASSERT_TRUE(doc.LoadFromFile(DataPath("doc_plain_text.txt")));
  EXPECT_EQ(doc.SheetCount(), 1);
  // Lines beginning with "[" are not part of the text.
  EXPECT_EQ(doc.HeaderText, "Resultados del ensayo\nMuestra n\xba 12: conforme\nFin");
  EXPECT_TRUE(doc.HeaderTree.IsEmpty());
  EXPECT_TRUE(Recorder().entries.empty());
  // The text is shown in a fixed-pitch memo.
  ASSERT_EQ(doc.Sheet(0)->ObjectCount(), 1);
  auto* memo = dynamic_cast<TGMemo*>(doc.Sheet(0)->Object(0));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->Paragraphs,
            (std::vector<std::string>{"Resultados del ensayo", "Muestra n\xba 12: conforme", "Fin"}));
  EXPECT_EQ(memo->GetFontName(), "Courier New");
  // The memo is owned by the document, like objects read from a VXG file.
  EXPECT_EQ(memo->Owner, &doc);
}

// Short texts are judged by what no text holds (NUL bytes, a high share of control
// bytes), not by a single control byte; a DOS end-of-file mark ends the text.
TEST_F(Document, ShortTextFilesOpenAsTextAndBinaryDataIsRefused) {
  using Lines = std::vector<std::string>;
  // Each text must load with no message into one memo whose paragraphs stop at the Ctrl-Z, while
  // printer escape bytes stay in the text.
  const struct {
    const char* name;
    std::string bytes;
    Lines paragraphs;
  } texts[] = {
      {"DOS text closed by Ctrl-Z", "Resultado: 12,5 mg/dl\r\nNormal\r\n\x1A", {"Resultado: 12,5 mg/dl", "Normal"}},
      {"Ctrl-Z without a last line end", "Resultado: 12,5 mg/dl\r\nNormal\x1A", {"Resultado: 12,5 mg/dl", "Normal"}},
      {"record padded with Ctrl-Z and NUL", "Fin\r\n\x1A\x1A\x1A" + std::string(5, '\0'), {"Fin"}},
      {"printer escape in front", "\x1B@Resultado: 12,5 mg/dl\r\n", {"\x1B@Resultado: 12,5 mg/dl"}},
      {"two printer escapes in a short note", "\x1B" "E\x1B&l1O" "Normal\r\n", {"\x1B" "E\x1B&l1O" "Normal"}},
  };
  for (const auto& t : texts) {
    Recorder().Clear();
    TGPagina doc;
    TStream s(t.bytes);
    ASSERT_TRUE(doc.LoadFromStream(s)) << t.name;
    EXPECT_TRUE(Recorder().entries.empty()) << t.name;
    ASSERT_EQ(doc.Sheet(0)->ObjectCount(), 1) << t.name;
    auto* memo = dynamic_cast<TGMemo*>(doc.Sheet(0)->Object(0));
    ASSERT_NE(memo, nullptr) << t.name;
    EXPECT_EQ(memo->Paragraphs, t.paragraphs) << t.name;
  }

  std::string controls;  // 100 bytes, a fifth of them control bytes, no NUL
  // Every fifth byte (i = 0, 5, ..., 95) is 0x02, 20 of 100, enough to refuse the data though none
  // is NUL.
  for (int i = 0; i < 100; ++i) controls += i % 5 == 0 ? '\x02' : 'a';
  // The NUL case builds its string with an explicit length of 17, since a literal taken as a plain
  // char pointer would stop at the embedded NUL; the PNG case has a Ctrl-Z followed by more bytes,
  // so the end-of-file rule cannot turn it into text.
  const struct {
    const char* name;
    std::string bytes;
  } binary[] = {
      {"a NUL byte in a short text", std::string("Resultado\0 12,5\r\n", 17)},
      {"a fifth control bytes", controls},
      {"a Ctrl-Z with data after it", "\x89PNG\r\n\x1A\n" + std::string(8, '\0') + "IHDR"},
  };
  for (const auto& b : binary) {
    Recorder().Clear();
    TGPagina doc;
    TStream s(b.bytes);
    EXPECT_FALSE(doc.LoadFromStream(s)) << b.name;
    // All three refusals give the same message and a false return.
    EXPECT_EQ(Recorder().Texts(), Lines{"Los datos leídos no son un documento VXG ni un texto."}) << b.name;
  }
}

// A line read with an escaped line break holds CR LF; the memo splits it into paragraphs
// rather than keep a CR that a save would write as a doubled line end.
TEST_F(Document, PlainTextLinesEndAtCrLfLfOrCr) {
  TGPagina doc;
  // "(-&intro&-)" is read as a line break inside a line, so "linea" and "dos" become two
  // paragraphs, as do the lone CR and LF endings; the escape right before the last CR LF leaves an
  // empty sixth paragraph.
  LoadText(doc, "linea(-&intro&-)dos\r\ntres\rcuatro\nfin(-&intro&-)\r\n");
  ASSERT_EQ(doc.Sheet(0)->ObjectCount(), 1);
  auto* memo = dynamic_cast<TGMemo*>(doc.Sheet(0)->Object(0));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->Paragraphs, (std::vector<std::string>{"linea", "dos", "tres", "cuatro", "fin", ""}));
  // No doubled CR in the saved bytes shows that no paragraph kept a stray CR.
  EXPECT_EQ(Saved(doc).find("\r\r"), std::string::npos);
}

TEST_F(Document, SectionsAreOptionalAndDamagedSizesKeepTheDefault) {
  const struct {
    const char* name;
    std::string text;
    double width, height, gridX;
  } cases[] = {
      {"grid right after the header", "[HEADER]\r\n[/HEADER]\r\n[GRID]\r\n2\r\n3\r\n[OBJECTS]\r\n", 21, 29.7, 2},
      {"zero and negative page", "[HEADER]\r\n[/HEADER]\r\n[TAM]\r\n0\r\n-5\r\n[OBJECTS]\r\n", 21, 29.7, 1},
      {"unreadable page", "[HEADER]\r\n[/HEADER]\r\n[TAM]\r\nancho\r\n1E999\r\n[OBJECTS]\r\n", 21, 29.7, 1},
      {"truncated in the page size", "[HEADER]\r\n[/HEADER]\r\n[TAM]\r\n10", 10, 29.7, 1},
      {"nothing at all", "", 21, 29.7, 1},
  };
  // Zero, negative, non-numeric and overflowing sizes ("1E999" exceeds a double) keep 21 by 29.7;
  // a file cut after the width keeps the 10 it read and the default height, and every case still
  // yields one sheet.
  for (const auto& c : cases) {
    TGPagina doc;
    LoadText(doc, c.text);
    EXPECT_EQ(doc.PageWidth(), c.width) << c.name;
    EXPECT_EQ(doc.PageHeight(), c.height) << c.name;
    EXPECT_EQ(doc.GridX, c.gridX) << c.name;
    EXPECT_EQ(doc.SheetCount(), 1) << c.name;
  }
}

TEST_F(Document, LoadingResetsThePreviousDocument) {
  TGPagina doc;
  ASSERT_TRUE(doc.LoadFromFile(DataPath("doc_two_sheets.vxg")));
  doc.Certificates.push_back("der");
  // TGPagina{} is a fresh document saved as is; loading its bytes must reset everything the
  // earlier file set.
  TStream s(Saved(TGPagina{}));
  doc.LoadFromStream(s);
  EXPECT_EQ(doc.PageWidth(), 21);
  EXPECT_TRUE(doc.ReplacementKeys().empty());
  EXPECT_FALSE(doc.SwapDecimalSeparators);
  EXPECT_TRUE(doc.StretchFonts);
  EXPECT_EQ(doc.GridX, 1);
  EXPECT_TRUE(doc.Copyright.CopyrightLine().empty());
  EXPECT_EQ(doc.SheetCount(), 1);
  // The certificates belong to the file, not to the stream parser.
  EXPECT_EQ(doc.Certificates.size(), 1u);
  // LoadFromFile is what clears Certificates, and only for a file that loads, as the refused files
  // below show.
  ASSERT_TRUE(doc.LoadFromFile(DataPath("doc_two_sheets.vxg")));
  EXPECT_TRUE(doc.Certificates.empty());
}

TEST_F(Document, FilesThatCannotBeReadLeaveTheDocumentAlone) {
  TGPagina doc;
  ASSERT_TRUE(doc.LoadFromFile(DataPath("doc_two_sheets.vxg")));
  const std::string before = Saved(doc);
  Recorder().Clear();

  const std::string missing = DataPath("no_existe.vxg");
  EXPECT_FALSE(doc.LoadFromFile(missing));
  ASSERT_EQ(Recorder().entries.size(), 1u);
  // A missing file is reported as Information naming the path, not as a Warning.
  EXPECT_EQ(Recorder().entries[0].kind, MessageKind::Information);
  EXPECT_EQ(Recorder().entries[0].text, "No encuentro el fichero solicitado:\n" + missing);

  Recorder().Clear();
  // DataPath("") names the data folder itself; opening a directory fails with the system's error
  // text, "Is a directory", reported as a Warning with its title and one beep.
  const std::string folder = DataPath("");
  EXPECT_FALSE(doc.LoadFromFile(folder));
  ASSERT_EQ(Recorder().entries.size(), 1u);
  EXPECT_EQ(Recorder().entries[0].kind, MessageKind::Warning);
  EXPECT_EQ(Recorder().entries[0].title, "Error al abrir fichero");
  EXPECT_EQ(Recorder().entries[0].text, "Error al acceder al fichero \"" + folder +
                                            "\".\n\nEl error producido es:\n\nIs a directory");
  EXPECT_EQ(Recorder().beeps, 1);

  // Empty files and binary data are no documents.
  const std::string regressions = PELMORA_REGRESSIONS;
  const struct {
    std::string file;
    std::string message;
  } refused[] = {
      {regressions + "/doc_empty.vxg", "El fichero está vacío:\n" + regressions + "/doc_empty.vxg"},
      {regressions + "/doc_binary_junk.bin", "Los datos leídos no son un documento VXG ni un texto."},
  };
  // Certificates gets an entry so the loop can show that a refused file leaves it untouched, like
  // the rest of the document.
  doc.Certificates.push_back("der");
  for (const auto& c : refused) {
    Recorder().Clear();
    EXPECT_FALSE(doc.LoadFromFile(c.file)) << c.file;
    EXPECT_EQ(Recorder().Texts(), std::vector<std::string>{c.message}) << c.file;
    EXPECT_EQ(doc.Certificates.size(), 1u) << c.file;
  }

  // After every failure the document still saves as before and keeps the earlier file name.
  EXPECT_EQ(Saved(doc), before);
  EXPECT_EQ(doc.FileName(), DataPath("doc_two_sheets.vxg"));
}

TEST_F(Document, SaveFailureNamesTheOriginalError) {
  TGPagina doc;
  doc.CurrentSheet().AddObject(std::make_unique<FailingObject>());
  TStream s;
  try {
    doc.SaveToStream(s);
    FAIL() << "no error raised";
  } catch (const EVXException& e) {
    // The text is a fixed line, a blank line, "Error original:", then the object's own exception
    // text.
    EXPECT_STREQ(e.what(), "Error generando el stream de salida de la factura.\n\nError original:\ndisco lleno");
  }
}

TEST_F(Document, SheetsAreAddedInsertedAndDeleted) {
  TGPagina doc;
  // AddSheet takes a 1-based position, 0 meaning append, and makes the new sheet current; a new
  // sheet copies the margins of the sheet before it.
  TGHoja& one = doc.AddSheet(0);
  EXPECT_EQ(doc.CurrentSheetNumber, 1);
  one.SetMarginLeft(3);
  one.SetMarginBottom(20);
  one.SetSignatureLeft(1, 0.5);
  TGHoja& two = doc.AddSheet(0);
  EXPECT_EQ(doc.CurrentSheetNumber, 2);
  EXPECT_EQ(two.MarginLeft(), 3);
  EXPECT_EQ(two.MarginBottom(), 20);
  EXPECT_EQ(two.SignatureLeft(1), 22);  // signature areas keep their defaults

  // Position 1 inserts at the front, so Sheet(0) is the new one and, with no sheet before it, gets
  // the default left margin of 1.
  TGHoja& front = doc.AddSheet(1);
  EXPECT_EQ(doc.Sheet(0), &front);
  EXPECT_EQ(doc.CurrentSheetNumber, 1);
  EXPECT_EQ(front.MarginLeft(), 1);  // sheet 1 has nothing before it to follow
  // Position 3 puts the sheet at index 2, after the sheet whose margins it copies.
  TGHoja& middle = doc.AddSheet(3);
  EXPECT_EQ(doc.Sheet(2), &middle);
  EXPECT_EQ(middle.MarginLeft(), 3);
  EXPECT_EQ(doc.SheetCount(), 4);

  // With four sheets, 0 and 5 are no sheet numbers and leave the current number at 3, set by
  // AddSheet(3).
  doc.SetCurrentSheet(0);
  doc.SetCurrentSheet(5);
  EXPECT_EQ(doc.CurrentSheetNumber, 3);
  doc.SetCurrentSheet(4);
  EXPECT_EQ(&doc.CurrentSheet(), doc.Sheet(3));
  // DeleteSheet counts from 0: 4 and -1 name no sheet among four, while 3 removes the last; the
  // current number 4 is then clamped to 3, which is Sheet(2).
  doc.DeleteSheet(4);
  doc.DeleteSheet(-1);
  EXPECT_EQ(doc.SheetCount(), 4);
  doc.DeleteSheet(3);
  EXPECT_EQ(&doc.CurrentSheet(), doc.Sheet(2));  // clamped
  // Clear removes every sheet; CurrentSheet() then creates one again.
  doc.Clear();
  EXPECT_EQ(doc.SheetCount(), 0);
  doc.CurrentSheet();
  EXPECT_EQ(doc.SheetCount(), 1);
}

TEST_F(Document, PageSizeFollowsIntoEverySheet) {
  TGPagina doc;
  doc.AddSheet(0);
  doc.AddSheet(0);
  // Setting width and height on the document updates sheets already created, not only later ones.
  doc.SetPageWidth(29.7);
  doc.SetPageHeight(21);
  for (int i = 0; i < doc.SheetCount(); ++i) {
    EXPECT_EQ(doc.Sheet(i)->Width(), 29.7);
    EXPECT_EQ(doc.Sheet(i)->Height(), 21);
  }
}

TEST_F(Document, MarginEdgesIgnoreCornerOrder) {
  TGPagina doc;
  // The MARGENES corners (20, 25.5) and (1, 7) come in reverse order; each edge is the smaller or
  // larger coordinate, so left 1, top 7, right 20, bottom 25.5.
  LoadText(doc, "[HEADER]\r\n[/HEADER]\r\n[OBJECTS]\r\nMARGENES\r\n20\r\n25.5\r\n1\r\n7\r\n[/OBJECTS]\r\n");
  TGHoja& sheet = *doc.Sheet(0);
  EXPECT_EQ(sheet.MarginLeft(), 1);
  EXPECT_EQ(sheet.MarginTop(), 7);
  EXPECT_EQ(sheet.MarginRight(), 20);
  EXPECT_EQ(sheet.MarginBottom(), 25.5);
  // Blocks that are absent keep the defaults.
  EXPECT_EQ(sheet.SignatureLeft(3), 22);
  EXPECT_DOUBLE_EQ(sheet.SignatureBottom(3), 29.6);
  // Setting an edge moves a fixed corner: left is the first corner's X.
  sheet.SetMarginLeft(30);
  // SetMarginLeft(30) moves the first corner's X from 20 to 30; the smaller X is then the other
  // corner's 1, so left stays 1 and right becomes 30.
  EXPECT_EQ(sheet.MarginLeft(), 1);
  EXPECT_EQ(sheet.MarginRight(), 30);
}

TEST_F(Document, ObjectsAreSortedIntoDrawOrder) {
  TGHoja sheet(21, 29.7);
  auto outline = std::make_unique<TGRectangulo>(0, 0, 1, 1);
  auto small = std::make_unique<FakeBitmap>(1, 2);
  auto filled = std::make_unique<TGPoligono>();
  filled->Points = {{0, 0}, {1, 0}, {0, 1}};
  filled->Brush.Style = kFillSolid;
  auto large = std::make_unique<FakeBitmap>(2, 3);
  auto upper = std::make_unique<TGLinea>(0, 0, 1, 1);
  upper->Layer = 1;
  auto lower = std::make_unique<TGLinea>(0, 0, 2, 2);
  lower->Layer = -1;
  // Expected order: the layer -1 line first, then in layer 0 bitmaps by falling area (2 by 3
  // before 1 by 2), the filled polygon, the outline rectangle, and last the layer 1 line.
  const TGObjeto* expected[] = {lower.get(), large.get(), small.get(), filled.get(), outline.get(), upper.get()};
  sheet.AddObject(std::move(upper));
  sheet.AddObject(std::move(outline));
  sheet.AddObject(std::move(small));
  sheet.AddObject(std::move(filled));
  sheet.AddObject(std::move(large));
  sheet.AddObject(std::move(lower));
  sheet.SortObjects();
  ASSERT_EQ(sheet.ObjectCount(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(sheet.Object(i), expected[i]) << i;

  // Equal keys keep their order.
  TGHoja lines(21, 29.7);
  std::vector<const TGObjeto*> order;
  // AddObject returns the added object's pointer, kept to check that five equal lines keep their
  // insertion order.
  for (int i = 0; i < 5; ++i) order.push_back(lines.AddObject(std::make_unique<TGLinea>(i, 0, i, 1)));
  lines.SortObjects();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(lines.Object(i), order[static_cast<size_t>(i)]);
}

// The draw order as one stable sort of the whole list on (layer, rank, larger bitmap first):
// the order the sheet must produce, however it gets there.
std::vector<const TGObjeto*> ReferenceDrawOrder(const TGHoja& sheet) {
  // Rank 0 is a bitmap, 1 a filled object, 2 any other; area is only taken for bitmaps, so other
  // objects never differ on it.
  struct Entry {
    const TGObjeto* object;
    int32_t layer;
    int rank;
    double area;
  };
  std::vector<Entry> entries;
  for (const auto& o : sheet.Objects()) {
    const bool bitmap = o->IsBitmap();
    entries.push_back({o.get(), o->Layer, bitmap ? 0 : (o->IsFilled() ? 1 : 2), bitmap ? o->Area() : 0.0});
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.rank != b.rank) return a.rank < b.rank;
    // Among bitmaps the larger area comes first; equal areas return false both ways, so
    // stable_sort keeps their insertion order, as ties must.
    return a.rank == 0 && b.area < a.area;
  });
  std::vector<const TGObjeto*> order;
  for (const Entry& e : entries) order.push_back(e.object);
  return order;
}

std::vector<const TGObjeto*> CurrentOrder(const TGHoja& sheet) {
  std::vector<const TGObjeto*> order;
  for (const auto& o : sheet.Objects()) order.push_back(o.get());
  return order;
}

TEST_F(Document, SortingMixedLayersAndKindsMatchesOneStableSort) {
  // Layers out of order (negative, repeated, far apart), every kind of rank, bitmaps with
  // equal and different areas, and runs that are already in order.
  const int32_t layerChoices[] = {0, 3, -2, 0, 7, -2, 3, 0};
  for (int trial = 0; trial < 6; ++trial) {
    TGHoja sheet(21, 29.7);
    // A fixed seed per trial makes each run build the same sheets; the shift drops the low bits,
    // whose cycles in this linear congruential step are short.
    unsigned seed = 77u + static_cast<unsigned>(trial);
    auto next = [&seed](unsigned range) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 8) % range;
    };
    // Counts are 3, 40, 80, 120, 160 and 200 across the six trials.
    const int count = trial == 0 ? 3 : 40 * trial;
    for (int i = 0; i < count; ++i) {
      std::unique_ptr<TGObjeto> o;
      switch (next(5)) {
        case 0:
          o = std::make_unique<TGLinea>(0, 0, 1, 1);
          break;
        case 1: {
          auto r = std::make_unique<TGRectangulo>(0, 0, 2, 1);
          r->Brush.Style = next(2) ? kFillSolid : kFillNone;
          o = std::move(r);
          break;
        }
        case 2: {
          auto p = std::make_unique<TGPoligono>();
          p->Points = {{0, 0}, {1, 0}, {0, 1}};
          p->Brush.Style = kFillSolid;
          o = std::move(p);
          break;
        }
        default:
          o = std::make_unique<FakeBitmap>(1 + next(3), 2);  // areas 2, 4, 6: many ties
          break;
      }
      // Early trials keep to one layer, later ones mix them.
      o->Layer = trial < 2 ? 0 : layerChoices[next(trial < 4 ? 3 : 8)];
      sheet.AddObject(std::move(o));
    }
    const std::vector<const TGObjeto*> expected = ReferenceDrawOrder(sheet);
    sheet.SortObjects();
    EXPECT_EQ(CurrentOrder(sheet), expected) << "trial " << trial;
    // Sorting a sorted sheet changes nothing.
    sheet.SortObjects();
    EXPECT_EQ(CurrentOrder(sheet), expected) << "trial " << trial;
    // Moving the back half to the front gives an order that is sorted in parts.
    auto& objects = sheet.Objects();
    // Rotating a sorted list gives two sorted runs back to back, which must still come out as the
    // one stable sort.
    std::rotate(objects.begin(), objects.begin() + static_cast<std::ptrdiff_t>(objects.size() / 2), objects.end());
    const std::vector<const TGObjeto*> again = ReferenceDrawOrder(sheet);
    sheet.SortObjects();
    EXPECT_EQ(CurrentOrder(sheet), again) << "trial " << trial;
  }
}

TEST_F(Document, LoadedSheetsHoldTheirObjectsInDrawOrder) {
  // Layers and fills mixed across a page break; each sheet keeps its own objects.
  std::string text = "[HEADER]\r\n[/HEADER]\r\n[OBJECTS]\r\n";
  // Each call writes one [RECTANGULO] record with the layer after VER-2 and N; the expected lists
  // show that a brush value of 0 loads as filled and 1 as an outline.
  auto line = [&text](int layer, int fill) {
    text += "[RECTANGULO]\r\nPOINTS\r\n2\r\n0\r\n0\r\n10000\r\n10000\r\nPEN\r\n1\r\n0\r\nBRUSH\r\n0\r\n";
    text += std::to_string(fill) + "\r\nVER-2\r\nN\r\n" + std::to_string(layer) + "\r\nN\r\n[/RECTANGULO]\r\n";
  };
  const int first[][2] = {{2, 1}, {0, 1}, {0, 0}, {-1, 1}, {2, 0}};
  const int second[][2] = {{5, 0}, {5, 1}, {1, 1}};
  for (const auto& c : first) line(c[0], c[1]);
  // [NEWPAG] starts the second sheet, so each sheet is sorted on its own and no object crosses the
  // break.
  text += "[NEWPAG]\r\n";
  for (const auto& c : second) line(c[0], c[1]);
  text += "[/OBJECTS]\r\n";
  TGPagina doc;
  LoadText(doc, text);
  ASSERT_EQ(doc.SheetCount(), 2);
  const auto layersAndFills = [](const TGHoja& sheet) {
    std::vector<std::pair<int, bool>> out;
    for (const auto& o : sheet.Objects()) out.emplace_back(o->Layer, o->IsFilled());
    return out;
  };
  using V = std::vector<std::pair<int, bool>>;
  EXPECT_EQ(layersAndFills(*doc.Sheet(0)), (V{{-1, false}, {0, true}, {0, false}, {2, true}, {2, false}}));
  EXPECT_EQ(layersAndFills(*doc.Sheet(1)), (V{{1, false}, {5, true}, {5, false}}));
}

// SwapDecimals swaps '.' and ',' only with a digit on each side: "1.234,5" becomes "1,234.5",
// while "a.b, c", ".5 y 5." and "Fin. 2,x" stay as they are.
TEST(DocumentText, SwapDecimalsExchangesSeparatorsBetweenDigits) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"1.234,5", "1,234.5"}, {"12.50 \x80", "12,50 \x80"}, {"1.1.1", "1,1,1"}, {"3,2,1", "3.2.1"},
      {"a.b, c", "a.b, c"},   {".5 y 5.", ".5 y 5."},       {"", ""},           {"Fin. 2,x", "Fin. 2,x"},
  };
  for (const auto& c : cases) EXPECT_EQ(TGPagina::SwapDecimals(c.in), c.out) << c.in;
}

TEST(DocumentText, ReplacementKeysAreUnique) {
  TGPagina doc;
  doc.AddReplacement("A", "1");
  doc.AddReplacement("B", "2");
  // A repeated key replaces the value at the key's first position: A keeps slot 0, now with "3".
  doc.AddReplacement("A", "3");
  EXPECT_EQ(doc.ReplacementKeys(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(doc.ReplacementValues(), (std::vector<std::string>{"3", "2"}));
}

}  // namespace
}  // namespace pel
