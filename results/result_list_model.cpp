#include "results/result_list_model.h"

#include <QColor>

namespace qm {
namespace {

using SC = ScanCategory;

// The video extensions of attachments, each entry ending in '|'.
constexpr char16_t kVideoExtensions[] =
    u"*.rmvb|*.rm|*.mpeg|*.mov|*.avi|*.wmv|*.asf|*.mp4|*.flv|*.fla|*.swf|*.ape|*.m4v|*.3gp|*.dv|"
    u"*.3g2|*.m4b|*.mkv|*.mts|*.divx|*.ogm|*.moi|*.vob|*.ajp|*.f4v|*.mqv|*.svi|*.vid|*.tod|"
    u"*.hdmov|*.mod|*.m2t|*.lrv|";

QString Q(const std::u16string& s) {
  return QString::fromStdU16String(s);
}

// A cell shows one line: line breaks of a message or note become spaces.
QString OneLine(const std::u16string& s) {
  QString text = Q(s);
  for (QChar& c : text) {
    if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) c = QLatin1Char(' ');
  }
  return text;
}

QString FirstLine(const std::u16string& s) {
  return Q(s.substr(0, s.find(u'\n')));
}

Qt::CheckState FromTicks(TickState state) {
  switch (state) {
    case TickState::kAll:
      return Qt::Checked;
    case TickState::kSome:
      return Qt::PartiallyChecked;
    default:
      return Qt::Unchecked;
  }
}

}  // namespace

QString CategoryIconPath(ScanCategory category) {
  static const char* const kNames[kScanCategoryCount] = {
      "camera_roll",  "photo_stream", "messages",   "attachments", "contacts",
      "call_history", "notes",        "app_photos", "app_videos",  "whatsapp",
      "attachments",  "reminder",     "calendar",   "bookmark"};
  return QStringLiteral(":/images/cat_%1.svg")
      .arg(QLatin1String(kNames[static_cast<size_t>(category)]));
}

bool IsVideoName(const std::u16string& name) {
  const size_t dot = name.rfind(u'.');
  if (dot == std::u16string::npos || dot + 1 == name.size()) return false;
  std::u16string entry = u"*.";
  for (size_t i = dot + 1; i < name.size(); ++i) {
    char16_t c = name[i];
    entry += (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
  }
  entry += u'|';
  const std::u16string_view list(kVideoExtensions);
  // Whole entries only: each one begins the list or follows a '|'.
  for (size_t at = list.find(entry); at != std::u16string_view::npos;
       at = list.find(entry, at + 1)) {
    if (at == 0 || list[at - 1] == u'|') return true;
  }
  return false;
}

ResultListModel::ResultListModel(ResultSet& results, QObject* parent)
    : QAbstractTableModel(parent),
      results_(results),
      deletedIcon_(QStringLiteral(":/images/record_deleted.svg")),
      photoIcon_(QStringLiteral(":/images/file_photo.svg")),
      videoIcon_(QStringLiteral(":/images/file_video.svg")),
      folderIcon_(QStringLiteral(":/images/app_folder.svg")) {
  for (size_t c = 0; c < kScanCategoryCount; ++c)
    categoryIcon_[c] = QIcon(CategoryIconPath(static_cast<ScanCategory>(c)));
}

void ResultListModel::ShowCategory(ScanCategory category, bool deletedOnly) {
  beginResetModel();
  showing_ = true;
  category_ = category;
  const bool apps = category == SC::kAppPhotos || category == SC::kAppVideos;
  level_ = apps ? ListLevel::kApps : ListLevel::kRecords;
  group_ = 0;
  columns_ = ColumnsOf(category, level_);
  deletedOnly_ = deletedOnly && TextCategory();
  rows_.clear();
  if (deletedOnly_) {
    const size_t n = results_.Count(category);
    rows_.reserve(results_.DeletedCount(category));
    for (size_t i = 0; i < n; ++i) {
      if (results_.IsDeleted(category, i)) rows_.push_back(static_cast<uint32_t>(i));
    }
    count_ = rows_.size();
  } else {
    count_ = apps ? results_.Groups(category).size() : results_.Count(category);
  }
  rows_.shrink_to_fit();
  endResetModel();
}

void ResultListModel::ShowAppFolder(ScanCategory category, size_t group) {
  beginResetModel();
  showing_ = true;
  category_ = category;
  level_ = ListLevel::kAppFiles;
  group_ = group;
  columns_ = ColumnsOf(category, level_);
  deletedOnly_ = false;
  rows_.clear();
  rows_.shrink_to_fit();
  const std::vector<AppGroup>& groups = results_.Groups(category);
  count_ = group < groups.size() ? groups[group].files->size() : 0;
  endResetModel();
}

void ResultListModel::ShowNothing() {
  beginResetModel();
  showing_ = false;
  columns_ = {};
  rows_.clear();
  rows_.shrink_to_fit();
  count_ = 0;
  endResetModel();
}

void ResultListModel::RefreshTicks() {
  if (count_ == 0) return;
  emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
}

void ResultListModel::SetTexts(const ResultTexts& texts) {
  texts_ = texts;
  if (columnCount() > 1) emit headerDataChanged(Qt::Horizontal, 1, columnCount() - 1);
  if (count_ > 0) emit dataChanged(index(0, 1), index(rowCount() - 1, columnCount() - 1));
}

bool ResultListModel::TextCategory() const {
  return category_ == SC::kMessages || category_ == SC::kContacts ||
         category_ == SC::kCallHistory || category_ == SC::kNotes || category_ == SC::kWhatsApp ||
         category_ == SC::kCalendar || category_ == SC::kSafariBookmark ||
         category_ == SC::kReminder;
}

QString ResultListModel::WidestText(ColumnId column) const {
  const auto wider = [](const QString& a, const QString& b) {
    return a.size() >= b.size() ? a : b;
  };
  switch (column) {
    case ColumnId::kDate:
    case ColumnId::kStart:
    case ColumnId::kEnd:
    case ColumnId::kDue:
    case ColumnId::kCompleted:
      return QStringLiteral("0000-00-00 00:00:00");
    case ColumnId::kCallStatus:
      return wider(texts_.incoming, texts_.outgoing);
    case ColumnId::kDuration:
      return wider(
          wider(FormatDuration(3599, texts_.durations), FormatDuration(86399, texts_.durations)),
          wider(texts_.missed, texts_.canceled));
    case ColumnId::kStatus:
      return wider(texts_.deleted, texts_.normal);
    case ColumnId::kFileSize:
    case ColumnId::kSize:
      return QStringLiteral("1023.99 KB");
    case ColumnId::kType:
      return texts_.folder;
    default:
      return {};
  }
}

size_t ResultListModel::RecordAt(int row) const {
  if (deletedOnly_) return rows_[static_cast<size_t>(row)];
  if (level_ == ListLevel::kAppFiles) return results_.Groups(category_)[group_].first + row;
  return static_cast<size_t>(row);
}

uint64_t ResultListModel::ListedBytes() const {
  uint64_t bytes = 0;
  if (level_ == ListLevel::kApps) {
    for (size_t i = 0; i < results_.Count(category_); ++i)
      bytes += results_.ItemBytes(category_, i);
    return bytes;
  }
  for (int row = 0; row < rowCount(); ++row)
    bytes += results_.ItemBytes(category_, RecordAt(row));
  return bytes;
}

int ResultListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(count_);
}

int ResultListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() || !showing_ ? 0 : static_cast<int>(columns_.size()) + 1;
}

Qt::CheckState ResultListModel::TickOf(size_t record) const {
  if (level_ == ListLevel::kApps) return FromTicks(results_.GroupState(category_, record));
  return results_.Ticked(category_, record) ? Qt::Checked : Qt::Unchecked;
}

QVariant ResultListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  const size_t record = RecordAt(index.row());
  if (index.column() == 0) {
    if (role == Qt::CheckStateRole) return TickOf(record);
    return {};
  }
  const ColumnSpec& column = columns_[static_cast<size_t>(index.column() - 1)];
  switch (role) {
    case Qt::DisplayRole:
      return Text(record, column.id);
    case Qt::ToolTipRole:  // the whole text of a cell too narrow for it
      return Text(record, column.id);
    case Qt::TextAlignmentRole:
      return column.style == CellStyle::kLeft ? int(Qt::AlignLeft | Qt::AlignVCenter)
                                              : int(Qt::AlignCenter);
    case Qt::DecorationRole:
      return index.column() == 1 ? Icon(record) : QVariant();
    case Qt::ForegroundRole:
      if (level_ == ListLevel::kRecords && TextCategory() && results_.IsDeleted(category_, record))
        return QColor::fromRgba(kDeletedColour);
      return {};
    default:
      return {};
  }
}

QVariant ResultListModel::Icon(size_t record) const {
  if (level_ == ListLevel::kApps) return folderIcon_;
  if (level_ == ListLevel::kAppFiles) return category_ == SC::kAppVideos ? videoIcon_ : photoIcon_;
  const ScanResults& r = results_.containers();
  switch (category_) {
    case SC::kCameraRoll:
      return IsVideoName(r.cameraRoll[record].name) ? videoIcon_ : photoIcon_;
    case SC::kPhotoStream:
      return IsVideoName(r.photoStream[record].name) ? videoIcon_ : photoIcon_;
    case SC::kMessageAttachments:
      return IsVideoName(r.messageAttachments[record].name) ? videoIcon_ : photoIcon_;
    case SC::kWhatsAppAttachments:
      return IsVideoName(r.whatsAppAttachments[record].name) ? videoIcon_ : photoIcon_;
    default:
      return results_.IsDeleted(category_, record) ? deletedIcon_
                                                   : categoryIcon_[static_cast<size_t>(category_)];
  }
}

QString ResultListModel::Text(size_t record, ColumnId column) const {
  const ScanResults& r = results_.containers();
  using CI = ColumnId;
  if (level_ == ListLevel::kApps) {
    const AppGroup& g = results_.Groups(category_)[record];
    return column == CI::kAppName ? Q(*g.app) : texts_.folder;
  }
  if (level_ == ListLevel::kAppFiles) {
    const AppMediaFile& f = results_.AppFile(category_, record);
    if (column == CI::kFileName) return Q(f.name);
    if (column == CI::kAppName) return Q(f.app);
    return FormatSize(f.size);
  }
  switch (category_) {
    case SC::kReminder: {
      const ReminderEntry& m = r.reminders[record];
      if (column == CI::kTitle) return OneLine(m.title);
      if (column == CI::kDue) return Q(m.due);
      // Ticked off: when, or a tick where the phone kept no date.
      if (column == CI::kCompleted)
        return m.completed != 0 && m.completedDate.empty() ? QStringLiteral("\u2713")
                                                           : Q(m.completedDate);
      return OneLine(m.list);
    }
    case SC::kSafariBookmark: {
      const SafariBookmark& b = r.safariBookmarks[record];
      if (column == CI::kTitle) return OneLine(b.title);
      if (column == CI::kUrl) return OneLine(b.url);
      return OneLine(b.folder);
    }
    case SC::kCalendar: {
      const CalendarEvent& e = r.calendar[record];
      if (column == CI::kTitle) return OneLine(e.title);
      if (column == CI::kStart) return Q(e.start);
      if (column == CI::kEnd) return Q(e.end);
      if (column == CI::kLocation) return OneLine(e.location);
      return Q(e.calendar);
    }
    case SC::kNotes: {
      const NoteEntry& n = r.notes[record];
      if (column == CI::kTitle) return OneLine(n.title);
      if (column == CI::kFolder)
        return n.recentlyDeleted != 0 ? texts_.recentlyDeleted : Q(n.folder);
      if (column == CI::kDate) return Q(n.date);
      return n.locked != 0 ? texts_.locked : OneLine(n.body);
    }
    case SC::kCallHistory: {
      const CallEntry& c = r.callHistory[record];
      switch (column) {
        case CI::kUserName:
          return Q(c.contactName);
        case CI::kPhoneNumber:
          return Q(c.address);
        case CI::kDate:
          return Q(c.date);
        case CI::kCallStatus:
          return c.isIncoming ? texts_.incoming : texts_.outgoing;
        case CI::kDuration:
          if (c.duration != 0) return FormatDuration(c.duration, texts_.durations);
          return c.isIncoming ? texts_.missed : texts_.canceled;
        default:
          return c.deleted ? texts_.deleted : texts_.normal;
      }
    }
    case SC::kMessages: {
      const SmsMessage& m = results_.conversations()[record];
      if (column == CI::kUserName) return Q(m.contactName);
      if (column == CI::kPhoneNumber) return Q(m.address);
      if (column == CI::kDate) return Q(m.date);
      return OneLine(m.text);
    }
    case SC::kContacts: {
      const ContactEntry& c = r.contacts[record];
      if (column == CI::kName) return Q(c.name);
      if (column == CI::kCompany) return Q(c.company);
      if (column == CI::kPhone) return FirstLine(c.phones);
      if (column == CI::kEmail) return Q(c.email);
      return Q(c.homePage);
    }
    case SC::kWhatsApp: {
      const WaMessage& w = results_.chats()[record];
      if (column == CI::kChats) return Q(w.chatTitle);
      if (column == CI::kName) return Q(w.chatNames.empty() ? w.senderName : w.chatNames);
      return Q(w.chatIds.empty() ? w.senderId : w.chatIds);
    }
    case SC::kCameraRoll:
    case SC::kPhotoStream:
    case SC::kWhatsAppAttachments: {
      const MediaList& list = category_ == SC::kCameraRoll    ? r.cameraRoll
                              : category_ == SC::kPhotoStream ? r.photoStream
                                                              : r.whatsAppAttachments;
      const MediaFile& f = list[record];
      return column == CI::kFileName ? Q(f.name) : FormatSize(f.size);
    }
    case SC::kMessageAttachments: {
      const AttachmentFile& f = r.messageAttachments[record];
      return column == CI::kFileName ? Q(f.name) : FormatSize(f.size);
    }
    default:
      return {};
  }
}

bool ResultListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::CheckStateRole || !index.isValid() || index.column() != 0) return false;
  const bool on = value.toInt() != Qt::Unchecked;
  const size_t record = RecordAt(index.row());
  if (level_ == ListLevel::kApps) {
    const AppGroup& g = results_.Groups(category_)[record];
    results_.SetRangeTicked(category_, g.first, g.files->size(), on);
  } else {
    results_.SetTicked(category_, record, on);
  }
  emit dataChanged(index, index, {Qt::CheckStateRole});
  emit ticksChanged(category_);
  return true;
}

Qt::ItemFlags ResultListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
  return f;
}

QVariant ResultListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section <= 0 || section > static_cast<int>(columns_.size())) return QString();
  return texts_.Column(columns_[static_cast<size_t>(section - 1)].id);
}

}  // namespace qm
