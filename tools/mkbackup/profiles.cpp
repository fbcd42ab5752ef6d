#include "tools/mkbackup/profiles.h"

namespace qm::mkbackup {

std::optional<Profile> ProfileByName(const std::string& name) {
  Profile p;
  p.name = name;
  if (name == "tiny") {
    p.deviceName = "Zo\u00eb\u2019s iPhone";
    p.contacts = 12;
    p.messages = 80;
    p.calls = 24;
    p.notes = 8;
    p.events = 10;
    p.bookmarks = 14;
    p.reminders = 12;
    p.waSessions = 3;
    p.waMessages = 48;
    p.cameraRoll = 4;
    p.photoStream = 2;
    p.appMedia = 2;
    p.attachmentPercent = 6;
    p.waMediaPercent = 10;
    p.longTexts = 2;
    p.messageDeletes = {8, 1, 12, 1, 1};
    p.contactDeletes = {15, 0, 0, 0, 0};
    p.callDeletes = {10, 1, 4, 0, 0};
    p.noteDeletes = {15, 0, 0, 0, 1};
    p.eventDeletes = {20, 0, 0, 0, 0};
    p.bookmarkDeletes = {20, 0, 0, 0, 0};
    p.reminderDeletes = {20, 0, 0, 0, 0};
    p.waDeletes = {8, 1, 6, 1, 0};
  } else if (name == "demo") {
    p.deviceName = "Lena's iPhone";
    p.contacts = 80;
    p.messages = 1500;
    p.calls = 300;
    p.notes = 30;
    p.events = 40;
    p.bookmarks = 40;
    p.reminders = 30;
    p.waSessions = 8;
    p.waMessages = 700;
    p.cameraRoll = 40;
    p.photoStream = 12;
    p.appMedia = 12;
    p.attachmentPercent = 4;
    p.waMediaPercent = 8;
    p.longTexts = 4;
    p.messageDeletes = {3, 2, 60, 2, 2};
    p.contactDeletes = {5, 0, 0, 1, 0};
    p.callDeletes = {4, 1, 40, 1, 0};
    p.noteDeletes = {10, 0, 0, 0, 1};
    p.eventDeletes = {10, 0, 0, 0, 0};
    p.bookmarkDeletes = {10, 0, 0, 0, 0};
    p.reminderDeletes = {10, 0, 0, 0, 0};
    p.waDeletes = {3, 1, 50, 1, 0};
  } else if (name == "large") {
    p.deviceName = "J\u00fcrgen M\u00fcller\u2019s iPhone";
    p.contacts = 20000;
    p.messages = 200000;
    p.calls = 50000;
    p.notes = 10000;
    p.events = 5000;
    p.bookmarks = 3000;
    p.reminders = 3000;
    p.waSessions = 400;
    p.waMessages = 100000;
    p.cameraRoll = 12000;
    p.photoStream = 3000;
    p.appMedia = 2000;
    p.attachmentPercent = 1;  // with WhatsApp media this brings the media files to about 20,000
    p.waMediaPercent = 1;
    p.longTexts = 40;
    p.messageDeletes = {2, 10, 300, 20, 20};
    p.contactDeletes = {2, 2, 200, 10, 0};
    p.callDeletes = {2, 5, 400, 10, 0};
    p.noteDeletes = {2, 2, 100, 5, 20};
    p.eventDeletes = {2, 2, 100, 5, 0};
    p.bookmarkDeletes = {2, 2, 100, 5, 0};
    p.reminderDeletes = {2, 2, 100, 5, 0};
    p.waDeletes = {2, 5, 300, 10, 0};
  } else {
    return std::nullopt;
  }
  return p;
}

}  // namespace qm::mkbackup
