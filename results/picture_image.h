// The picture of a file for the preview: what Qt's image readers load, and HEIC/HEIF photos,
// which they do not, decoded by the core (engine/picture_decode.h).
#pragma once

#include <QImage>
#include <QString>

namespace qm {

// The picture at `path`, turned upright as its metadata asks; a null image when it is no
// picture either way can read.
QImage LoadPictureImage(const QString& path);

}  // namespace qm
