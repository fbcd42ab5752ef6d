#include <gtest/gtest.h>

#include "engine/app_media_split.h"
#include "engine/media_names.h"
#include "sqlite_reader/record_sort.h"

namespace qm {
namespace {

TEST(MediaNames, BaseAndRetypedNames) {
  EXPECT_EQ(MediaBaseName("CameraRollDomain-Media/DCIM/100APPLE/IMG_0001.JPG"), u"IMG_0001.JPG");
  EXPECT_EQ(MediaBaseName("HomeDomain"), u"HomeDomain");
  EXPECT_EQ(MediaBaseName("MediaDomain-Library/SMS/Attachments/ab/12/\xC3\xA9t\xC3\xA9.heic"),
            u"\u00E9t\u00E9.heic");
  EXPECT_EQ(RetypedName(u"IMG_5.heic", "jpg"), u"IMG_5.JPG");
  EXPECT_EQ(RetypedName(u"archive.tar.gz", "mp4"), u"archive.tar.MP4");
  EXPECT_EQ(RetypedName(u"noextension", "png"), u"noextension.PNG");
}

TEST(MediaNames, AppKeys) {
  EXPECT_EQ(AppKeyOf("AppDomain-com.burbn.instagram-Documents/a.jpg"), u"burbn.instagram");
  EXPECT_EQ(AppKeyOf("AppDomain-com.example.app-Documents/clip.mp4"), u"example.app");
  EXPECT_EQ(AppKeyOf("AppDomain-net.whatsapp.WhatsApp-Library/Media/x.jpg"), u"whatsapp.WhatsApp");
  EXPECT_EQ(AppKeyOf("AppDomain-org.wikipedia-Documents/x.jpg"), u"other");
  // "com." is looked for first, wherever it is.
  EXPECT_EQ(AppKeyOf("AppDomain-net.app-Documents/site.com.cache/x.jpg"), u"cache/x.jpg");
}

struct Named {
  std::u16string name;
  int order;
};

TEST(MediaNames, SortIsCaseInsensitiveAndStable) {
  std::vector<Named> list = {{u"b.jpg", 0}, {u"A.jpg", 1}, {u"a.JPG", 2},
                             {u"B.jpg", 3}, {u"_x", 4},    {u"a.jpg", 5}};
  SortByName(list);
  std::vector<int> order;
  for (const Named& n : list)
    order.push_back(n.order);
  // Names equal without regard to case keep their order; '_' (0x5F) sorts before the letters,
  // which compare as lower case (0x61 and up).
  EXPECT_EQ(order, (std::vector<int>{4, 1, 2, 5, 0, 3}));
}

TEST(SplitAppMedia, PicturesVideosAndAudio) {
  const AppMediaList media = {
      {10, u"example.app", u"clip.MP4", u"/p1"},  {11, u"example.app", u"a.JPG", u"/p2"},
      {12, u"burbn.instagram", u"s.WAV", u"/p3"}, {13, u"other", u"t.MID", u"/p4"},
      {14, u"other", u"u.ICO", u"/p5"},           {15, u"other", u"noext", u"/p6"},
      {16, u"other", u"v.xyz", u"/p7"},           {17, u"example.app", u"w.TGA", u"/p8"},
  };
  AppMediaGroups photos, videos;
  SplitAppMedia(media, photos, videos);
  auto names = [](const AppMediaGroups& groups, const std::u16string& app) {
    std::vector<std::u16string> out;
    if (auto it = groups.find(app); it != groups.end())
      for (const AppMediaFile& f : it->second)
        out.push_back(f.name);
    return out;
  };
  EXPECT_EQ(names(videos, u"example.app"), (std::vector<std::u16string>{u"clip.MP4"}));
  EXPECT_EQ(names(photos, u"example.app"), (std::vector<std::u16string>{u"a.JPG", u"w.TGA"}));
  EXPECT_EQ(names(videos, u"burbn.instagram"), (std::vector<std::u16string>{u"s.WAV"}));
  EXPECT_EQ(names(videos, u"other"), (std::vector<std::u16string>{u"t.MID"}));
  EXPECT_EQ(names(photos, u"other"), (std::vector<std::u16string>{u"u.ICO", u"noext", u"v.xyz"}));
}

}  // namespace
}  // namespace qm
