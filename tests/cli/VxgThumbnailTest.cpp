// `vxg thumbnail` run as a process: the size of the preview in the page's proportions, the
// first sheet filling the image edge to edge, the way file managers pass their arguments,
// and the failures a thumbnailer must report by its exit status.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <string>

#include "common/TestSupport.h"

namespace pel {
namespace {

struct VxgRun {
  int exitCode = -1;
  std::string err;
};

VxgRun Vxg(const QStringList& args, const QString& workDir = {}) {
  QProcess p;
  if (!workDir.isEmpty()) p.setWorkingDirectory(workDir);
  p.start(QString(PELMORA_BIN_DIR) + "/vxg", args);
  VxgRun r;
  if (!p.waitForFinished(60000)) return r;
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
  r.err = p.readAllStandardError().toStdString();
  return r;
}

QString Data(const char* name) { return QString::fromStdString(test::DataPath(name)); }

int Rgb(const QImage& image, int x, int y) {
  const QRgb c = image.pixel(x, y);
  return qRed(c) | (qGreen(c) << 8) | (qBlue(c) << 16);
}

class VxgThumbnail : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString Path(const char* name) const { return dir_.filePath(name); }
  // The primitives document turned to landscape (29.7 x 21).
  QString Landscape() {
    std::string bytes = test::ReadFileBytes(test::DataPath("obj_primitives.vxg"));
    const std::string portrait = "[TAM]\r\n21\r\n29.7\r\n";
    const size_t at = bytes.find(portrait);
    EXPECT_NE(at, std::string::npos);
    bytes.replace(at, portrait.size(), "[TAM]\r\n29.7\r\n21\r\n");
    QFile f(Path("landscape.vxg"));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return f.fileName();
  }
  QTemporaryDir dir_;
};

TEST_F(VxgThumbnail, LongSideIsTheAskedSizeAndTheShortOneFollowsThePage) {
  struct Case {
    QString file;
    QStringList size;
    int width, height;
  };
  const Case cases[] = {
      {Data("obj_primitives.vxg"), {}, 181, 256},
      {Data("obj_primitives.vxg"), {"--size", "128"}, 91, 128},
      {Data("obj_primitives.vxg"), {"--size", "1"}, 1, 1},
      {Landscape(), {"--size", "300"}, 300, 212},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.toStdString() + " " + c.size.join(' ').toStdString());
    QFile::remove(Path("out.png"));
    const VxgRun r = Vxg(QStringList{"thumbnail", c.file, Path("out.png")} + c.size);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    QImage image(Path("out.png"), "PNG");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), c.width);
    EXPECT_EQ(image.height(), c.height);
  }
}

TEST_F(VxgThumbnail, FirstSheetFillsTheImageWithItsShapesInPlace) {
  // 594 pixels on 29.7 cm: 20 pixels per cm.
  const VxgRun r = Vxg({"thumbnail", "--size", "594", Data("obj_primitives.vxg"), Path("out.png")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  QImage image(Path("out.png"), "PNG");
  ASSERT_EQ(image.size(), QSize(420, 594));
  EXPECT_EQ(Rgb(image, 80, 100), 0x00FFFF);    // inside the yellow polygon at (4, 5) cm
  EXPECT_EQ(Rgb(image, 360, 540), 0xFFFFFF);   // blank paper at (18, 27) cm
  // No desk around the page: every pixel one in from the edge is paper or ink, none the
  // viewer's desk colour.
  const int desk = 0xCCBBBB;
  for (int x = 1; x < image.width() - 1; ++x) {
    ASSERT_NE(Rgb(image, x, 1), desk) << x;
    ASSERT_NE(Rgb(image, x, image.height() - 2), desk) << x;
  }
  for (int y = 1; y < image.height() - 1; ++y) {
    ASSERT_NE(Rgb(image, 1, y), desk) << y;
    ASSERT_NE(Rgb(image, image.width() - 2, y), desk) << y;
  }
}

// A preview of a file the user only came across must run none of its code: expressions
// stay unresolved and the shapes stand where the document stored them.
TEST_F(VxgThumbnail, RunsNoCalculationAndDrawsTheStoredShapes) {
  const VxgRun r = Vxg({"thumbnail", "--size", "594", Data("obj_primitives.vxg"), Path("out.png")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  QImage image(Path("out.png"), "PNG");
  ASSERT_EQ(image.size(), QSize(420, 594));
  // The red line is stored from (1, 2) to (-3, 4) cm; its points expression would move its
  // end to (3, 4).
  auto redNear = [&](int x, int y) {
    for (int dx = -2; dx <= 2; ++dx)
      for (int dy = -2; dy <= 2; ++dy) {
        const int c = Rgb(image, x + dx, y + dy);
        if ((c & 0xFF) > 200 && ((c >> 8) & 0xFF) < 80 && ((c >> 16) & 0xFF) < 80) return true;
      }
    return false;
  };
  EXPECT_TRUE(redNear(10, 45));   // (0.5, 2.25) cm, on the stored line
  EXPECT_FALSE(redNear(40, 60));  // (2, 3) cm, on the calculated one
}

TEST_F(VxgThumbnail, FileManagerArgumentsAndPathsThatLookLikeOptions) {
  ASSERT_TRUE(QFile::copy(Data("obj_primitives.vxg"), Path("-raro.vxg")));
  const VxgRun r = Vxg({"thumbnail", "--size", "64", "--", "-raro.vxg", "--salida.png"}, dir_.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  QImage image(Path("--salida.png"), "PNG");
  EXPECT_EQ(image.size(), QSize(45, 64));
}

TEST_F(VxgThumbnail, FailuresEndWithTheirStatusAndWriteNothing) {
  struct Case {
    const char* name;
    QStringList args;
    int exitCode;
  };
  const QString out = Path("out.png");
  const QString doc = Data("obj_primitives.vxg");
  const Case cases[] = {
      {"missing document", {"thumbnail", Path("no-existe.vxg"), out}, 1},
      {"size zero", {"thumbnail", doc, out, "--size", "0"}, 64},
      {"size too large", {"thumbnail", doc, out, "--size", "5000"}, 64},
      {"size not a number", {"thumbnail", doc, out, "--size", "grande"}, 64},
      {"size without value", {"thumbnail", doc, out, "--size"}, 64},
      {"unknown option", {"thumbnail", doc, out, "--page", "2"}, 64},
      {"one file", {"thumbnail", doc}, 64},
      {"output folder missing", {"thumbnail", doc, Path("no/hay/out.png")}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VxgRun r = Vxg(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_FALSE(r.err.empty());
    EXPECT_FALSE(QFile::exists(out));
  }
}

}  // namespace
}  // namespace pel
