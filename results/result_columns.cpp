#include "results/result_columns.h"

namespace qm {
namespace {

using C = ColumnId;
using S = CellStyle;

constexpr ColumnSpec kNotes[] = {{C::kTitle, 100, S::kLeft},
                                 {C::kFolder, 100, S::kLeft},
                                 {C::kDate, 110, S::kCentred},
                                 {C::kNote, 0, S::kLeft}};
constexpr ColumnSpec kCalls[] = {
    {C::kUserName, 150, S::kCentred}, {C::kPhoneNumber, 150, S::kCentred},
    {C::kDate, 130, S::kCentred},     {C::kCallStatus, 100, S::kCentred},
    {C::kDuration, 100, S::kCentred}, {C::kStatus, 0, S::kCentred}};
constexpr ColumnSpec kMessages[] = {{C::kUserName, 100, S::kCentred},
                                    {C::kPhoneNumber, 100, S::kCentred},
                                    {C::kDate, 120, S::kCentred},
                                    {C::kMessage, 0, S::kLeft}};
constexpr ColumnSpec kContacts[] = {{C::kName, 100, S::kCentred},
                                    {C::kCompany, 100, S::kLeft},
                                    {C::kPhone, 100, S::kCentred},
                                    {C::kEmail, 100, S::kCentred},
                                    {C::kHomePage, 0, S::kLeft}};
constexpr ColumnSpec kWhatsApp[] = {
    {C::kChats, 150, S::kLeft}, {C::kName, 150, S::kCentred}, {C::kPhone, 0, S::kCentred}};
constexpr ColumnSpec kMedia[] = {{C::kFileName, 200, S::kCentred}, {C::kFileSize, 0, S::kCentred}};
constexpr ColumnSpec kAttachments[] = {{C::kFileName, 300, S::kCentred},
                                       {C::kFileSize, 0, S::kCentred}};
constexpr ColumnSpec kApps[] = {{C::kAppName, 300, S::kCentred}, {C::kType, 0, S::kCentred}};
constexpr ColumnSpec kAppFiles[] = {
    {C::kFileName, 200, S::kCentred}, {C::kAppName, 200, S::kCentred}, {C::kSize, 0, S::kCentred}};

constexpr ColumnSpec kEvents[] = {{C::kTitle, 160, S::kLeft},
                                  {C::kStart, 130, S::kCentred},
                                  {C::kEnd, 130, S::kCentred},
                                  {C::kLocation, 160, S::kLeft},
                                  {C::kCalendar, 0, S::kCentred}};

constexpr ColumnSpec kBookmarks[] = {
    {C::kTitle, 160, S::kLeft}, {C::kUrl, 180, S::kLeft}, {C::kFolderPath, 0, S::kLeft}};

constexpr ColumnSpec kReminders[] = {{C::kTitle, 160, S::kLeft},
                                     {C::kDue, 130, S::kCentred},
                                     {C::kCompleted, 130, S::kCentred},
                                     {C::kList, 0, S::kCentred}};

struct ColumnText {
  const char* key;
  const char* text;
};
constexpr ColumnText kColumnTexts[kColumnIdCount] = {
    {"ColTitle", "Title"},
    {"ColDate", "Date"},
    {"ColNote", "Note"},
    {"ColUserName", "User Name"},
    {"ColPhoneNumber", "Phone Number"},
    {"ColCallStatus", "Call Status"},
    {"ColDuration", "Duration"},
    {"ColStatus", "Status"},
    {"ColMessage", "Message"},
    {"ColName", "Name"},
    {"ColCompany", "Company"},
    {"ColPhone", "Phone"},
    {"ColEmail", "Email"},
    {"ColHomePage", "Home Page"},
    {"ColChats", "Chats"},
    {"ColFileName", "File Name"},
    {"ColFileSize", "File Size"},
    {"ColAppName", "App Name"},
    {"ColType", "Type"},
    {"ColSize", "Size"},
    {"ColStart", "Start"},
    {"ColEnd", "End"},
    {"ColLocation", "Location"},
    {"ColCalendar", "Calendar"},
    {"ColFolder", "Folder"},
    {"ColUrl", "URL"},
    {"ColFolderPath", "Folder"},
    {"ColDue", "Due"},
    {"ColCompleted", "Completed"},
    {"ColList", "List"},
};

}  // namespace

std::span<const ColumnSpec> ColumnsOf(ScanCategory category, ListLevel level) {
  using SC = ScanCategory;
  switch (category) {
    case SC::kNotes:
      return kNotes;
    case SC::kCallHistory:
      return kCalls;
    case SC::kMessages:
      return kMessages;
    case SC::kContacts:
      return kContacts;
    case SC::kWhatsApp:
      return kWhatsApp;
    case SC::kCalendar:
      return kEvents;
    case SC::kSafariBookmark:
      return kBookmarks;
    case SC::kReminder:
      return kReminders;
    case SC::kCameraRoll:
    case SC::kPhotoStream:
      return kMedia;
    case SC::kMessageAttachments:
    case SC::kWhatsAppAttachments:
      return kAttachments;
    case SC::kAppPhotos:
    case SC::kAppVideos:
      return level == ListLevel::kAppFiles ? std::span<const ColumnSpec>(kAppFiles)
                                           : std::span<const ColumnSpec>(kApps);
    default:
      return {};
  }
}

const char* ColumnKey(ColumnId id) {
  return kColumnTexts[static_cast<size_t>(id)].key;
}

const char* ColumnDefault(ColumnId id) {
  return kColumnTexts[static_cast<size_t>(id)].text;
}

ResultTexts::ResultTexts() {
  for (size_t i = 0; i < kColumnIdCount; ++i)
    columns[i] = QString::fromLatin1(kColumnTexts[i].text);
}

}  // namespace qm
