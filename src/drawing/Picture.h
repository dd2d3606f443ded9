#pragma once
// A decoded picture (the document's bitmaps and logos). The pixels live behind an opaque
// pointer so that core code can own pictures without seeing Qt.
#include <memory>
#include <string>

namespace pel {

class TPicture {
 public:
  TPicture();
  ~TPicture();
  TPicture(const TPicture& other);
  TPicture& operator=(const TPicture& other);
  TPicture(TPicture&&) noexcept;
  TPicture& operator=(TPicture&&) noexcept;

  // Decodes `bytes` as the format named by `extension` (upper or lower case, no dot):
  // "BMP", "JPG"/"JPEG", "PNG", "ICO", "GIF"; any other name is read as a Windows bitmap.
  // On failure the picture is left empty and an EVXException carries the reason (UTF-8).
  // Empty bytes leave the picture empty without an error.
  void LoadFromBytes(const std::string& bytes, const std::string& extension);
  void Clear();

  bool Empty() const;
  // Size in pixels; 0 when empty.
  int Width() const;
  int Height() const;
  // The bytes the picture was decoded from (saved back unchanged into documents).
  const std::string& Bytes() const { return bytes_; }

  // Opaque handle for the Qt canvas (a QImage); null when empty.
  const void* NativeImage() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string bytes_;
};

}  // namespace pel
