#include "tools/mkbackup/era.h"

namespace qm::mkbackup {

namespace {

std::vector<Era> MakeEras() {
  std::vector<Era> eras;
  Era e;
  // iOS 6: the first sms.db with handles and joins, call_history.db, notes.sqlite; WhatsApp in
  // its own app folder.
  e.name = "ios6";
  e.productVersion = "6.1.6";
  e.buildVersion = "10B500";
  e.productType = "iPhone4,1";
  e.productName = "iPhone 4S";
  e.backupTime = 1371235205;  // 2013-06-14T18:40:05Z
  e.manifestDb = false;
  e.smsSchema = "sms_38";
  e.messageColumns = 38;
  e.nanosecondDates = false;
  e.body = MessageBody::kText;
  e.attachmentPlaceholder = false;
  e.addressBookSchema = "addressbook";
  e.contentColumns = 25;
  e.callSchema = "call";
  e.coreDataCalls = false;
  e.callColumns = 13;
  e.callAddressBlob = false;
  e.notesSchema = "notes_ios6";
  e.noteColumns = 19;
  e.whatsAppSchema = "whatsapp_2017";
  e.whatsAppDomain = kWhatsAppAppDomain;
  e.whatsAppStore = "Documents/ChatStorage.sqlite";
  e.whatsAppMediaRoot = "Library/";
  e.calendarSchema = "calendar_ios8";
  e.safariSchema = "safari_bookmarks_ios8";
  eras.push_back(e);

  // iOS 9: the Core Data call history with the address as a blob, the 20-column notes.
  e.name = "ios9";
  e.productVersion = "9.3.5";
  e.buildVersion = "13G36";
  e.productType = "iPhone7,2";
  e.productName = "iPhone 6";
  e.backupTime = 1462353153;  // 2016-05-04T09:12:33Z
  e.smsSchema = "sms_51";
  e.messageColumns = 51;
  e.callSchema = "callrecord_ios9";
  e.coreDataCalls = true;
  e.callColumns = 18;
  e.callAddressBlob = true;
  e.notesSchema = "notes_ios8";
  e.noteColumns = 20;
  // The new Notes app beside the old database; this phone keeps it in the home domain.
  e.noteStoreSchema = "notestore_older";
  e.noteStoreDomain = "HomeDomain";
  e.noteStorePath = "Library/Notes/NoteStore.sqlite";
  eras.push_back(e);

  // iOS 10: Manifest.db, the 26-column search table, archived bodies beside the text, no
  // notes.sqlite any more; WhatsApp in its app group.
  e.name = "ios10";
  e.productVersion = "10.3.3";
  e.buildVersion = "14G60";
  e.productType = "iPhone8,1";
  e.productName = "iPhone 6s";
  e.backupTime = 1504251021;  // 2017-09-01T07:30:21Z
  e.manifestDb = true;
  e.smsSchema = "sms_ios10";
  e.messageColumns = 60;
  e.body = MessageBody::kTextAndArchive;
  e.addressBookSchema = "addressbook_ios15";
  e.contentColumns = 26;
  e.callSchema = "callrecord_ios10";
  e.callColumns = 21;
  e.notesSchema.clear();
  e.noteColumns = 0;
  e.whatsAppDomain = kWhatsAppGroupDomain;
  e.whatsAppStore = "ChatStorage.sqlite";
  e.whatsAppMediaRoot = "Message/";
  e.noteStoreDomain = kNotesGroupDomain;
  e.noteStorePath = "NoteStore.sqlite";
  eras.push_back(e);

  // iOS 13: nanosecond dates in the 68-column message table, the phone's own sms.db triggers,
  // the 24-column call record, the WhatsApp store of 2023.
  e.name = "ios13";
  e.productVersion = "13.4.1";
  e.buildVersion = "17E262";
  e.productType = "iPhone11,2";
  e.productName = "iPhone XS";
  e.backupTime = 1589560929;  // 2020-05-15T16:42:09Z
  e.smsSchema = "sms_ios13";
  e.messageColumns = 68;
  e.nanosecondDates = true;
  e.attachmentPlaceholder = true;
  e.callSchema = "callhistory_ios13";
  e.callColumns = 24;
  e.whatsAppSchema = "whatsapp_2023";
  e.calendarSchema = "calendar_ios14";
  e.remindersSchema = "reminders_ios14";
  eras.push_back(e);

  // iOS 14: the 74-column message table, the 25-column call record.
  e.name = "ios14";
  e.productVersion = "14.3";
  e.buildVersion = "18C66";
  e.productType = "iPhone9,3";
  e.productName = "iPhone 7";
  e.backupTime = 1612988142;  // 2021-02-10T20:15:42Z
  e.smsSchema = "sms_ios14";
  e.messageColumns = 74;
  e.callSchema = "callhistory_ios14";
  e.callColumns = 25;
  e.noteStoreSchema = "notestore_ios14";
  eras.push_back(e);

  // iOS 17: 84-column messages whose text mostly lives only in the archive, the 30-column call
  // record with the address as text.
  e.name = "ios17";
  e.productVersion = "17.2.1";
  e.buildVersion = "21C66";
  e.productType = "iPhone15,2";
  e.productName = "iPhone 14 Pro";
  e.backupTime = 1705748717;  // 2024-01-20T11:05:17Z
  e.smsSchema = "sms_ios17";
  e.messageColumns = 84;
  e.body = MessageBody::kMostlyArchive;
  e.callSchema = "callhistory_ios17";
  e.callColumns = 30;
  e.callAddressBlob = false;
  e.noteStoreSchema = "notestore_ios17";
  e.creationDate3 = true;
  eras.push_back(e);
  return eras;
}

}  // namespace

const Era* EraByName(const std::string& name) {
  static const std::vector<Era> eras = MakeEras();
  for (const auto& e : eras) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

const std::vector<std::string>& EraNames() {
  static const std::vector<std::string> names = {"classic", "ios6",  "ios9", "ios10",
                                                 "ios13",   "ios14", "ios17"};
  return names;
}

}  // namespace qm::mkbackup
