#include "results/picture_image.h"

#include <QImageReader>
#include <cstring>

#include "engine/picture_decode.h"
#include "platform/status.h"

namespace qm {

QImage LoadPictureImage(const QString& path) {
  QImageReader reader(path);
  reader.setAutoTransform(true);
  QImage image = reader.read();
  if (!image.isNull()) return image;
  DecodedPicture picture;
  if (DecodeHeicFile(path.toStdString(), picture) != kOk) return {};
  QImage decoded(static_cast<int>(picture.width), static_cast<int>(picture.height),
                 QImage::Format_RGBA8888);
  if (decoded.isNull()) return {};
  const size_t row = size_t{4} * picture.width;
  for (uint32_t y = 0; y < picture.height; ++y)
    std::memcpy(decoded.scanLine(static_cast<int>(y)), picture.rgba.data() + row * y, row);
  return decoded;
}

}  // namespace qm
