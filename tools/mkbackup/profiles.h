#ifndef QM_TOOLS_MKBACKUP_PROFILES_H_
#define QM_TOOLS_MKBACKUP_PROFILES_H_

#include <optional>
#include <string>

#include "tools/mkbackup/deletion.h"

namespace qm::mkbackup {

// The size and flavour of one generated phone.
struct Profile {
  std::string name;
  std::string deviceName;  // some profiles use letters outside ASCII
  int contacts = 0;
  int messages = 0;
  int calls = 0;
  int notes = 0;
  int events = 0;     // calendar events
  int bookmarks = 0;  // Safari bookmarks, the Reading List's pages among them
  int reminders = 0;
  int waSessions = 0;  // one-to-one sessions; a group and an odd session come on top
  int waMessages = 0;
  int cameraRoll = 0;  // pictures and videos under Media/DCIM
  int photoStream = 0;
  int appMedia = 0;           // photos and videos of other apps
  int attachmentPercent = 0;  // share of messages that carry a picture
  int waMediaPercent = 0;     // share of WhatsApp messages that carry media
  int longTexts = 0;          // rows per table long enough to overflow their page
  DeletionPattern messageDeletes;
  DeletionPattern contactDeletes;
  DeletionPattern callDeletes;
  DeletionPattern noteDeletes;
  DeletionPattern eventDeletes;
  DeletionPattern bookmarkDeletes;
  DeletionPattern reminderDeletes;
  DeletionPattern waDeletes;
};

// tiny, demo or large; empty for an unknown name.
std::optional<Profile> ProfileByName(const std::string& name);

}  // namespace qm::mkbackup

#endif  // QM_TOOLS_MKBACKUP_PROFILES_H_
