// Containers of the database categories, as the extractors fill them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sqlite_reader/calendar_records.h"
#include "sqlite_reader/call_entry.h"
#include "sqlite_reader/contact_entry.h"
#include "sqlite_reader/note_entry.h"
#include "sqlite_reader/reminder_records.h"
#include "sqlite_reader/safari_records.h"
#include "sqlite_reader/sms_records.h"
#include "sqlite_reader/whatsapp_records.h"

namespace qm {

// Messages: conversation partner key (ascending) -> messages, ascending by date text.
using MessagesByChat = std::map<int32_t, std::vector<SmsMessage>>;
// WhatsApp: chat session key -> messages, ascending by date text.
using WhatsAppChats = std::map<int32_t, std::vector<WaMessage>>;
using ContactList = std::vector<ContactEntry>;
using CallList = std::vector<CallEntry>;
using NoteList = std::vector<NoteEntry>;
using CalendarList = std::vector<CalendarEvent>;
using BookmarkList = std::vector<SafariBookmark>;
using ReminderList = std::vector<ReminderEntry>;
// Chats of messengers this system does not read; kept so the data-source interface is complete.
using OtherChats = std::map<std::u16string, std::vector<std::u16string>>;

}  // namespace qm
