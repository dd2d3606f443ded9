// Picture decoding: the first byte picks the format, the rest are the picture's bytes;
// a decoded picture is also drawn stretched, as a bitmap object draws it.
#include <QImage>
#include <QPainter>

#include "FuzzSupport.h"
#include "drawing/Picture.h"
#include "drawing/QtTargets.h"
#include "support/Errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pel::fuzz::Init(true);
  if (size < 1) return 0;
  static const char* const kExtensions[] = {"bmp", "jpg", "png", "ico", "wmf", "emf"};
  const char* extension = kExtensions[data[0] % (sizeof kExtensions / sizeof *kExtensions)];
  pel::TPicture picture;
  try {
    picture.LoadFromBytes(pel::fuzz::Bytes(data + 1, size - 1), extension);
  } catch (const pel::EVXException&) {
    return 0;  // refused with its reason, as documented
  }
  if (picture.Empty()) return 0;
  QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
  pel::TImageTarget target(&image);
  target.Canvas()->StretchDraw(0, 0, 47, 47, picture);
  target.Flush();
  return 0;
}
