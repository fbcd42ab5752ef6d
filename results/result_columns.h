// The columns of the result list for each kind of list, and the words its cells show. The texts
// are the English defaults; the scan page replaces them from the language file.
#pragma once

#include <QString>
#include <array>
#include <span>

#include "engine/scan_category.h"
#include "results/result_format.h"

namespace qm {

// Every column title the result list uses.
enum class ColumnId {
  kTitle,
  kDate,
  kNote,
  kUserName,
  kPhoneNumber,
  kCallStatus,
  kDuration,
  kStatus,
  kMessage,
  kName,
  kCompany,
  kPhone,
  kEmail,
  kHomePage,
  kChats,
  kFileName,
  kFileSize,
  kAppName,
  kType,
  kSize,
  kStart,
  kEnd,
  kLocation,
  kCalendar,
  kFolder,
  kUrl,
  kFolderPath,
  kDue,
  kCompleted,
  kList,
};
inline constexpr size_t kColumnIdCount = 30;

// How a cell's text sits: left-aligned, or centred (the list's own alignment is centred too).
enum class CellStyle { kLeft, kCentred };

struct ColumnSpec {
  ColumnId id;
  int width;  // pixels; 0: the column takes the remaining width (always the last one)
  CellStyle style;
};

// What the list shows: the records of a category, the application folders of App Photos or
// App Videos, or the files of one such folder.
enum class ListLevel { kRecords, kApps, kAppFiles };

// The text columns of a list (the check-box column comes before them).
std::span<const ColumnSpec> ColumnsOf(ScanCategory category, ListLevel level);

// Language key and English default of a column title ("ColFileName", "File Name").
const char* ColumnKey(ColumnId id);
const char* ColumnDefault(ColumnId id);

// The words and formats of the cells.
struct ResultTexts {
  std::array<QString, kColumnIdCount> columns;
  QString incoming = QStringLiteral("Incoming");
  QString outgoing = QStringLiteral("Outgoing");
  QString missed = QStringLiteral("Missed");
  QString canceled = QStringLiteral("Canceled");
  QString deleted = QStringLiteral("Deleted");
  QString normal = QStringLiteral("Normal");
  QString folder = QStringLiteral("Folder");
  QString locked = QStringLiteral("Locked");                     // a locked note's text
  QString recentlyDeleted = QStringLiteral("Recently Deleted");  // a note's folder there
  DurationTexts durations;

  ResultTexts();  // the English defaults
  const QString& Column(ColumnId id) const { return columns[static_cast<size_t>(id)]; }
};

}  // namespace qm
