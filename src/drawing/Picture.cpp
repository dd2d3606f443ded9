#include "drawing/Picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <algorithm>

#include "drawing/Metafile.h"
#include "support/Encoding.h"
#include "support/Errors.h"

namespace pel {

namespace {

// The one table from extension to decoder; names not listed are read as bitmaps.
struct FormatEntry {
  const char* extension;
  TPictureFormat format;
  const char* qtFormat;  // null: our own metafile player
};
constexpr FormatEntry kPictureFormats[] = {
    {"BMP", TPictureFormat::Bitmap, "BMP"},     {"JPG", TPictureFormat::Jpeg, "JPG"},
    {"JPEG", TPictureFormat::Jpeg, "JPG"},      {"ICO", TPictureFormat::Icon, "ICO"},
    {"WMF", TPictureFormat::Metafile, nullptr}, {"EMF", TPictureFormat::Metafile, nullptr},
    {"PNG", TPictureFormat::Png, "PNG"},
};

const FormatEntry& EntryOf(std::string_view extension) {
  const std::string ext = UpperAscii(extension);
  for (const FormatEntry& e : kPictureFormats)
    if (ext == e.extension) return e;
  return kPictureFormats[0];
}

}  // namespace

TPictureFormat PictureFormatOf(std::string_view extension) { return EntryOf(extension).format; }

struct TPicture::Impl {
  QImage image;
  // Immutable once read, so copies of the picture share it.
  std::shared_ptr<const TMetafile> metafile;
  // The metafile drawn at its natural size, made the first time someone asks for pixels.
  mutable QImage rendered;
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
  const FormatEntry& entry = EntryOf(extension);
  if (!entry.qtFormat) {
    auto metafile = std::make_shared<const TMetafile>(bytes);
    impl_ = std::make_unique<Impl>();
    impl_->metafile = std::move(metafile);
    bytes_ = bytes;
    return;
  }

  QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, entry.qtFormat);
  // The decoder is the one the name asks for; a JPEG named .bmp must fail like the
  // original viewer's, not be sniffed into success.
  reader.setDecideFormatFromContent(false);
  reader.setAutoDetectImageFormat(false);
  // The header's size is checked before any pixel is decoded: a few bytes may claim a
  // picture of gigabytes.
  const QSize claimed = reader.size();
  if (claimed.isValid() && static_cast<int64_t>(claimed.width()) * claimed.height() > kMaxPicturePixels) {
    throw EVXException("Imagen demasiado grande: " + std::to_string(claimed.width()) + " x " +
                       std::to_string(claimed.height()) + " puntos.");
  }
  QImage image = reader.read();
  if (image.isNull()) {
    throw EVXException("Imagen no válida: " + reader.errorString().toStdString());
  }
  impl_ = std::make_unique<Impl>();
  impl_->image = std::move(image);
  bytes_ = bytes;
}

bool TPicture::Empty() const { return !impl_ || (impl_->image.isNull() && !impl_->metafile); }

int TPicture::Width() const {
  if (Empty()) return 0;
  return impl_->metafile ? impl_->metafile->Width() : impl_->image.width();
}

int TPicture::Height() const {
  if (Empty()) return 0;
  return impl_->metafile ? impl_->metafile->Height() : impl_->image.height();
}

const void* TPicture::NativeImage() const {
  if (Empty()) return nullptr;
  if (!impl_->metafile) return &impl_->image;
  if (impl_->rendered.isNull()) {
    // Drawing plays the metafile at the size drawn; this image only serves callers that
    // want pixels, and stays bounded.
    const double fit = std::min(1.0, 4096.0 / std::max(Width(), Height()));
    impl_->rendered = impl_->metafile->Render(std::max(1, static_cast<int>(Width() * fit)),
                                              std::max(1, static_cast<int>(Height() * fit)));
  }
  return &impl_->rendered;
}

const void* TPicture::NativeMetafile() const {
  return impl_ && impl_->metafile ? impl_->metafile.get() : nullptr;
}

}  // namespace pel
