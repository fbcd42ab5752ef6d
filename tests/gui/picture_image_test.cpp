// The preview's picture loader: an HEIC photo, which Qt's readers leave alone, comes back as an
// image of its own size through the core's decoder; a file that is no picture gives none.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "gui_test_env.h"
#include "results/picture_image.h"

namespace qm {
namespace {

TEST(PictureImage, LoadsAnHeicPhotoAtItsSize) {
  const QImage photo = LoadPictureImage(QStringLiteral(QM_SOURCE_DIR) +
                                        QStringLiteral("/tools/mkbackup/fixtures/photo.heic"));
  ASSERT_FALSE(photo.isNull());
  EXPECT_EQ(photo.size(), QSize(128, 96));

  QTemporaryDir dir;
  QFile text(dir.filePath(QStringLiteral("IMG_0001.HEIC")));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("not a picture at all");
  text.close();
  EXPECT_TRUE(LoadPictureImage(text.fileName()).isNull());
}

}  // namespace
}  // namespace qm
