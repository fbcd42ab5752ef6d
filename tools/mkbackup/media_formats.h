#ifndef QM_TOOLS_MKBACKUP_MEDIA_FORMATS_H_
#define QM_TOOLS_MKBACKUP_MEDIA_FORMATS_H_

#include <cstdint>
#include <string>

#include "tools/mkbackup/sqlite_db.h"

namespace qm::mkbackup {

// The kinds of media file the generator writes. The pictures and the WAV, MIDI and MP3 files
// decode; the container formats carry correct leading boxes or chunks and filler.
enum class MediaKind {
  kJpegExif,
  kJpegJfif,
  kPng,
  kGif,
  kBmp,
  kIco,
  kWav,
  kMp3,
  kMidi,
  kMp4,
  kMp4Mp42,
  kMov,
  kMovAtom,  // starts with a bare movie atom name
  k3gp,
  kAvi,
  kMpeg,
  kWmv,
  kRmvb,
  // Files the content detector must reject.
  kJpegQuantFirst,  // FF D8 FF DB: no JFIF or Exif segment first
  kSmallPng,        // a valid PNG under 512 bytes
  kText,
  // A real HEIC photo (128 x 96), the same bytes for every variant.
  kHeic,
};

// The extension a detector that follows the first-bytes rules gives the kind, in lower case;
// empty for the kinds it must reject.
std::string DetectedExtension(MediaKind kind);

// The bytes of one file. `variant` changes the picture or sound so that files differ.
Blob MakeMedia(MediaKind kind, uint32_t variant);

// The picture encoders on their own (sizes in pixels).
Blob EncodeJpeg(int width, int height, uint32_t variant, bool exif);
Blob EncodePng(int width, int height, uint32_t variant);
Blob EncodeGif(int width, int height, uint32_t variant);
Blob EncodeBmp(int width, int height, uint32_t variant);
// The HEIC photo of tools/mkbackup/fixtures, written by heif-enc.
Blob EmbeddedHeic();
inline constexpr int kHeicWidth = 128;
inline constexpr int kHeicHeight = 96;

}  // namespace qm::mkbackup

#endif  // QM_TOOLS_MKBACKUP_MEDIA_FORMATS_H_
