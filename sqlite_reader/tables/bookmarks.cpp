// bookmarks of Safari's Bookmarks.db: bookmarks and the folders that hold them.
#include "sqlite_reader/tables/decoder_support.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm {
namespace {

enum : uint8_t { kParent, kType, kTitle, kUrl, kDeletedMark };
// Positions of the iOS 8 layout (29 columns).
constexpr ColumnSpec kColumns[] = {{kParent, "parent", 2},
                                   {kType, "type", 3},
                                   {kTitle, "title", 4},
                                   {kUrl, "url", 5},
                                   {kDeletedMark, "deleted", 19}};

}  // namespace

const TableDescriptor kBookmarksTable{"bookmarks", 29, kColumns};

int decodeBookmarkRow(TableContext& table, const RowInput& in, SafariBookmark& out) {
  const ColumnMap& map = table.columns(kBookmarksTable);
  RecordCursor c;
  if (StartRow(table, in, c) != kOk) return kInvalidInput;
  out.deleted = in.deleted;
  out.rowId = RecordRowId(in, c);
  uint32_t marked = 0;
  while (c.next()) {
    switch (map.roleAt(c.column())) {
      case kParent:
        c.intValue(out.parent);
        break;
      case kType:
        c.intValue(out.type);
        break;
      case kTitle:
        if (c.text(out.title) != kOk) return kInvalidInput;
        break;
      case kUrl:
        if (c.text(out.url) != kOk) return kInvalidInput;
        break;
      case kDeletedMark:
        c.intValue(marked);
        break;
    }
  }
  if (c.status() != kOk) return kInvalidInput;
  table.learnShape(in, c);
  // A row the phone keeps only until its deletion is synced is a deleted bookmark all the same.
  if (marked != 0) out.deleted = 1;
  if (out.type > 1) return kInvalidInput;
  return out.title.empty() && out.url.empty() ? kInvalidInput : kOk;
}

}  // namespace qm
