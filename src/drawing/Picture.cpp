#include "drawing/Picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include "support/Encoding.h"
#include "support/Errors.h"

namespace pel {

struct TPicture::Impl {
  QImage image;
};

TPicture::TPicture() = default;
TPicture::~TPicture() = default;
TPicture::TPicture(TPicture&&) noexcept = default;
TPicture& TPicture::operator=(TPicture&&) noexcept = default;

TPicture::TPicture(const TPicture& other) : bytes_(other.bytes_) {
  if (other.impl_) impl_ = std::make_unique<Impl>(*other.impl_);
}

TPicture& TPicture::operator=(const TPicture& other) {
  if (this != &other) {
    bytes_ = other.bytes_;
    impl_ = other.impl_ ? std::make_unique<Impl>(*other.impl_) : nullptr;
  }
  return *this;
}

void TPicture::Clear() {
  impl_.reset();
  bytes_.clear();
}

void TPicture::LoadFromBytes(const std::string& bytes, const std::string& extension) {
  Clear();
  if (bytes.empty()) return;
  const std::string ext = UpperAscii(extension);
  const char* format = "BMP";
  if (ext == "JPG" || ext == "JPEG") format = "JPG";
  else if (ext == "PNG") format = "PNG";
  else if (ext == "ICO") format = "ICO";
  else if (ext == "GIF") format = "GIF";
  else if (ext == "WMF" || ext == "EMF")
    throw EVXException("Formato de imagen no soportado (" + Cp1252ToUtf8(ext) + ")");

  QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  // The decoder is the one the name asks for; a JPEG named .bmp must fail like the
  // original viewer's, not be sniffed into success.
  reader.setDecideFormatFromContent(false);
  reader.setAutoDetectImageFormat(false);
  QImage image = reader.read();
  if (image.isNull()) {
    throw EVXException("Imagen no válida: " + reader.errorString().toStdString());
  }
  impl_ = std::make_unique<Impl>();
  impl_->image = std::move(image);
  bytes_ = bytes;
}

bool TPicture::Empty() const { return !impl_ || impl_->image.isNull(); }
int TPicture::Width() const { return Empty() ? 0 : impl_->image.width(); }
int TPicture::Height() const { return Empty() ? 0 : impl_->image.height(); }
const void* TPicture::NativeImage() const { return Empty() ? nullptr : &impl_->image; }

}  // namespace pel
