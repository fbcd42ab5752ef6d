// The iPhone generations the generator writes besides the classic layouts: for each, the table
// layouts of every database, where the files sit, how dates and texts are stored, and what the
// backup's property lists say about the device.
#ifndef QM_TOOLS_MKBACKUP_ERA_H_
#define QM_TOOLS_MKBACKUP_ERA_H_

#include <cstdint>
#include <string>
#include <vector>

namespace qm::mkbackup {

// How a phone of the era stores a message's body.
enum class MessageBody {
  kText,            // only in `text`
  kTextAndArchive,  // in `text`, and as an archived attributed string in `attributedBody`
  kMostlyArchive,   // most messages only in `attributedBody`, `text` NULL
};

struct Era {
  std::string name;  // ios6, ios9, ios10, ios13, ios14, ios17
  // The device as Info.plist and Manifest.plist name it.
  std::string productVersion;
  std::string buildVersion;
  std::string productType;
  std::string productName;
  int64_t backupTime = 0;   // seconds since 1970
  bool manifestDb = false;  // Manifest.db and two-level folders; else Manifest.mbdb, flat

  // Messages: embedded schema, message column count, nanosecond dates.
  std::string smsSchema;
  int messageColumns = 0;
  bool nanosecondDates = false;
  MessageBody body = MessageBody::kText;
  // An attachment-only message holds U+FFFC (the object replacement character) where its text
  // would be, as newer phones write it; else its text is NULL.
  bool attachmentPlaceholder = false;

  // Address book: the schema with the full-text table (25 or 26 content columns).
  std::string addressBookSchema;
  int contentColumns = 0;

  // Call history: `call` in call_history.db, or ZCALLRECORD in CallHistory.storedata with its
  // column count; the address as text or as a blob of UTF-8 bytes.
  std::string callSchema;
  bool coreDataCalls = true;
  int callColumns = 0;
  bool callAddressBlob = false;

  // Legacy notes (notes.sqlite); empty when the era has none (Notes moved to NoteStore).
  std::string notesSchema;
  int noteColumns = 0;

  // Calendar.sqlitedb: the embedded schema; empty when the era has none.
  std::string calendarSchema;
  // Safari's Bookmarks.db: the embedded schema; empty when the era has none.
  std::string safariSchema;
  // The Reminders app's Core Data stores: the embedded schema; empty when the era keeps its
  // reminders in the calendar database.
  std::string remindersSchema;

  // NoteStore.sqlite (the Notes app from iOS 9 on): schema, where it sits, and whether a note's
  // creation date is in ZCREATIONDATE3 (iOS 15 on) rather than ZCREATIONDATE1.
  std::string noteStoreSchema;
  std::string noteStoreDomain;
  std::string noteStorePath;
  bool creationDate3 = false;

  // WhatsApp: schema, domain, the chat store's path and the folder its media paths are
  // relative to.
  std::string whatsAppSchema;
  std::string whatsAppDomain;
  std::string whatsAppStore;
  std::string whatsAppMediaRoot;
};

// The era of that name, or null for "classic" and unknown names.
const Era* EraByName(const std::string& name);

// Every era name the generator accepts, classic first.
const std::vector<std::string>& EraNames();

// The address book of iOS 4 and 5: ABPerson and ABMultiValue without a full-text table. The
// ios6 era writes it on request (`--addressbook abperson`).
inline constexpr const char* kAddressBookWithoutSearch = "addressbook_ios5";

inline constexpr const char* kNotesGroupDomain = "AppDomainGroup-group.com.apple.notes";
inline constexpr const char* kWhatsAppAppDomain = "AppDomain-net.whatsapp.WhatsApp";
inline constexpr const char* kWhatsAppGroupDomain =
    "AppDomainGroup-group.net.whatsapp.WhatsApp.shared";

}  // namespace qm::mkbackup

#endif  // QM_TOOLS_MKBACKUP_ERA_H_
