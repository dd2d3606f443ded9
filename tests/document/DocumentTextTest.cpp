// The order texts are read in: a line gathers the texts whose baselines lie within half a
// line height of each other, whatever their sizes, and lines close together stay apart.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/DocumentText.h"
#include "document/GPagina.h"
#include "objects/GTexto.h"

namespace pel {
namespace {

// (x, y) is the left end of the text's bottom edge, in cm; size in document units
// (an em of size / 150 cm).
void AddText(TGPagina& doc, double x, double y, double size, const std::string& text) {
  auto object = std::make_unique<TGTexto>(0, x, y, text);
  object->FontSize = size;
  object->Font.Size = static_cast<int>(size);
  object->SetOwner(&doc);
  doc.Sheet(0)->AddObject(std::move(object));
}

// The runs as "line:text", for the texts the test placed.
std::vector<std::string> Read(TGPagina& doc) {
  std::vector<std::string> out;
  for (const TextRun& r : DocumentTexts(doc))
    if (r.text.rfind("T-", 0) == 0) out.push_back(std::to_string(r.line) + ":" + r.text);
  return out;
}

TEST(DocumentTextOrder, BaselinesWithinHalfALineShareALine) {
  TGPagina doc;
  doc.SetPageSize(21, 29.7);
  doc.AddSheet(0);
  // A heading and a small note on one bottom edge: their tops lie far apart, their
  // baselines do not. The note was added first and stands to the right.
  AddText(doc, 12, 5, 50, "T-note");
  AddText(doc, 2, 5, 100, "T-Heading");
  // Two lines closer than a line (0.7 em, tight leading), the lower one starting further
  // left: more than half a line apart, they stay two lines, the upper read first.
  AddText(doc, 6, 8, 50, "T-upper");
  AddText(doc, 2, 8 + 0.7 * 50 / 150.0, 50, "T-lower");
  // A text slightly lowered against its neighbour (less than half a line) stays on its line.
  AddText(doc, 2, 12, 50, "T-left");
  AddText(doc, 8, 12 + 0.3 * 50 / 150.0, 50, "T-right");

  const std::vector<std::string> runs = Read(doc);
  ASSERT_EQ(runs.size(), 6u);
  const auto line = [](const std::string& r) { return std::stoi(r.substr(0, r.find(':'))); };
  const auto text = [](const std::string& r) { return r.substr(r.find(':') + 1); };
  EXPECT_EQ(text(runs[0]), "T-Heading");
  EXPECT_EQ(text(runs[1]), "T-note");
  EXPECT_EQ(line(runs[0]), line(runs[1]));
  EXPECT_EQ(text(runs[2]), "T-upper");
  EXPECT_EQ(text(runs[3]), "T-lower");
  EXPECT_LT(line(runs[2]), line(runs[3]));
  EXPECT_EQ(text(runs[4]), "T-left");
  EXPECT_EQ(text(runs[5]), "T-right");
  EXPECT_EQ(line(runs[4]), line(runs[5]));
}

}  // namespace
}  // namespace pel
