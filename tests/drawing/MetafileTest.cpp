// The metafile player: WMF with and without the placeable header, EMF, mapping, objects,
// shapes, text and bitmaps, checked by the pixels of rendered images; damaged and hostile
// inputs end cleanly.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <random>
#include <set>
#include <string>

#include "drawing/DrawingTestSupport.h"
#include "drawing/MetafileBuilders.h"
#include "drawing/Glaser.h"
#include "drawing/Metafile.h"
#include "drawing/MetafilePlayer.h"
#include "drawing/Picture.h"
#include "drawing/QtTargets.h"
#include "support/Errors.h"

namespace pel::test {
namespace {

// Left half red, right half blue, as a 100 x 50 logical picture without outlines.
Wmf TwoHalvesWmf() {
  // The builder numbers objects in the order they are made: the red brush takes slot 0, the pen
  // slot 1 and the blue brush slot 2. That is why the selects below use 0, 1 and 2. The pen stays
  // selected for both rectangles, and the header comment says the picture has no outlines.
  Wmf w;
  w.Brush(kRedRef);
  w.Pen(5, 0, 0);
  w.Brush(kBlueRef);
  w.Select(0);
  w.Select(1);
  w.Rectangle(0, 0, 50, 50);
  w.Select(2);
  w.Rectangle(50, 0, 100, 50);
  return w;
}

TEST(Metafile, PlaceableWmfHasItsSizeAndStretchesIntoTheTarget) {
  const Wmf w = TwoHalvesWmf();
  // A natural width of 200 comes from 100 units at 48 per inch, which is about 2.08 inches; at 96
  // pixels per inch that gives 200. The same sum turns the 50-unit height into 100 pixels.
  TMetafile mf(w.Bytes(true, 0, 0, 100, 50, 48));  // 48 units per inch: 200 x 100 pixels
  EXPECT_FALSE(mf.Enhanced());
  EXPECT_EQ(mf.Width(), 200);
  EXPECT_EQ(mf.Height(), 100);
  // The render is 400 x 100, twice the natural width. Red should fill x 0..199 and blue x
  // 200..399, so the probes at 190 and 210 sit just either side of the seam.
  const QImage img = Render(w.Bytes(true, 0, 0, 100, 50, 48), 400, 100);
  EXPECT_EQ(PixelColor(img, 10, 50), kRedRef);
  EXPECT_EQ(PixelColor(img, 190, 90), kRedRef);
  EXPECT_EQ(PixelColor(img, 210, 10), kBlueRef);
  EXPECT_EQ(PixelColor(img, 390, 50), kBlueRef);
}

TEST(Metafile, WindowOfTheRecordsMapsOntoTheTarget) {
  // Without the placeable header the window gives the size; logical units count as pixels.
  Wmf w;
  w.Rec(0x0103, {8});  // anisotropic
  // The window starts at (1000, 2000) and is 400 x 200 units. Drawn into 80 x 40 pixels, each
  // pixel covers 5 units. The rectangle then lands at x (1200-1000)/5 = 40 to 80 and y 0 to 20,
  // and the probes check this.
  w.Window(1000, 2000, 400, 200);
  w.Brush(kGreenRef);
  w.Select(0);
  w.Rectangle(1200, 2000, 1400, 2100);  // the right half of the top half
  TMetafile mf(w.Bytes(false));
  EXPECT_EQ(mf.Width(), 400);
  EXPECT_EQ(mf.Height(), 200);
  const QImage img = Render(w.Bytes(false), 80, 40);
  EXPECT_EQ(PixelColor(img, 60, 10), kGreenRef);
  EXPECT_EQ(PixelColor(img, 20, 10), kWhite);
  EXPECT_EQ(PixelColor(img, 60, 30), kWhite);
}

// With neither a placeable header nor a window, the size is the box of what is drawn. The
// rectangle from (10,10) to (30,20) gives 20 x 10. Rendering at exactly that size maps one unit to
// one pixel.
TEST(Metafile, WmfWithoutWindowTakesTheBoxOfWhatItDraws) {
  Wmf w;
  w.Brush(kRedRef);
  w.Select(0);
  w.Pen(5, 0, 0);
  w.Select(1);
  w.Rectangle(10, 10, 30, 20);
  TMetafile mf(w.Bytes(false));
  EXPECT_EQ(mf.Width(), 20);
  EXPECT_EQ(mf.Height(), 10);
  const QImage img = Render(w.Bytes(false), 20, 10);
  EXPECT_EQ(PixelColor(img, 1, 1), kRedRef);
  EXPECT_EQ(PixelColor(img, 18, 8), kRedRef);
}

TEST(Metafile, ObjectsTakeTheLowestFreeSlotAndStatesRestore) {
  Wmf w = TwoHalvesWmf();
  // Slot 0 is freed here and slots 1 and 2 stay taken, so the green brush lands in slot 0. The
  // Select(0) after the save therefore picks green, not red.
  w.Rec(0x01F0, {0});  // delete the red brush: the next object takes slot 0
  w.Brush(kGreenRef);
  w.Rec(0x001E, {});  // save
  w.Select(0);
  // 0xFFFF is -1 as a 16-bit signed value. The restore returns to the state saved just above, in
  // which the blue brush from slot 2 is still selected. So the lower-left rectangle is blue, and
  // the later Select(0) makes the lower-right one green.
  w.Rec(0x0127, {static_cast<int>(0xFFFF)});  // restore -1: the blue brush again
  w.Rectangle(0, 25, 50, 50);
  w.Select(0);
  w.Rectangle(50, 25, 100, 50);
  // 96 units per inch over a 100 x 50 box gives 100 x 50 pixels, so rendering at that size keeps
  // one unit per pixel.
  const QImage img = Render(w.Bytes(true, 0, 0, 100, 50, 96), 100, 50);
  EXPECT_EQ(PixelColor(img, 25, 10), kRedRef);
  EXPECT_EQ(PixelColor(img, 25, 40), kBlueRef);
  EXPECT_EQ(PixelColor(img, 75, 40), kGreenRef);
}

TEST(Metafile, LinesPolygonsEllipsesAndPens) {
  Wmf w;
  w.Pen(0, 4, kBlueRef);
  w.Select(0);
  // These records take y before x, as the existing comments read them.
  w.Rec(0x0214, {10, 0});  // move to (0, 10)
  w.Rec(0x0213, {10, 100});  // line to (100, 10)
  w.Brush(kRedRef);
  w.Select(1);
  // The first value is the point count, followed by x,y pairs. At y = 70 the triangle's slanted
  // side is at x = 10, so (30,70) lies outside and must stay white.
  w.Rec(0x0324, {3, 0, 40, 40, 40, 0, 80});  // triangle (0,40) (40,40) (0,80)
  // The values run bottom, right, top, left. (61,42) is inside the bounding box but outside the
  // ellipse's curve.
  w.Rec(0x0418, {100, 100, 40, 60});  // ellipse (60,40)-(100,100)
  const QImage img = Render(w.Bytes(true, 0, 0, 100, 100, 96), 100, 100);
  EXPECT_EQ(PixelColor(img, 50, 10), kBlueRef);
  EXPECT_EQ(PixelColor(img, 50, 20), kWhite);
  EXPECT_EQ(PixelColor(img, 8, 50), kRedRef);
  EXPECT_EQ(PixelColor(img, 30, 70), kWhite);
  EXPECT_EQ(PixelColor(img, 80, 70), kRedRef);
  EXPECT_EQ(PixelColor(img, 61, 42), kWhite);  // the corner outside the ellipse
}

TEST(Metafile, TextIsDrawnAtItsReferencePoint) {
  // TEXTOUT: length, string, then y and x.
  Wmf t;
  t.Font(-30, "Arial");
  t.Select(0);
  t.Rec(0x0102, {1});
  std::string tail = "Hola";
  Put16(tail, 20);  // y
  Put16(tail, 40);  // x
  // Four characters of "Hola" follow the length. The ink box must start within a few pixels of
  // (40,20) and end within 32 pixels below, which matches a 30-pixel font whose reference point is
  // its top-left.
  t.Rec(0x0521, {4}, tail);
  const QImage img = Render(t.Bytes(true, 0, 0, 200, 100, 96), 200, 100);
  const QRect ink = InkBox(img, img.rect(), Dark);
  ASSERT_FALSE(ink.isNull());
  EXPECT_GE(ink.left(), 40);
  EXPECT_LE(ink.left(), 46);
  EXPECT_GE(ink.top(), 20);
  EXPECT_LE(ink.bottom(), 20 + 32);
  EXPECT_GT(ink.width(), 35);
}

TEST(Metafile, StretchedBitmapsFillTheirDestination) {
  Wmf w;
  // The two-pixel image, red then blue, is stretched over the whole 100 x 50 picture. Each source
  // pixel covers a 50-pixel-wide half, and the probes sit near the corners of each half.
  w.Rec(0x0F43, {0x0020, 0x00CC, 0, 1, 2, 0, 0, 50, 100, 0, 0}, Dib({kRedRef, kBlueRef}));
  const QImage img = Render(w.Bytes(true, 0, 0, 100, 50, 96), 100, 50);
  EXPECT_EQ(PixelColor(img, 10, 25), kRedRef);
  EXPECT_EQ(PixelColor(img, 40, 45), kRedRef);
  EXPECT_EQ(PixelColor(img, 60, 5), kBlueRef);
  EXPECT_EQ(PixelColor(img, 95, 25), kBlueRef);
}

TEST(Metafile, EnhancedMetafileFrameMappingAndObjects) {
  Emf e;
  e.Brush(1, kGreenRef);
  e.Rec(37, {1});
  e.Rec(37, {0x80000008});  // stock null pen
  e.Rec(43, {0, 0, 48, 48});  // rectangle: the left half of a 96 x 48 frame
  TMetafile mf(e.Bytes(96, 48));
  EXPECT_TRUE(mf.Enhanced());
  EXPECT_EQ(mf.Width(), 96);
  EXPECT_EQ(mf.Height(), 48);
  // The 96 x 48 frame is drawn 192 pixels wide, so the 48-unit green half stretches to x 0..95. x
  // = 140 falls in the empty right half.
  const QImage img = Render(e.Bytes(96, 48), 192, 48);
  EXPECT_EQ(PixelColor(img, 40, 24), kGreenRef);
  EXPECT_EQ(PixelColor(img, 140, 24), kWhite);

  // The same half through an anisotropic window and a world transform.
  Emf a;
  a.Rec(17, {8});
  a.Rec(9, {1000, 1000});
  a.Rec(11, {96, 96});
  // Put32 takes integers, so each float's bits are copied into a 32-bit word with memcpy. This
  // keeps the exact encoding of the 2,0,0,2,0,0 matrix.
  a.Rec(35, {}, [] {
    std::string x;
    for (float f : {2.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f}) {
      uint32_t u;
      std::memcpy(&u, &f, 4);
      Put32(x, u);
    }
    return x;
  }());
  a.Brush(1, kBlueRef);
  a.Rec(37, {1});
  a.Rec(37, {0x80000008});
  a.Rec(43, {250, 0, 500, 250});  // world x2 -> (500..1000, 0..500) -> device (48..96, 0..48)
  const QImage img2 = Render(a.Bytes(96, 48), 96, 48);
  EXPECT_EQ(PixelColor(img2, 70, 24), kBlueRef);
  EXPECT_EQ(PixelColor(img2, 20, 24), kWhite);
}

TEST(Metafile, EnhancedTextAndBitmaps) {
  Emf e;
  // StretchDIBits into the right half: the info and the bits follow the fixed part.
  const std::string dib = Dib({kRedRef, kBlueRef});
  const int64_t fixed = 80;
  // The bitmap info starts at byte 80 of the record and is 40 bytes long. The bits follow at byte
  // 120 and take the rest of the DIB's bytes, so the DIB is assumed to begin with a 40-byte
  // header.
  e.Rec(81, {0, 0, 0, 0, 48, 0, 0, 0, 2, 1, fixed, 40, fixed + 40, static_cast<int64_t>(dib.size() - 40), 0,
             0x00CC0020, 48, 48},
        dib);
  // "Hi" in 30-pixel black text at (4, 4), top-left aligned.
  std::string font;
  for (int64_t v : {int64_t(-30), int64_t(0), int64_t(0), int64_t(0), int64_t(400)}) Put32(font, v);
  font += std::string(8, '\0');
  for (char c : std::string("Arial")) Put16(font, c);
  font.resize(20 + 8 + 64, '\0');
  e.Rec(82, {1}, font);
  e.handles = 2;
  e.Rec(37, {1});
  e.Rec(18, {1});
  std::string text;
  Put16(text, 'H');
  Put16(text, 'i');
  // Two 16-bit characters are drawn at (4,4). Only the left half is searched for ink, so the
  // bitmap in the right half cannot be mistaken for text.
  e.Rec(84, {0, 0, 0, 0, 1, 0, 0, 4, 4, 2, 76, 0, 0, 0, 0, 0, 0}, text);
  const QImage img = Render(e.Bytes(96, 48), 96, 48);
  EXPECT_EQ(PixelColor(img, 55, 24), kRedRef);
  EXPECT_EQ(PixelColor(img, 90, 24), kBlueRef);
  const QRect ink = InkBox(img, QRect(0, 0, 48, 48), Dark);
  ASSERT_FALSE(ink.isNull());
  EXPECT_GE(ink.left(), 4);
  EXPECT_GE(ink.top(), 4);
  EXPECT_LE(ink.bottom(), 4 + 32);
}

TEST(Metafile, WhatIsNoMetafileIsRefused) {
  const Wmf w = TwoHalvesWmf();
  const std::string good = w.Bytes(true, 0, 0, 100, 50);
  // The rejected inputs are: no bytes, a GIF signature, a good file cut after 30 bytes, a
  // placeable header with an empty box, and a headerless file with nothing drawn and therefore no
  // box.
  for (const std::string& bad : {std::string(), std::string("GIF89a"), good.substr(0, 30),
                                 Wmf().Bytes(true, 0, 0, 0, 0), Wmf().Bytes(false)}) {
    try {
      TMetafile mf(bad);
      // This line is reached only when the constructor accepted the input instead of throwing.
      ADD_FAILURE() << "accepted " << bad.size() << " bytes";
    } catch (const EVXException& e) {
      EXPECT_STREQ(e.what(), "Metarchivo no válido");
    }
  }
}

TEST(Metafile, DamagedRecordsNeverCrash) {
  // Counts and sizes that lie, records that run past the end, endless save states.
  Wmf w = TwoHalvesWmf();
  // The count claims 32767 points but the record carries a single pair, so the count runs far past
  // the record's end.
  w.Rec(0x0324, {32767, 1, 2});
  w.Rec(0x0538, {65535, 3});
  w.Rec(0x0A32, {0, 0, 32767, 6, 1, 2, 3, 4});
  w.Rec(0x0F43, {0x20, 0xCC, 0, 1, 2, 0, 0, 50, 100, 0, 0}, std::string("\xFF\xFF\xFF\x7F", 4));
  w.Rec(0x012D, {60000});
  // A thousand saves build a deep stack, and the restore of -30000 reaches far beyond it.
  for (int i = 0; i < 1000; ++i) w.Rec(0x001E, {});
  w.Rec(0x0127, {-30000});
  const std::string good = w.Bytes(true, 0, 0, 100, 50);
  (void)Render(good, 50, 25);

  Emf e;
  // The 0x7FFFFFFF counts and offsets in these EMF records point far past their own bytes.
  e.Rec(3, {0, 0, 0, 0, 0x7FFFFFFF});
  e.Rec(8, {0, 0, 0, 0, 0x7FFFFFFF, 5, 1});
  e.Rec(84, {0, 0, 0, 0, 1, 0, 0, 4, 4, 0x7FFFFFFF, 0x7FFFFFF0, 0, 0, 0, 0, 0, 0});
  e.Rec(81, {0, 0, 0, 0, 48, 0, 0, 0, 2, 1, 0x7FFFFFF0, 40, 80, 0x7FFFFFF0, 0, 0x00CC0020, 48, 48});
  e.Rec(38, {0x7FFFFFFF, 0, 1, 0, 0});
  e.Rec(36, {0, 0, 0, 0, 0, 0, 99});
  const std::string emf = e.Bytes(96, 48);
  (void)Render(emf, 96, 48);

  // Every byte flipped in turn, and random damage: each either refuses or plays.
  std::mt19937 random(12345);
  for (const std::string* source : {&good, &emf}) {
    for (size_t i = 0; i < source->size(); i += 3) {
      std::string damaged = *source;
      damaged[i] = static_cast<char>(random() & 0xFF);
      // A second byte, spread across the file by (i*7) mod size, is damaged too. Rendering must
      // either finish or throw EVXException; any other exception or a crash fails the test.
      damaged[(i * 7) % damaged.size()] = static_cast<char>(random() & 0xFF);
      try {
        (void)Render(damaged, 24, 12);
      } catch (const EVXException&) {
      }
    }
  }
}

TEST(Metafile, PicturesOfEitherMetafileNameDecodeByContent) {
  // Extensions are matched without regard to case. An unknown or empty extension falls back to
  // Bitmap.
  EXPECT_EQ(PictureFormatOf("wmf"), TPictureFormat::Metafile);
  EXPECT_EQ(PictureFormatOf("EMF"), TPictureFormat::Metafile);
  EXPECT_EQ(PictureFormatOf("jpeg"), TPictureFormat::Jpeg);
  EXPECT_EQ(PictureFormatOf("ico"), TPictureFormat::Icon);
  EXPECT_EQ(PictureFormatOf("gif"), TPictureFormat::Bitmap);
  EXPECT_EQ(PictureFormatOf(""), TPictureFormat::Bitmap);

  Emf e;
  e.Brush(1, kGreenRef);
  e.Rec(37, {1});
  e.Rec(43, {0, 0, 96, 48});
  TPicture picture;
  // The bytes decide the format, so an EMF given the name WMF still plays at its frame size of 96
  // x 48.
  picture.LoadFromBytes(e.Bytes(96, 48), "WMF");  // an EMF named .wmf still plays
  EXPECT_EQ(picture.Width(), 96);
  EXPECT_EQ(picture.Height(), 48);
  ASSERT_NE(picture.NativeMetafile(), nullptr);
  const auto* image = static_cast<const QImage*>(picture.NativeImage());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->size(), QSize(96, 48));
  EXPECT_EQ(PixelColor(*image, 48, 24), kGreenRef);

  TPicture copy = picture;
  EXPECT_EQ(copy.Width(), 96);
  EXPECT_EQ(copy.Bytes(), picture.Bytes());

  // A failed load must leave the picture empty.
  TPicture wrong;
  EXPECT_THROW(wrong.LoadFromBytes("not a metafile at all", "EMF"), EVXException);
  EXPECT_TRUE(wrong.Empty());

  // Drawn through the surface, the metafile is played into the box.
  QImage img = WhiteImage(100, 100);
  TImageTarget target(&img, TTargetKind::Printer);
  TGLaser l;
  l.Create(&target, 10, 10);  // 10 pixels per cm
  // At 10 pixels per cm, the box from (2,2) to (6,4) cm covers pixels 20..60 across and 20..40
  // down. The 96 x 48 picture is squeezed into 40 x 20, so (62,30) lies just right of it and stays
  // white.
  l.DrawPicture(picture, 2, 2, 6, 4);
  target.Flush();
  EXPECT_EQ(PixelColor(img, 22, 22), kGreenRef);
  EXPECT_EQ(PixelColor(img, 58, 38), kGreenRef);
  EXPECT_EQ(PixelColor(img, 62, 30), kWhite);
}

TEST(MetafileRecordTable, EveryTypeHasOneNameAndIdAndIsFoundByIt) {
  using metafile::RecordType;
  struct Format {
    std::span<const RecordType> table;
    const RecordType* (*find)(uint32_t);
    std::string prefix;
  };
  for (const Format& f : {Format{metafile::EmfRecordTypes(), metafile::FindEmfRecord, "EMR_"},
                          Format{metafile::WmfRecordTypes(), metafile::FindWmfRecord, "META_"}}) {
    ASSERT_FALSE(f.table.empty());
    std::set<std::string> names;
    const RecordType* previous = nullptr;
    for (const RecordType& r : f.table) {
      EXPECT_TRUE(names.insert(r.name).second) << r.name;
      EXPECT_EQ(std::string(r.name).rfind(f.prefix, 0), 0u) << r.name;
      if (previous) {
        // Ids must strictly ascend, so no id appears twice in a table.
        EXPECT_GT(r.id, previous->id) << r.name << " after " << previous->name;
      }
      // The lookup must return the table's own entry, compared by address, not an equal copy.
      EXPECT_EQ(f.find(r.id), &r) << r.name;
      previous = &r;
    }
  }
  EXPECT_EQ(metafile::FindEmfRecord(0), nullptr);
  EXPECT_EQ(metafile::FindEmfRecord(0xFFFFFFFFu), nullptr);
  EXPECT_EQ(metafile::FindWmfRecord(0x0000), nullptr);
  // The records of this player's own pictures are all known.
  for (uint32_t type : {38u, 58u, 82u, 84u, 95u}) EXPECT_NE(metafile::FindEmfRecord(type), nullptr) << type;
  for (uint32_t fn : {0x02FAu, 0x0626u, 0x0108u, 0x0A32u}) EXPECT_NE(metafile::FindWmfRecord(fn), nullptr) << fn;
}

TEST(MetafileRecordTable, EveryHandlerSurvivesShortAndLyingRecords) {
  // Each record type of the table, cut short or filled with extreme values, plays on a
  // real painter without harm.
  QImage img = WhiteImage(32, 32);
  QPainter painter(&img);
  for (bool enhanced : {true, false}) {
    const auto table = enhanced ? metafile::EmfRecordTypes() : metafile::WmfRecordTypes();
    for (const metafile::RecordType& r : table) {
      if (!r.play) continue;
      // Every handler that plays meets records of 0 to 400 bytes filled with 0x00, 0x7F or 0xFF.
      // Each case gets a fresh Player, so no state leaks from one case to the next.
      for (size_t size : {0u, 8u, 12u, 30u, 64u, 120u, 400u}) {
        for (uint8_t fill : {uint8_t(0x00), uint8_t(0x7F), uint8_t(0xFF)}) {
          metafile::Player pl(&painter, enhanced);
          pl.box_ = QRectF(0, 0, 32, 32);
          pl.target_ = QRectF(0, 0, 32, 32);
          std::string bytes(size, static_cast<char>(fill));
          // For EMF records of at least 8 bytes, the first four bytes are set to the handler's id,
          // least significant byte first. The type field then agrees with the handler while the
          // rest stays extreme.
          if (enhanced && size >= 8) {
            for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((r.id >> (8 * i)) & 0xFF);
          }
          const metafile::View v(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
          r.play(pl, v, r.id);
          // Finish runs after every record, so its cleanup also meets states that were left half
          // built.
          pl.Finish();
        }
      }
    }
  }
  painter.end();
}

}  // namespace
}  // namespace pel::test
