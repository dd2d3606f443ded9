// Picture records: embedded bytes copied raw and written back unchanged, the LINK and
// "[PROP]" variants, records without a picture part, decoding failures, the aspect ratio,
// the axis-keeping transform and the search for linked files below the program's folder.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <cmath>

#include "common/TestSupport.h"
#include "objects/GBitMap.h"
#include "objects/GPrimitives.h"
#include "objects/ObjectTestSupport.h"
#include "support/ProgramFolder.h"

namespace pel::test {
namespace {

namespace fs = std::filesystem;

// The bytes of a w x h image file in `format` (left half red, right half blue).
std::string ImageBytes(int w, int h, const char* format) {
  // Starts all red and then paints the columns from w / 2 onwards blue, so an odd width leaves one
  // more red column.
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(QColor(255, 0, 0));
  for (int y = 0; y < h; ++y)
    for (int x = w / 2; x < w; ++x) image.setPixelColor(x, y, QColor(0, 0, 255));
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  // The format string picks Qt's encoder, so the same helper makes PNG bytes and, below, JPEG
  // bytes.
  image.save(&buffer, format);
  return std::string(data.constData(), static_cast<size_t>(data.size()));
}

// A picture record around `picturePart` (already terminated lines, or raw bytes).
std::string Record(const std::string& fileName, const std::string& picturePart, const std::string& layer = "0") {
  // The file name is the last header line; picturePart is spliced in unchanged, so a test can give
  // a size line with raw bytes, keywords, or nothing at all.
  return Lines({"[BITMAP]", "POINTS", "2", "10000", "20000", "70000", "50000", "PEN", "1", "0", "BRUSH", "0", "1",
                fileName}) +
         picturePart + Lines({"VER-2", "N", layer, "N", "[/BITMAP]"});
}

// A line record on layer 7 placed after a picture record; reading its layer correctly proves the
// picture reader stopped exactly at its own end.
const std::string kLineAfter = Lines({"[LINEA]", "POINTS", "2", "0", "0", "10000", "10000", "PEN", "1", "0", "BRUSH",
                                      "0", "1", "0", "VER-2", "N", "7", "N", "[/LINEA]"});

// Throws std::bad_cast if element i is not a picture.
TGBitMap& AsBitmap(TGObjectList& list, size_t i) { return dynamic_cast<TGBitMap&>(*list.at(i)); }

TEST(BitmapRecord, EmbeddedPngIsCopiedRawAndSavedBackByteForByte) {
  Recorder().Clear();
  const std::string png = ImageBytes(200, 100, "PNG");
  // A PNG's signature already holds "\r\n", so a reader that split the embedded bytes into lines
  // would fail here.
  ASSERT_NE(png.find("\r\n"), std::string::npos);  // line breaks inside the bytes must not matter
  // An embedded picture is its byte count on one line followed by exactly that many raw bytes.
  const std::string record = Record("C:\\Logos\\escudo.png", std::to_string(png.size()) + "\r\n" + png, "3");
  TGObjectList list = ReadAll(record + kLineAfter);
  ASSERT_EQ(list.size(), 2u);
  TGBitMap& b = AsBitmap(list, 0);
  EXPECT_EQ(b.FileName, "C:\\Logos\\escudo.png");
  EXPECT_FALSE(b.Linked);
  EXPECT_FALSE(b.KeepProportion);
  EXPECT_EQ(b.Layer, 3);
  EXPECT_EQ(b.Picture.Width(), 200);
  EXPECT_EQ(b.Picture.Height(), 100);
  EXPECT_DOUBLE_EQ(b.GetAspectRatio(), 2.0);
  // 200 × 100 pixels gives the aspect ratio 2.0 checked above.
  EXPECT_EQ(list[1]->Layer, 7);  // the next record starts right after the last byte
  // Saving must give back the same record, raw bytes included.
  EXPECT_EQ(WriteOne(b), record);
  EXPECT_TRUE(Recorder().Texts().empty());
}

TEST(BitmapRecord, PicturePartVariants) {
  struct Case {
    const char* name;
    std::string part;
    bool linked, keep;
  };
  // Each case shows how the part after the file name sets the flags: a LINK line or no picture
  // part means linked, "[PROP]" sets KeepProportion, and a zero size counts as embedded with
  // nothing in it.
  const Case cases[] = {
      {"link and prop", Lines({"LINK", "[PROP]"}), true, true},
      {"link", Lines({"LINK"}), true, false},
      {"prop without picture part", Lines({"[PROP]"}), true, true},
      {"no picture part before the trailer", "", true, false},
      {"zero size", Lines({"0", "[PROP]"}), false, true},
  };
  // Points the search for linked files at a folder that does not exist, so no case can find
  // "nada.png" and every picture stays empty.
  SetProgramFolder("/nonexistent-pelmora-folder");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TGObjectList list = ReadAll(Record("nada.png", c.part, "3") + kLineAfter);
    ASSERT_EQ(list.size(), 2u);
    TGBitMap& b = AsBitmap(list, 0);
    EXPECT_EQ(b.Linked, c.linked);
    EXPECT_EQ(b.KeepProportion, c.keep);
    EXPECT_EQ(b.Layer, 3);
    EXPECT_TRUE(b.Picture.Empty());
    // The trailer, and the record after it, are still read whichever variant came first.
    EXPECT_EQ(list[1]->Layer, 7);
  }
  // The closing line straight after the file name is left to the trailer reader.
  TGObjectList bare = ReadAll(Lines({"[BITMAP]", "POINTS", "2", "0", "0", "10000", "10000", "PEN", "1", "0", "BRUSH",
                                     "0", "1", "logo.bmp", "[/BITMAP]"}) +
                              kLineAfter);
  // "[/BITMAP]" right after the file name is not taken as a picture part, so the picture counts as
  // linked and the next record is still read.
  ASSERT_EQ(bare.size(), 2u);
  EXPECT_TRUE(AsBitmap(bare, 0).Linked);
  EXPECT_EQ(bare[1]->Layer, 7);
  SetProgramFolder("");
}

TEST(BitmapRecord, LinkedPictureSavesAsLinkWithItsProportionFlag) {
  SetProgramFolder("/nonexistent-pelmora-folder");
  // A linked record is saved with its LINK and "[PROP]" lines in place of bytes.
  const std::string record = Record("C:\\x\\logo.png", Lines({"LINK", "[PROP]"}), "3");
  TGObjectList list = ReadAll(record);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(WriteOne(*list[0]), record);
  SetProgramFolder("");
}

TEST(BitmapRecord, SizeBeyondTheEndLooksForTheFileAndKeepsReading) {
  SetProgramFolder("/nonexistent-pelmora-folder");
  // 999999 is far more than the bytes that follow; the reader falls back to looking for the file
  // and then still finds the trailer and the line record.
  TGObjectList list = ReadAll(Record("logo.png", Lines({"999999"})) + kLineAfter);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_TRUE(AsBitmap(list, 0).Picture.Empty());
  EXPECT_EQ(list[1]->Layer, 7);
  SetProgramFolder("");
}

TEST(BitmapRecord, UndecodablePictureWarnsNamingTheFileAndKeepsItsBytes) {
  Recorder().Clear();
  // JPEG bytes stored under a ".bmp" name fail to decode, which triggers the warning.
  const std::string jpeg = ImageBytes(8, 8, "JPG");
  const std::string record = Record("C:\\Fotos\\muestra.bmp", std::to_string(jpeg.size()) + "\r\n" + jpeg);
  TGObjectList list = ReadAll(record);
  ASSERT_EQ(list.size(), 1u);
  TGBitMap& b = AsBitmap(list, 0);
  EXPECT_TRUE(b.Picture.Empty());
  ASSERT_EQ(Recorder().entries.size(), 1u);
  EXPECT_EQ(Recorder().entries[0].kind, MessageKind::Warning);
  EXPECT_EQ(Recorder().entries[0].title, "Error");
  const std::string prefix =
      "El fichero gráfico de nombre \"muestra.bmp\" no ha podido cargarse por el siguiente error: \n\nImagen no válida: ";
  // Only the prefix is compared: the message names the file without its folder, and the decoder's
  // own text after "Imagen no válida: " is left out.
  EXPECT_EQ(Recorder().entries[0].text.substr(0, prefix.size()), prefix);
  // The viewer cannot show it, but saving must not throw the picture away.
  EXPECT_EQ(WriteOne(b), record);
}

TEST(BitmapRecord, LoadPictureWithAnotherExtensionRenamesTheFile) {
  TGBitMap b("logo.bmp", 0, 0, 1, 1);
  // The extension given differs from the file name's, so the name is replaced by "Imagen" with the
  // extension in capitals.
  b.LoadPicture(ImageBytes(4, 2, "PNG"), "png");
  EXPECT_EQ(b.FileName, "Imagen.PNG");
  EXPECT_EQ(b.Picture.Width(), 4);
  TGBitMap same("foto.PNG", 0, 0, 1, 1);
  same.LoadPicture(ImageBytes(4, 2, "PNG"), "");
  // An empty extension keeps the name.
  EXPECT_EQ(same.FileName, "foto.PNG");
  TGBitMap nothing("foto.png", 0, 0, 1, 1);
  // Empty bytes load nothing and leave the name alone even though an extension is given.
  nothing.LoadPicture("", "BMP");
  EXPECT_EQ(nothing.FileName, "foto.png");
}

TEST(BitmapGeometry, KeepProportionMakesTheWidthFollowTheHeight) {
  TGBitMap b("logo.png", 2, 1, 3, 4);  // 3 cm high
  b.KeepProportion = true;
  b.LoadPicture(ImageBytes(200, 100, "PNG"), "");
  b.Recalculate();
  // The height 4 − 1 = 3 cm stays fixed and the width becomes 3 × 2.0 = 6 cm, so the right edge
  // moves to x = 8.
  EXPECT_DOUBLE_EQ(b.Points[1].X - b.Points[0].X, 6.0);
  EXPECT_DOUBLE_EQ(b.Points[1].Y, 4.0);

  // Without a picture there are no proportions: the rectangle stays as it is.
  TGBitMap empty("perdido.png", 2, 1, 3, 4);
  empty.KeepProportion = true;
  empty.Recalculate();
  // An empty picture gives no ratio, so the right edge stays at x = 3.
  EXPECT_DOUBLE_EQ(empty.Points[1].X, 3.0);
}

TEST(BitmapGeometry, ConstructorOrdersCornersAndTransformKeepsTheBoxAxisAligned) {
  // Corners given as (5, 4) and (1, 2) are stored as the smaller and the larger corner.
  TGBitMap b("a.png", 5, 4, 1, 2);
  EXPECT_DOUBLE_EQ(b.Points[0].X, 1);
  EXPECT_DOUBLE_EQ(b.Points[0].Y, 2);
  EXPECT_DOUBLE_EQ(b.Points[1].X, 5);
  EXPECT_DOUBLE_EQ(b.Points[1].Y, 4);
  EXPECT_EQ(b.MaxPoints, 2);
  EXPECT_EQ(b.MinPoints, 2);
  EXPECT_TRUE(b.IsFilled());
  EXPECT_TRUE(b.IsBitmap());

  b.Recalculate();
  ASSERT_FALSE(b.Dirty);
  // The first corner is scaled and turned; the box keeps its axes, and its size is only scaled.
  b.Transform(0, 0, M_PI / 2, 2, 1);  // point 0 (1, 2) -> scaled (2, 2) -> turned (-2, 2)
  EXPECT_NEAR(b.Points[0].X, -2, 1e-12);
  EXPECT_NEAR(b.Points[0].Y, 2, 1e-12);
  // Width 5 − 1 = 4 times 2 is 8; height 4 − 2 = 2 times 1 stays 2.
  EXPECT_NEAR(b.Points[1].X, -2 + 8, 1e-12);  // width 4 scaled by 2, not turned
  EXPECT_NEAR(b.Points[1].Y, 2 + 2, 1e-12);
  EXPECT_FALSE(b.Dirty);
  // The transformed box is 8 × 2 = 16.
  EXPECT_DOUBLE_EQ(b.Area(), 16);
}

// A program folder in a fresh temporary directory, removed afterwards.
class LinkedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name make the folder unique to each test and run.
    root_ = fs::temp_directory_path() / ("pelmora-bitmap-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears whatever an earlier run left at the same path.
    fs::remove_all(root_);
    // The program folder sits one level below root_, so root_ itself is a place outside it where a
    // file can be put.
    program_ = root_ / "programa";
    fs::create_directories(program_);
    // TearDown resets the folder and removes root_, so no other test searches here.
    SetProgramFolder(program_.string());
  }
  void TearDown() override {
    SetProgramFolder("");
    fs::remove_all(root_);
  }
  void Put(const fs::path& path, const std::string& bytes) {
    // Creates the missing folders first, then writes the bytes in binary mode.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  fs::path root_, program_;
};

TEST_F(LinkedFiles, StoredPathIsFoundBelowTheProgramFolderLevelByLevel) {
  const std::string png = ImageBytes(6, 3, "PNG");
  Put(program_ / "Informes" / "Logos" / "escudo.png", png);
  TGBitMap b("C:\\Informes\\Logos\\escudo.png", 0, 0, 1, 1);
  b.FindLinkedFile(nullptr);
  EXPECT_EQ(b.Picture.Width(), 6);

  fs::remove_all(program_ / "Informes");
  Put(program_ / "Logos" / "escudo.png", png);
  TGBitMap c("C:\\Informes\\Logos\\escudo.png", 0, 0, 1, 1);
  c.FindLinkedFile(nullptr);
  EXPECT_EQ(c.Picture.Width(), 6);
  EXPECT_DOUBLE_EQ(c.GetAspectRatio(), 2.0);
}

TEST_F(LinkedFiles, CandidatesInOrder) {
  const std::string p = program_.string();
  // The stored path with forward slashes, the bare file name, the name directly in the program
  // folder, then tails of the path below the program folder from the longest; duplicates are kept,
  // as the full tail shows.
  EXPECT_EQ(LinkedFileCandidates("C:\\Informes\\Logos\\escudo.png", p),
            (std::vector<std::string>{"C:/Informes/Logos/escudo.png", "escudo.png", p + "/escudo.png",
                                      p + "/Informes/Logos/escudo.png", p + "/Informes/Logos/escudo.png",
                                      p + "/Logos/escudo.png"}));
  // A name with no folders gives only three candidates: itself twice and the name in the program
  // folder.
  EXPECT_EQ(LinkedFileCandidates("escudo.png", p),
            (std::vector<std::string>{"escudo.png", "escudo.png", p + "/escudo.png"}));
}

TEST_F(LinkedFiles, NamesCannotClimbOutOfTheProgramFolder) {
  // The file lies in root_, outside the program folder.
  Put(root_ / "secreto" / "clave.png", ImageBytes(2, 2, "PNG"));
  const std::string name = "C:..\\secreto\\clave.png";
  // The stored path itself is tried as the author wrote it; what is tried below the
  // program folder must stay there.
  const std::vector<std::string> candidates = LinkedFileCandidates(name, program_.string());
  ASSERT_GE(candidates.size(), 3u);
  // From the third candidate on, every path must start with the program folder and contain no
  // "..".
  for (size_t i = 2; i < candidates.size(); ++i) {
    EXPECT_EQ(candidates[i].rfind(program_.string() + "/", 0), 0u) << candidates[i];
    EXPECT_EQ(candidates[i].find(".."), std::string::npos) << candidates[i];
  }
  TGBitMap b(name, 0, 0, 1, 1);
  // The file outside the program folder is not reached.
  b.FindLinkedFile(nullptr);
  EXPECT_TRUE(b.Picture.Empty());
  // Dropping the climbing folder leaves an honest path below the program folder.
  Put(program_ / "secreto" / "clave.png", ImageBytes(2, 2, "PNG"));
  // The same name is now found at programa/secreto/clave.png, the "..\" dropped.
  b.FindLinkedFile(nullptr);
  EXPECT_FALSE(b.Picture.Empty());
}

// A stored name of many thousand folders costs what its length does: only tails short
// enough to name a file are tried, and the short ones are still found.
TEST_F(LinkedFiles, NamesOfManyFoldersStayCheap) {
  const std::string p = program_.string();
  // Two-letter folders, empty folders between separators and forward slashes each repeated 200 000
  // times.
  for (const char* folder : {"a\\", "\\", "ab/"}) {
    std::string name;
    for (int i = 0; i < 200'000; ++i) name += folder;
    name += "escudo.png";
    const std::vector<std::string> candidates = LinkedFileCandidates(name, p);
    ASSERT_GE(candidates.size(), 3u) << folder;
    EXPECT_EQ(candidates[2], p + "/escudo.png") << folder;
    // At most 4096 tails are tried, each no longer than the program folder plus 4096 characters.
    EXPECT_LE(candidates.size(), 3u + 4096u) << folder;
    for (size_t i = 3; i < candidates.size(); ++i) EXPECT_LE(candidates[i].size(), p.size() + 1 + 4096) << folder;
  }
  Put(program_ / "a" / "escudo.png", ImageBytes(6, 3, "PNG"));
  std::string name;
  for (int i = 0; i < 200'000; ++i) name += "a\\";
  TGBitMap b(name + "escudo.png", 0, 0, 1, 1);
  // The short tail "a/escudo.png" is among those tried, so the 6 × 3 picture is found.
  b.FindLinkedFile(nullptr);
  EXPECT_EQ(b.Picture.Width(), 6);
}

TEST_F(LinkedFiles, FoldersAndUndecodableFilesLeaveThePictureEmptyWithoutMessage) {
  Recorder().Clear();
  // A folder whose name looks like a picture is not loaded as one.
  fs::create_directories(program_ / "carpeta.png");
  TGBitMap folder("carpeta.png", 0, 0, 1, 1);
  folder.FindLinkedFile(nullptr);
  EXPECT_TRUE(folder.Picture.Empty());
  // A file that cannot be decoded also leaves the picture empty.
  Put(program_ / "roto.png", "no es una imagen");
  TGBitMap broken("roto.png", 0, 0, 1, 1);
  broken.FindLinkedFile(nullptr);
  EXPECT_TRUE(broken.Picture.Empty());
  // Unlike an undecodable embedded picture, failures while looking for a linked file record no
  // message.
  EXPECT_TRUE(Recorder().Texts().empty());
}

}  // namespace
}  // namespace pel::test
