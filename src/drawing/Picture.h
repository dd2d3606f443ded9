#pragma once
// A decoded picture (the document's bitmaps and logos). The pixels live behind an opaque
// pointer so that core code can own pictures without seeing Qt.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace pel {

// The decoders pictures are read with.
enum class TPictureFormat { Bitmap, Jpeg, Icon, Metafile, Png };
// The decoder of an extension (no dot, any case): "BMP" bitmap, "JPG"/"JPEG" JPEG, "ICO"
// icon, "WMF"/"EMF" Windows metafile, "PNG" PNG; anything else, or nothing, a bitmap.
TPictureFormat PictureFormatOf(std::string_view extension);

class TPicture {
 public:
  TPicture();
  ~TPicture();
  TPicture(const TPicture& other);
  TPicture& operator=(const TPicture& other);
  TPicture(TPicture&&) noexcept;
  TPicture& operator=(TPicture&&) noexcept;

  // Pictures larger than this many pixels (128 MB at four bytes a pixel, the most the
  // platform's decoders allocate) are refused before decoding; a 300-dpi scan of an A3
  // page has some 17 million.
  static constexpr int64_t kMaxPicturePixels = 32'000'000;
  // Decodes `bytes` with the decoder of `extension` (see PictureFormatOf); a metafile, WMF
  // or EMF whatever the name between the two, is kept to be played at the size it is
  // drawn. On failure the picture is left empty and an EVXException carries the reason
  // (UTF-8). Empty bytes leave the picture empty without an error.
  void LoadFromBytes(const std::string& bytes, const std::string& extension);
  void Clear();

  bool Empty() const;
  // Size in pixels (a metafile: its natural size at 96 dpi); 0 when empty.
  int Width() const;
  int Height() const;
  // The bytes the picture was decoded from (saved back unchanged into documents).
  const std::string& Bytes() const { return bytes_; }

  // Opaque handle for the Qt canvas (a QImage; a metafile rendered at its natural size);
  // null when empty.
  const void* NativeImage() const;
  // Opaque handle for the Qt canvas (a TMetafile, played at the size drawn); null when the
  // picture is no metafile.
  const void* NativeMetafile() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string bytes_;
};

}  // namespace pel
