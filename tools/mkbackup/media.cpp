// The media files of the backup: Camera Roll, Photo Stream, other apps' photos and videos,
// message attachments and WhatsApp media named by the databases, and for each the result the
// media walks must give.
#include <algorithm>
#include <cstdio>
#include <set>

#include "tools/mkbackup/generator.h"

namespace qm::mkbackup {

namespace {

// Only ASCII a to z change; every other byte stays.
std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

bool Contains(const std::string& s, const char* part) {
  return s.find(part) != std::string::npos;
}

// The name the walks show for a retyped file: the base name up to its last dot, then the
// detected extension in upper case.
std::string Retyped(const std::string& base, const std::string& type) {
  const auto dot = base.rfind('.');
  return (dot == std::string::npos ? base : base.substr(0, dot)) + "." + Upper(type);
}

// Appending | to the list lets the last entry match too: tga is found as tga| at the end of the
// pictures list.
bool InList(const std::string& list, const std::string& extension) {
  return (list + "|").find(extension + "|") != std::string::npos;
}

}  // namespace

// Fills category, name, type and app of a record from its key and content kind, by the rules
// the three media walks and the app media split follow.
void ClassifyMedia(MediaRecord& m) {
  // The walks match on domain and path joined by a dash, e.g.
  // CameraRollDomain-Media/DCIM/100APPLE/IMG_0001.JPG; base is the part after the last slash.
  const std::string k = m.domain + "-" + m.relativePath;
  const auto slash = k.rfind('/');
  const std::string base = slash == std::string::npos ? k : k.substr(slash + 1);
  m.type = DetectedExtension(m.kind);
  m.category = "none";
  m.name.clear();
  m.app.clear();
  // Kinds with no detected extension, such as kText or kSmallPng, stay uncategorised and unnamed.
  if (m.type.empty()) return;
  // The tests run in order, so a path under /Attachments/ counts as a message attachment even
  // inside an AppDomain- domain.
  if (Contains(k, "CameraRollDomain-Media/DCIM/")) {
    m.category = "camera_roll";
    m.name = base;
  } else if (Contains(k, "MediaDomain-Media/PhotoStreamsData/")) {
    m.category = "photo_stream";
    m.name = base;
  } else if (Contains(k, "/Attachments/")) {
    // Empty attachments keep category none and no name.
    if (m.size == 0) return;
    m.category = "message_attachment";
    // E.g. base photo.jpeg detected as jpg becomes photo.JPG.
    m.name = Retyped(base, m.type);
  } else if (Contains(k, "AppDomainGroup-group.net.whatsapp.WhatsApp.shared-Message/Media/")) {
    // Newer WhatsApp keeps its media in its app group.
    m.name = Retyped(base, m.type);
    // A zero-size file keeps its name but category none.
    if (m.size > 0) m.category = "whatsapp_attachment";
  } else if (Contains(k, "AppDomain-")) {
    m.name = Retyped(base, m.type);
    if (Contains(k, "net.whatsapp.WhatsApp")) {
      // WhatsApp's own app domain gets no app name, and an empty file there keeps category none.
      if (m.size > 0) m.category = "whatsapp_attachment";
      return;
    }
    m.app = "other";
    // The app name is the text after the first com. or net. up to the next dash:
    // AppDomain-com.example.photos-Documents/x gives example.photos; other prefixes, like org.,
    // leave other.
    auto at = k.find("com.");
    if (at == std::string::npos) at = k.find("net.");
    if (at != std::string::npos) {
      const auto dash = k.find('-', at + 4);
      m.app = k.substr(at + 4, dash == std::string::npos ? std::string::npos : dash - at - 4);
    }
    static const std::string kPictures =
        "*.bmp|*.gif|*.jpg|*.jpeg|*.png|*.psd|*.tif|*.tiff|*.pcx|*.scr|*.ico|*.nef|*.nrw|*.crw|"
        "*.cr2|*.sr2|*.arw|*.srf|*.divu|*.pgm|*.k25|*.kdc|*.dcr|*.raf|*.iff|*.pbm|*.mef|*.jp2|"
        "*.mos|*.x3f|*.orf|*.erf|*.indd|*.pef|*.psp|*.mrw|*.dng|*.raw|*.pct|*.tga";
    static const std::string kVideos =
        "*.rmvb|*.rm|*.mpeg|*.mov|*.avi|*.wmv|*.asf|*.mp4|*.flv|*.fla|*.swf|*.ape|*.m4v|*.3gp|"
        "*.dv|*.3g2|*.m4b|*.mkv|*.mts|*.divx|*.ogm|*.moi|*.vob|*.ajp|*.f4v|*.mqv|*.svi|*.vid|"
        "*.tod|*.hdmov|*.mod|*.m2t|*.lrv";
    static const std::string kAudio =
        "*.mp3|*.wav|*.aiff|*.rps|*.mid|*.midi|*.m4a|*.m4p|*.au|*.ogg|*.wma|*.rm|*.ra|*.acd|"
        "*.amr|*.at3|*.caf|*.dss|*.m4r|*.nra|*.snd";
    // Audio counts as video here, and a detected type in neither list, like heic, counts as a
    // photo.
    if (InList(kPictures, m.type)) {
      m.category = "app_photo";
    } else if (InList(kVideos, m.type) || InList(kAudio, m.type)) {
      m.category = "app_video";
    } else {
      m.category = "app_photo";
    }
  }
}

namespace {

void AddMedia(Context& ctx, const std::string& domain, const std::string& path, MediaKind kind,
              uint32_t variant, std::vector<std::pair<std::string, Blob>> properties = {}) {
  // The file is registered first, since the record needs the file ID the manifest assigns.
  const Blob bytes = MakeMedia(kind, variant);
  const ManifestFile& f = ctx.files.AddFile(domain, path, bytes, std::move(properties));
  MediaRecord m;
  m.domain = domain;
  m.relativePath = path;
  m.fileId = f.fileId;
  m.size = bytes.size();
  m.kind = kind;
  ClassifyMedia(m);
  ctx.media.push_back(std::move(m));
}

// Each call draws eight random bytes and a UUID from rng.
std::vector<std::pair<std::string, Blob>> PhotoAttributes(Rng& rng) {
  // Extended attributes the photo library keeps on its files.
  Blob date(8);
  for (auto& b : date)
    b = static_cast<uint8_t>(rng.Next());
  const std::string uuid = rng.Uuid();
  return {{"com.apple.assetsd.customCreationDate", date},
          {"com.apple.assetsd.UUID", Blob(uuid.begin(), uuid.end())}};
}

}  // namespace

void WriteMedia(Context& ctx) {
  Rng rng = ctx.rng.Fork(6);
  // Files the databases name.
  for (const auto& p : ctx.pendingMedia)
    AddMedia(ctx, p.domain, p.relativePath, p.kind, p.variant);

  // Camera Roll: pictures, screenshots and videos, and files the detector must reject.
  const MediaKind fixedRoll[] = {
      MediaKind::kJpegExif, MediaKind::kJpegJfif, MediaKind::kPng,
      MediaKind::kMov,      MediaKind::kGif,      MediaKind::kJpegQuantFirst,
      MediaKind::kSmallPng, MediaKind::kHeic,     MediaKind::kMp4};
  const char* rollExtension[] = {"JPG", "JPG", "PNG", "MOV", "GIF", "JPG", "PNG", "HEIC", "MP4"};
  const int fixedCount = sizeof fixedRoll / sizeof fixedRoll[0];
  // The nine fixed kinds are always written, even when the profile asks for fewer camera roll
  // items.
  const int roll = std::max(ctx.profile.cameraRoll, fixedCount);
  for (int i = 0; i < roll; ++i) {
    MediaKind kind;
    const char* extension;
    if (i < fixedCount) {
      kind = fixedRoll[i], extension = rollExtension[i];
    } else {
      // Extra items: picks 0 to 14 give a JPEG (three in four), 15 to 17 a PNG and 18 to 19 a MOV.
      const unsigned pick = static_cast<unsigned>(rng.Below(20));
      kind = pick < 15 ? MediaKind::kJpegExif : pick < 18 ? MediaKind::kPng : MediaKind::kMov;
      extension = kind == MediaKind::kJpegExif ? "JPG" : kind == MediaKind::kPng ? "PNG" : "MOV";
    }
    char name[64];
    // Folders hold 1000 items each: i = 0 gives 100APPLE/IMG_0001, i = 1234 gives
    // 101APPLE/IMG_0235.
    std::snprintf(name, sizeof name, "Media/DCIM/%dAPPLE/IMG_%04d.%s", 100 + i / 1000, i % 1000 + 1,
                  extension);
    AddMedia(ctx, "CameraRollDomain", name, kind, static_cast<uint32_t>(i),
             rng.Percent(50) ? PhotoAttributes(rng) : std::vector<std::pair<std::string, Blob>>{});
  }
  // This plist and the directory are not media; AddOtherCandidates later lists the plist, a
  // regular file under DCIM, with category none.
  ctx.files.AddFile("CameraRollDomain", "Media/DCIM/.MISC/Info.plist",
                    Blob{'<', '?', 'x', 'm', 'l', '?', '>', '\n'});
  ctx.files.AddDirectory("CameraRollDomain", "Media/PhotoData/Thumbnails");

  // Photo Stream: two names that sort differently with and without case.
  const std::string stream = "Media/PhotoStreamsData/1082396147/100APPLE/";
  AddMedia(ctx, "MediaDomain", stream + "b.jpg", MediaKind::kJpegExif, 501);
  AddMedia(ctx, "MediaDomain", stream + "A.jpg", MediaKind::kJpegJfif, 502);
  // Counting starts at 2 for the two names above, so a profile of 5 adds IMG_5002 to IMG_5004, and
  // anything below 3 adds nothing.
  for (int i = 2; i < ctx.profile.photoStream; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%04d.JPG", 5000 + i);
    AddMedia(ctx, "MediaDomain", stream + name, MediaKind::kJpegExif,
             static_cast<uint32_t>(600 + i));
  }

  // Other apps: every detected type once, then more photos and videos.
  struct AppFile {
    const char* domain;
    const char* path;
    MediaKind kind;
  };
  const AppFile apps[] = {
      {"AppDomain-com.example.app", "Documents/clip.mp4", MediaKind::kMp4},
      {"AppDomain-com.example.photos", "Documents/edit_01.jpeg", MediaKind::kJpegExif},
      {"AppDomain-com.example.photos", "Documents/sticker.png", MediaKind::kPng},
      {"AppDomain-com.example.photos", "Library/Caches/anim.gif", MediaKind::kGif},
      {"AppDomain-com.example.photos", "Documents/scan.bmp", MediaKind::kBmp},
      {"AppDomain-com.example.photos", "Documents/icon.ico", MediaKind::kIco},
      {"AppDomain-com.example.photos", "Documents/tiny.png", MediaKind::kSmallPng},
      {"AppDomain-com.example.camera", "Documents/take.mov", MediaKind::kMov},
      {"AppDomain-com.example.camera", "Documents/raw.moov", MediaKind::kMovAtom},
      {"AppDomain-com.example.camera", "Documents/old.3gp", MediaKind::k3gp},
      {"AppDomain-com.example.camera", "Documents/export.m4v", MediaKind::kMp4Mp42},
      {"AppDomain-com.example.camera", "Documents/capture.avi", MediaKind::kAvi},
      {"AppDomain-com.example.camera", "Documents/dvd.mpg", MediaKind::kMpeg},
      {"AppDomain-com.example.camera", "Documents/talk.wmv", MediaKind::kWmv},
      {"AppDomain-com.example.camera", "Documents/show.rmvb", MediaKind::kRmvb},
      {"AppDomain-net.example.music", "Documents/song.mp3", MediaKind::kMp3},
      {"AppDomain-net.example.music", "Documents/tune.mid", MediaKind::kMidi},
      {"AppDomain-net.example.music", "Documents/memo.wav", MediaKind::kWav},
      {"AppDomain-org.example.notes", "Documents/scan_0001", MediaKind::kJpegJfif},
      {"AppDomain-com.example.photos", "Documents/readme.txt", MediaKind::kText},
  };
  // The 20 fixed app files take variants 700 to 719; the generated ones continue from 720.
  int variant = 700;
  for (const auto& a : apps)
    AddMedia(ctx, a.domain, a.path, a.kind, static_cast<uint32_t>(variant++));
  for (int i = 0; i < ctx.profile.appMedia; ++i) {
    // About three in ten are MP4 videos, the rest EXIF JPEGs; odd indices go to the photos domain,
    // even ones to the social domain.
    const bool video = rng.Percent(30);
    char name[48];
    std::snprintf(name, sizeof name,
                  video ? "Documents/video_%04d.mp4" : "Documents/photo_%04d.jpg", i);
    AddMedia(ctx, i % 2 ? "AppDomain-com.example.photos" : "AppDomain-com.example.social", name,
             video ? MediaKind::kMp4 : MediaKind::kJpegExif, static_cast<uint32_t>(variant++));
  }
}

// Lists, as media records without a detected type, the other files the walks look at (a
// database in an app's folder, a plist under DCIM), so the key names every candidate.
void AddOtherCandidates(Context& ctx) {
  // Files already recorded by AddMedia are skipped by file ID.
  std::set<std::string> listed;
  for (const auto& m : ctx.media)
    listed.insert(m.fileId);
  for (const auto& f : ctx.files.entries()) {
    // Only regular files present in ctx.files when this runs are considered, so files added
    // afterwards are not listed.
    if (f.kind != EntryKind::kFile || listed.count(f.fileId)) continue;
    const std::string k = f.domain + "-" + f.relativePath;
    // The same key patterns ClassifyMedia tests; files outside them are not candidates.
    if (!Contains(k, "CameraRollDomain-Media/DCIM/") &&
        !Contains(k, "MediaDomain-Media/PhotoStreamsData/") && !Contains(k, "/Attachments/") &&
        !Contains(k, "AppDomain-") &&
        !Contains(k, "AppDomainGroup-group.net.whatsapp.WhatsApp.shared-Message/Media/")) {
      continue;
    }
    MediaRecord m;
    m.domain = f.domain;
    m.relativePath = f.relativePath;
    m.fileId = f.fileId;
    // Only the key fields and size are set here, with category none.
    m.size = f.size;
    m.category = "none";
    ctx.media.push_back(std::move(m));
  }
}

}  // namespace qm::mkbackup
