/*
 * Builds small synthetic media files in memory, one kind at a time, and gives the extension a
 * content detector should report for each kind. MakeMedia picks per MediaKind: the image encoders
 * (EncodeJpeg, EncodePng, EncodeGif, EncodeBmp, EmbeddedHeic), the local builders of ISO media,
 * WAV, MP3, MIDI and ICO streams, or short header stubs padded to a fixed length. The variant
 * number changes sizes, tones or notes, so files of one kind differ. DetectedExtension returns an
 * empty string for kJpegQuantFirst, kSmallPng and kText.
 */
#include <cstring>

#include "tools/mkbackup/media_formats.h"

namespace qm::mkbackup {

namespace {

// Little-endian helpers write the low byte first; Put32Be writes the high byte first, so 0x200
// becomes 00 00 02 00.
void Put16Le(Blob& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32Le(Blob& b, uint32_t v) {
  Put16Le(b, v & 0xFFFF);
  Put16Le(b, v >> 16);
}
void Put32Be(Blob& b, uint32_t v) {
  for (int i = 3; i >= 0; --i)
    b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutText(Blob& b, const char* s) {
  b.insert(b.end(), s, s + std::strlen(s));
}
// Only grows the blob; a blob already at or past size is left as is.
void PadTo(Blob& b, size_t size, uint8_t fill = 0) {
  if (b.size() < size) b.resize(size, fill);
}

// An ISO base media file: ftyp with the brand, then a free box and an mdat box of filler.
Blob IsoMedia(const char* brand, const char* compatible, uint32_t variant) {
  Blob b;
  const size_t compatibleLength = std::strlen(compatible);
  // The ftyp size counts its size and type fields, the brand, the minor version and the compatible
  // brands: 16 plus the list, e.g. 32 for isomiso2avc1mp41.
  Put32Be(b, static_cast<uint32_t>(16 + compatibleLength));
  PutText(b, "ftyp");
  PutText(b, brand);
  Put32Be(b, 0x200);
  PutText(b, compatible);
  Put32Be(b, 8);
  PutText(b, "free");
  // mdat runs from 1024 to 1984 bytes by variant, e.g. variant 700 gives 1024 + 12 * 64 = 1792;
  // the loop starts at 8 because the box header fills eight of them.
  const uint32_t mdat = 1024 + (variant % 16) * 64;
  Put32Be(b, mdat);
  PutText(b, "mdat");
  for (uint32_t i = 8; i < mdat; ++i)
    b.push_back(static_cast<uint8_t>((i * 7 + variant) & 0xFF));
  return b;
}

Blob Wav(uint32_t variant) {
  const uint32_t samples = 4000;  // half a second of a triangle tone at 8 kHz
  Blob b;
  PutText(b, "RIFF");
  // The RIFF size counts everything after its own eight bytes: 36 header bytes plus the sample
  // data, 8036 for 4000 samples.
  Put32Le(b, 36 + samples * 2);
  PutText(b, "WAVE");
  PutText(b, "fmt ");
  Put32Le(b, 16);
  // Format tag 1 and one channel at 8000 Hz; the byte rate 16000 and block align 2 follow from
  // 16-bit mono samples.
  Put16Le(b, 1);
  Put16Le(b, 1);
  Put32Le(b, 8000);
  Put32Le(b, 16000);
  Put16Le(b, 2);
  Put16Le(b, 16);
  PutText(b, "data");
  Put32Le(b, samples * 2);
  // The period is 16 to 31 samples; each ramps from -8000 up to +8000 at mid-period and back, e.g.
  // period 16 gives -8000 at phase 0 and +8000 at phase 8.
  const uint32_t period = 16 + variant % 16;
  for (uint32_t i = 0; i < samples; ++i) {
    const int32_t phase = static_cast<int32_t>(i % period);
    const int32_t half = static_cast<int32_t>(period / 2);
    const int32_t level =
        (phase < half ? phase : static_cast<int32_t>(period) - phase) * 16000 / half - 8000;
    Put16Le(b, static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(level))));
  }
  return b;
}

Blob Mp3(uint32_t variant) {
  Blob b;
  // ID3v2.3 tag with a title frame; sizes are sync-safe.
  Blob frame;
  const std::string title = "Voice memo " + std::to_string(variant);
  PutText(frame, "TIT2");
  // The frame size covers the text-encoding byte and the title; the three zeros are the two flag
  // bytes and that encoding byte.
  Put32Be(frame, static_cast<uint32_t>(title.size() + 1));
  frame.push_back(0), frame.push_back(0), frame.push_back(0);
  frame.insert(frame.end(), title.begin(), title.end());
  PutText(b, "ID3");
  b.push_back(3), b.push_back(0), b.push_back(0);
  const uint32_t size = static_cast<uint32_t>(frame.size());
  // Sync-safe: four bytes of seven bits each, high first, so a 28-byte frame gives 00 00 00 1C.
  for (int shift = 21; shift >= 0; shift -= 7)
    b.push_back(static_cast<uint8_t>((size >> shift) & 0x7F));
  b.insert(b.end(), frame.begin(), frame.end());
  // Silent MPEG-1 Layer III frames, 128 kbit/s at 44.1 kHz: 417 bytes each.
  for (int i = 0; i < 4; ++i) {
    const uint8_t header[] = {0xFF, 0xFB, 0x90, 0x00};
    b.insert(b.end(), header, header + 4);
    // Each frame is its four header bytes plus 413 zero bytes.
    b.resize(b.size() + 413, 0);
  }
  return b;
}

Blob Midi(uint32_t variant) {
  Blob track;
  const uint8_t tempo[] = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};
  track.insert(track.end(), tempo, tempo + sizeof tempo);
  for (int i = 0; i < 64; ++i) {
    // Notes stay within one octave from 60 to 71; each note-on at delta 0 is followed by its
    // note-off 0x30 ticks later.
    const uint8_t note = static_cast<uint8_t>(60 + (i * 5 + variant) % 12);
    const uint8_t on[] = {0x00, 0x90, note, 0x50};
    const uint8_t off[] = {0x30, 0x80, note, 0x40};
    track.insert(track.end(), on, on + 4);
    track.insert(track.end(), off, off + 4);
  }
  const uint8_t end[] = {0x00, 0xFF, 0x2F, 0x00};
  track.insert(track.end(), end, end + 4);
  Blob b;
  PutText(b, "MThd");
  Put32Be(b, 6);
  b.push_back(0), b.push_back(0), b.push_back(0), b.push_back(1), b.push_back(0), b.push_back(96);
  PutText(b, "MTrk");
  Put32Be(b, static_cast<uint32_t>(track.size()));
  b.insert(b.end(), track.begin(), track.end());
  return b;
}

Blob Ico(uint32_t variant) {
  const Blob bmp = EncodeBmp(16, 16, variant);
  // The icon image is the bitmap's info header and pixels, twice the height for the mask.
  Blob image(bmp.begin() + 14, bmp.begin() + 54);
  image[8] = 32;  // height: colour rows and mask rows
  image.insert(image.end(), bmp.begin() + 54, bmp.end());
  image.resize(image.size() + 16 * 4, 0);  // AND mask, rows padded to four bytes
  // Icon directory: reserved, type 1, one image; the entry gives 16 by 16, no palette, one plane
  // and 24 bits.
  Blob b = {0, 0, 1, 0, 1, 0};
  const uint8_t entry[] = {16, 16, 0, 0, 1, 0, 24, 0};
  b.insert(b.end(), entry, entry + sizeof entry);
  Put32Le(b, static_cast<uint32_t>(image.size()));
  // The image starts right after the 6-byte directory and the 16-byte entry, at offset 22.
  Put32Le(b, 22);
  b.insert(b.end(), image.begin(), image.end());
  return b;
}

}  // namespace

std::string DetectedExtension(MediaKind kind) {
  switch (kind) {
    case MediaKind::kJpegExif:
    case MediaKind::kJpegJfif:
      return "jpg";
    case MediaKind::kPng:
      return "png";
    case MediaKind::kGif:
      return "gif";
    case MediaKind::kBmp:
      return "bmp";
    case MediaKind::kIco:
      return "ico";
    case MediaKind::kWav:
      return "wav";
    case MediaKind::kMp3:
      return "mp3";
    case MediaKind::kMidi:
      return "mid";
    case MediaKind::kMp4:
    case MediaKind::kMp4Mp42:
      return "mp4";
    case MediaKind::kMov:
    case MediaKind::kMovAtom:
      return "mov";
    case MediaKind::k3gp:
      return "3gp";
    case MediaKind::kAvi:
      return "avi";
    case MediaKind::kMpeg:
      return "mpeg";
    case MediaKind::kWmv:
      return "wmv";
    case MediaKind::kRmvb:
      return "rmvb";
    case MediaKind::kHeic:
      return "heic";
    // Kinds such as kJpegQuantFirst, kSmallPng and kText have no detected extension.
    default:
      return "";
  }
}

Blob MakeMedia(MediaKind kind, uint32_t variant) {
  switch (kind) {
    case MediaKind::kJpegExif:
      return EncodeJpeg(160, 120, variant, true);
    case MediaKind::kJpegJfif:
      return EncodeJpeg(120, 160, variant, false);
    case MediaKind::kPng:
      return EncodePng(16, 16, variant);
    case MediaKind::kGif:
      return EncodeGif(32, 32, variant);
    case MediaKind::kBmp:
      return EncodeBmp(16, 16, variant);
    case MediaKind::kIco:
      return Ico(variant);
    case MediaKind::kWav:
      return Wav(variant);
    case MediaKind::kMp3:
      return Mp3(variant);
    case MediaKind::kMidi:
      return Midi(variant);
    case MediaKind::kMp4:
      return IsoMedia("isom", "isomiso2avc1mp41", variant);
    case MediaKind::kMp4Mp42:
      return IsoMedia("mp42", "mp42isom", variant);
    case MediaKind::kMov:
      return IsoMedia("qt  ", "qt  ", variant);
    case MediaKind::k3gp:
      return IsoMedia("3gp4", "3gp4isom", variant);
    case MediaKind::kHeic:
      return EmbeddedHeic();
    case MediaKind::kMovAtom: {
      // Header-only stubs: the leading bytes are written and the rest padded to a fixed length.
      Blob b;
      PutText(b, "moov");
      Put32Be(b, 108);
      PutText(b, "mvhd");
      PadTo(b, 1024);
      return b;
    }
    case MediaKind::kAvi: {
      Blob b;
      PutText(b, "RIFF");
      Put32Le(b, 2040);
      PutText(b, "AVI ");
      PutText(b, "LIST");
      Put32Le(b, 192);
      PutText(b, "hdrl");
      PutText(b, "avih");
      Put32Le(b, 56);
      Put32Le(b, 66666);  // microseconds per frame
      PadTo(b, 2048);
      return b;
    }
    case MediaKind::kMpeg: {
      // MPEG-2 pack header, then the system header.
      Blob b = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3,
                0xF8, 0x00, 0x00, 0x01, 0xBB, 0x00, 0x12, 0x80, 0xC4, 0xE1, 0x04, 0xE1, 0xFF};
      PadTo(b, 2048, 0xFF);
      return b;
    }
    case MediaKind::kWmv: {
      Blob b = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
      Put32Le(b, 1024);
      PadTo(b, 1024);
      return b;
    }
    case MediaKind::kRmvb: {
      Blob b;
      PutText(b, ".RMF");
      Put32Be(b, 18);
      PadTo(b, 1024);
      return b;
    }
    case MediaKind::kJpegQuantFirst: {
      Blob b = EncodeJpeg(160, 120, variant, false);
      // Drop the JFIF segment: the file starts with its quantisation table.
      b.erase(b.begin() + 2, b.begin() + 20);
      return b;
    }
    case MediaKind::kSmallPng:
      // Same encoder as kPng at 4 by 4; DetectedExtension gives it no extension.
      return EncodePng(4, 4, variant);
    case MediaKind::kText: {
      Blob b;
      PutText(b,
              "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Lena Carter\r\nTEL:+16125550147\r\nEND:VCARD\r\n");
      return b;
    }
  }
  // Reached only for a kind the switch does not list, giving an empty file.
  return {};
}

}  // namespace qm::mkbackup
