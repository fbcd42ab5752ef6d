// File IDs of the databases that the standard categories read. A file ID is the SHA-1 of the
// device file's key (domain "-" relative path), so these names are the same in every backup.
#pragma once

#include <string_view>

namespace qm {

inline constexpr std::string_view kSmsDbFileId = "3d0d7e5fb2ce288813306e4d4636395e047a3d28";
inline constexpr std::string_view kAddressBookFileId = "31bb7ba8914766d4ba40d6dfb6113c8b614be442";
inline constexpr std::string_view kNotesFileId = "ca3bc056d4da0bbf88b5fb3be254f3b7147e639c";
// Call history of newer systems; the older database below is read when this one is missing.
inline constexpr std::string_view kCallHistoryStoreFileId =
    "5a4935c78a5255723f707230a451d79c540d2741";
inline constexpr std::string_view kCallHistoryDbFileId = "2b2b0084a1bc3a5ac8c27afdf14afb42c61a19ca";
inline constexpr std::string_view kCalendarFileId = "2041457d5fe04d39d0ab481178355df6781e6858";
// The Notes app's store from iOS 9 on: in its group domain, on some versions in the home domain.
inline constexpr std::string_view kNoteStoreFileId = "4f98687d8ab0d6d1a371110e6b7300f6e465bef2";
inline constexpr std::string_view kNoteStoreHomeFileId = "a736b045bdc00d2e22b269e370cec43d73a2bfe8";
inline constexpr std::string_view kSafariBookmarksFileId =
    "d1f062e2da26192a6625d968274bfda8d07821e4";
// Where a phone whose Safari keeps its data in the app's own domain has the same database.
inline constexpr std::string_view kSafariAppBookmarksFileId =
    "e3d0f7da3fe3ae70e554b0a576356bcd3e86252b";

struct FixedFile {
  std::string_view fileId;
  std::string_view key;  // the device file whose key hashes to `fileId`
};

inline constexpr FixedFile kFixedFiles[] = {
    {kSmsDbFileId, "HomeDomain-Library/SMS/sms.db"},
    {kAddressBookFileId, "HomeDomain-Library/AddressBook/AddressBook.sqlitedb"},
    {kNotesFileId, "HomeDomain-Library/Notes/notes.sqlite"},
    {kCallHistoryStoreFileId, "HomeDomain-Library/CallHistoryDB/CallHistory.storedata"},
    {kCallHistoryDbFileId, "WirelessDomain-Library/CallHistory/call_history.db"},
    {kCalendarFileId, "HomeDomain-Library/Calendar/Calendar.sqlitedb"},
    {kNoteStoreFileId, "AppDomainGroup-group.com.apple.notes-NoteStore.sqlite"},
    {kNoteStoreHomeFileId, "HomeDomain-Library/Notes/NoteStore.sqlite"},
    {kSafariBookmarksFileId, "HomeDomain-Library/Safari/Bookmarks.db"},
    {kSafariAppBookmarksFileId, "AppDomain-com.apple.mobilesafari-Library/Safari/Bookmarks.db"},
};

}  // namespace qm
