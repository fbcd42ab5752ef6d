// Safari's Bookmarks.db of every era: `bookmarks` holds a root folder (id 0), the phone's own
// folders (Favorites as "BookmarksBar", the Reading List as "com.apple.ReadingList"), folders of
// the user's, and bookmarks (type 0) under each of them. The layout is that of a Bookmarks.db an
// iOS 8 phone wrote (shared/ios-schemas/device). Every era keeps the file in HomeDomain
// (Library/Safari/Bookmarks.db): public analyses of iOS 14 phones still find it at
// /private/var/mobile/Library/Safari/Bookmarks.db.
#include <set>

#include "tools/mkbackup/deletion.h"
#include "tools/mkbackup/embedded_schemas.h"
#include "tools/mkbackup/generator.h"
#include "tools/mkbackup/row_insert.h"

namespace qm::mkbackup {

namespace {

struct FolderRow {
  int64_t id;
  int64_t parent;
  const char* title;
  const char* shown;  // the folder path a reader shows for a bookmark inside it
};

// Parents come before their children.
const FolderRow kFolders[] = {
    {1, 0, "BookmarksBar", "Favorites"},
    {2, 0, "com.apple.ReadingList", "Reading List"},
    {3, 1, "Travel \u2708", "Favorites / Travel \u2708"},
    {4, 0, "Recipes & <Food>", "Recipes & <Food>"},
    {5, 0, "Work", "Work"},
    {6, 5, "Archive \"2019\"", "Work / Archive \"2019\""},
};
constexpr int64_t kFirstBookmark = 7;

struct PageIdea {
  const char* title;
  const char* url;
};

const PageIdea kPages[] = {
    {"Deutsche Bahn \u2013 Fahrplan", "https://www.bahn.de/"},
    {"Weather in M\u00fcnchen", "https://weather.example.com/de/m%C3%BCnchen?units=metric"},
    {"Pasta <al dente> & more", "https://food.example.org/pasta?sort=new&page=2"},
    {"Quarterly report \"Q3\"", "https://intranet.example.com/reports/q3.pdf"},
    {"\u6771\u4eac guide", "https://travel.example.jp/tokyo"},
    {"Long read, saved for later",
     "https://news.example.com/2020/05/a-very-long-article-about-many-things-that-wraps"},
    {"Bank", "https://bank.example.com/login"},
};

}  // namespace

void WriteEraSafari(Context& ctx) {
  if (ctx.era->safariSchema.empty()) return;
  // Its own sequence, so the other databases come out as they did before it existed.
  Rng rng(ctx.options.seed ^ 0x5AFA41B0ull);
  KeyDatabase key;
  key.name = "safari_bookmarks";
  key.domain = "HomeDomain";
  key.relativePath = "Library/Safari/Bookmarks.db";
  key.stagingPath = (ctx.staging / "Bookmarks.db").string();
  Database db(key.stagingPath);
  db.Exec(EmbeddedSchema(ctx.era->safariSchema));
  db.Exec("BEGIN");
  RowInserter rows(db, "bookmarks");
  rows.Insert({{"id", int64_t{0}},
               {"special_id", int64_t{0}},
               {"parent", Null()},
               {"type", int64_t{1}},
               {"title", std::string()},
               {"order_index", int64_t{0}},
               {"editable", int64_t{0}},
               {"deletable", int64_t{0}}});
  for (const FolderRow& f : kFolders) {
    rows.Insert({{"id", f.id},
                 {"special_id", int64_t{f.id <= 2 ? f.id : 0}},
                 {"parent", f.parent},
                 {"type", int64_t{1}},
                 {"title", std::string(f.title)},
                 {"order_index", f.id},
                 {"external_uuid", rng.Uuid()},
                 {"deletable", int64_t{f.id <= 2 ? 0 : 1}}});
  }
  struct Made {
    int64_t id;
    std::string title;
    std::string url;
    std::string folder;
  };
  std::vector<Made> made;
  const int count = ctx.profile.bookmarks;
  for (int i = 0; i < count; ++i) {
    const PageIdea& page = kPages[static_cast<size_t>(i) % std::size(kPages)];
    // Bookmarks lie at the top (parent 0) or in one of the folders, the Reading List among them.
    const size_t slot = static_cast<size_t>(rng.Below(std::size(kFolders) + 1));
    const int64_t parent = slot == 0 ? 0 : kFolders[slot - 1].id;
    const std::string folder = slot == 0 ? "" : kFolders[slot - 1].shown;
    const int64_t id = kFirstBookmark + i;
    std::string title = page.title;
    if (i >= static_cast<int>(std::size(kPages))) title += " " + std::to_string(i);
    const bool reading = parent == 2;
    rows.Insert({{"id", id},
                 {"parent", parent},
                 {"type", int64_t{0}},
                 {"title", title},
                 {"url", std::string(page.url)},
                 {"order_index", int64_t{i}},
                 {"external_uuid", rng.Uuid()},
                 {"read", reading ? Value(int64_t{0}) : Null()},
                 {"last_modified", static_cast<double>(ctx.backupTime - kSeconds1970To2001 -
                                                       rng.Between(3600, 400LL * 86400))}});
    made.push_back({id, std::move(title), page.url, folder});
  }
  db.Exec("COMMIT");

  RecordTable(db, key, "bookmarks", {"parent", "type", "title", "url"});

  if (ctx.options.deletions) {
    db.Exec("BEGIN");
    // The folders and the first two bookmarks stay, so every backup has live ones.
    std::set<int64_t> keep = {0, kFirstBookmark, kFirstBookmark + 1};
    for (const FolderRow& f : kFolders)
      keep.insert(f.id);
    auto doomed =
        ChooseDeletions(db, key.Table("bookmarks"), ctx.profile.bookmarkDeletes, {}, keep, rng);
    // However few rows the pattern takes, one bookmark is always deleted.
    if (count > 3) doomed.insert(kFirstBookmark + 2);
    DeleteRows(db, key.Table("bookmarks"), doomed, "bookmarks");
    db.Exec("COMMIT");
  }
  db.Close();
  for (const Made& m : made) {
    nlohmann::json f;
    f["title"] = m.title;
    f["url"] = m.url;
    f["folder"] = m.folder;
    ctx.expected["safari_bookmarks"].push_back(
        {"safari_bookmarks", "bookmarks", m.id, std::move(f)});
  }
  ctx.databases.push_back(std::move(key));
  FinishDatabase(ctx, ctx.databases.back());
}

}  // namespace qm::mkbackup
