#include "sqlite_reader/stamps.h"
#include "sqlite_reader/tables/decoder_support.h"
#include "sqlite_reader/tables/decoders.h"

namespace qm {
namespace {

enum : uint8_t {
  kLocked,
  kMarked,
  kNoteKey,
  kFolderKey,
  kNoteDataKey,
  kFolderType,
  kCreated1,
  kCreated3,
  kModified,
  kIdentifier,
  kTypeUti,
  kTitle,
  kFolderTitle,
  kMergeable,
  kMergeable1,
};
// Positions of the layout of iOS 9 to 13 (149 columns); later layouts insert columns
// everywhere, so the names hold. ZCREATIONDATE3 came with iOS 14.
constexpr ColumnSpec kColumns[] = {
    {kLocked, "ZISPASSWORDPROTECTED", 4},
    {kMarked, "ZMARKEDFORDELETION", 5},
    {kNoteKey, "ZNOTE", 23},
    {kFolderKey, "ZFOLDER", 43},
    {kNoteDataKey, "ZNOTEDATA", 44},
    {kFolderType, "ZFOLDERTYPE", 56},
    {kCreated1, "ZCREATIONDATE1", 82},
    {kCreated3, "ZCREATIONDATE3", -1},
    {kModified, "ZMODIFICATIONDATE1", 87},
    {kIdentifier, "ZIDENTIFIER", 91},
    {kTypeUti, "ZTYPEUTI", 104},
    {kTitle, "ZTITLE1", 117},
    {kFolderTitle, "ZTITLE2", 122},
    {kMergeable, "ZMERGEABLEDATA", 134},
    {kMergeable1, "ZMERGEABLEDATA1", 138},
};

constexpr std::u16string_view kTableUti = u"com.apple.notes.table";

void CopyBytes(const RecordCursor& c, std::vector<uint8_t>& out) {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  if (c.bytes(data, size) && size != 0) out.assign(data, data + size);
}

}  // namespace

const TableDescriptor kNoteStoreObjectTable{"ZICCLOUDSYNCINGOBJECT", 149, kColumns};

int decodeNoteStoreObjectRow(TableContext& table, const RowInput& in, NoteStoreObject& out) {
  const ColumnMap& map = table.columns(kNoteStoreObjectTable);
  RecordCursor c;
  if (StartRow(table, in, c) != kOk) return kInvalidInput;
  out.deleted = in.deleted;
  out.rowId = RecordRowId(in, c);
  Stamp created1, created3;
  std::vector<uint8_t> mergeable1;
  while (c.next()) {
    switch (map.roleAt(c.column())) {
      case kLocked:
        c.intValue(out.locked);
        break;
      case kMarked:
        c.intValue(out.markedForDeletion);
        break;
      case kNoteKey:
        c.intValue(out.noteKey);
        break;
      case kFolderKey:
        c.intValue(out.folderKey);
        break;
      case kNoteDataKey:
        c.intValue(out.noteDataKey);
        break;
      case kFolderType:
        c.intValue(out.folderType);
        break;
      case kCreated1:
        created1 = c.stamp();
        break;
      case kCreated3:
        created3 = c.stamp();
        break;
      case kModified:
        out.modified = CoreDataDateText(c.stamp());
        break;
      case kIdentifier:
        if (c.text(out.identifier) != kOk) return kInvalidInput;
        break;
      case kTypeUti:
        if (c.text(out.typeUti) != kOk) return kInvalidInput;
        break;
      case kTitle:
        if (c.text(out.title) != kOk) return kInvalidInput;
        break;
      case kFolderTitle:
        if (c.text(out.folderTitle) != kOk) return kInvalidInput;
        break;
      case kMergeable:
        if (out.typeUti == kTableUti) CopyBytes(c, out.mergeable);
        break;
      case kMergeable1:
        if (out.typeUti == kTableUti) CopyBytes(c, mergeable1);
        break;
    }
  }
  if (c.status() != kOk) return kInvalidInput;
  table.learnShape(in, c);
  if (!mergeable1.empty()) out.mergeable = std::move(mergeable1);
  out.created = CoreDataDateText(created3.kind != Stamp::Kind::kNone ? created3 : created1);
  // Kept: notes, folders and tables; the store's other objects are of no use here.
  return out.IsNote() || out.IsFolder() || out.typeUti == kTableUti ? kOk : kInvalidInput;
}

}  // namespace qm
