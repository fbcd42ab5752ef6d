// Rows of the Notes app's store from iOS 9 on (NoteStore.sqlite): the objects of
// ZICCLOUDSYNCINGOBJECT (notes, folders, attachments, told apart by the columns they fill) and
// the note bodies of ZICNOTEDATA.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qm {

// One row of ZICCLOUDSYNCINGOBJECT, with the columns a note, a folder or a table fills.
struct NoteStoreObject {
  uint32_t deleted = 0;
  uint32_t rowId = 0;              // Z_PK; 0 for recovered rows
  uint32_t folderKey = 0;          // a note's ZFOLDER
  uint32_t noteDataKey = 0;        // a note's ZNOTEDATA
  uint32_t noteKey = 0;            // an attachment's ZNOTE
  uint32_t folderType = 0;         // a folder's ZFOLDERTYPE: 1 Recently Deleted
  uint32_t locked = 0;             // ZISPASSWORDPROTECTED
  uint32_t markedForDeletion = 0;  // ZMARKEDFORDELETION
  std::u16string title;            // a note's ZTITLE1
  std::u16string folderTitle;      // a folder's ZTITLE2
  std::u16string created;          // ZCREATIONDATE3, else ZCREATIONDATE1, seconds since 2001
  std::u16string modified;         // ZMODIFICATIONDATE1
  std::u16string identifier;       // ZIDENTIFIER
  std::u16string typeUti;          // an attachment's ZTYPEUTI
  std::vector<uint8_t> mergeable;  // a table's ZMERGEABLEDATA1 (else ZMERGEABLEDATA), gzip

  bool IsFolder() const { return !folderTitle.empty(); }
  bool IsNote() const { return !IsFolder() && typeUti.empty() && (!title.empty() || noteDataKey); }
};

// One row of ZICNOTEDATA: a note's body.
struct NoteStoreData {
  uint32_t deleted = 0;
  uint32_t rowId = 0;         // Z_PK; 0 for recovered rows
  uint32_t noteKey = 0;       // ZNOTE
  uint32_t encrypted = 0;     // ZCRYPTOINITIALIZATIONVECTOR is set: a locked note's body
  std::vector<uint8_t> data;  // ZDATA: gzip of the note's protocol buffer, or cipher text
};

}  // namespace qm
