// The result containers of one scan, filled by the worker and read once it has ended.
#pragma once

#include <cstddef>
#include <map>

#include "engine/category_containers.h"
#include "engine/category_damage.h"
#include "engine/media_records.h"
#include "engine/scan_category.h"
#include "engine/skipped_file.h"

namespace qm {

struct ScanResults {
  MediaList cameraRoll;
  MediaList photoStream;
  AppMediaList appMedia;  // everything the app media step found, before the split
  AppMediaGroups appPhotos;
  AppMediaGroups appVideos;
  MessagesByChat messages;
  AttachmentList messageAttachments;
  ContactList contacts;
  CallList callHistory;
  NoteList notes;
  WhatsAppChats whatsApp;
  MediaList whatsAppAttachments;
  CalendarList calendar;
  BookmarkList safariBookmarks;
  ReminderList reminders;
  // What opening the backup ended with (0: opened). The categories run after a failed open, so
  // their last result alone does not tell that an encrypted backup could not be decrypted.
  int openResult = 0;
  // What each category's step ended with (0: read), for the steps that ran; a step that fills
  // two categories gives both its result. A category whose database is missing or cannot be
  // read is listed with no records; its code here tells why.
  std::map<ScanCategory, int> categoryResults;
  // The files of the backup the scan did not read because they are no regular files of it
  // (links, FIFOs, sockets, devices, folders), each with its reason.
  SkippedFiles skippedFiles;
  // The databases of a category that could not be read in full, with what was left out.
  CategoryDamage damage;

  void Clear() { *this = ScanResults(); }
};

// Records of a category in `results`, split by their deleted marker. File categories have no
// deleted records.
struct CategoryCount {
  size_t live = 0;
  size_t deleted = 0;
  size_t Total() const { return live + deleted; }
};
CategoryCount CountOf(const ScanResults& results, ScanCategory category);

}  // namespace qm
