// The result list's model: the records of one category of a ResultSet as rows, column 0 being
// the record's tick box. Nothing is copied per row: each cell is read from the scan's containers
// when the view paints it, and the ticks live in the ResultSet. With the only-deleted filter (or
// a deleted-only tree node) the model keeps the indices of the deleted records, 4 bytes each.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QIcon>
#include <span>
#include <vector>

#include "results/result_columns.h"
#include "results/result_set.h"

namespace qm {

// The text colour of a record found in a database's free space.
inline constexpr QRgb kDeletedColour = 0xFFF37302;

class ResultListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit ResultListModel(ResultSet& results, QObject* parent = nullptr);

  // Shows the records of `category` (the application folders for App Photos and App Videos);
  // with `deletedOnly`, only its deleted records.
  void ShowCategory(ScanCategory category, bool deletedOnly);
  // Shows the files of application folder `group` of App Photos or App Videos.
  void ShowAppFolder(ScanCategory category, size_t group);
  // Shows nothing (before a scan, and while no node is selected).
  void ShowNothing();
  // Re-reads the ticks of every row after they changed outside the list.
  void RefreshTicks();
  // New column titles and cell words (a language switch).
  void SetTexts(const ResultTexts& texts);

  bool Showing() const { return showing_; }
  ScanCategory category() const { return category_; }
  ListLevel level() const { return level_; }
  bool deletedOnly() const { return deletedOnly_; }
  size_t group() const { return group_; }
  std::span<const ColumnSpec> Columns() const { return columns_; }
  // The record (or, at the application level, the folder) shown in `row`.
  size_t RecordAt(int row) const;
  // The widest text a cell of `column` can hold, when its texts are few and short (dates,
  // durations, directions, sizes); empty for names and free text.
  QString WidestText(ColumnId column) const;
  // The listed rows' count and bytes, as the statistics line shows them.
  size_t ListedCount() const { return static_cast<size_t>(rowCount()); }
  uint64_t ListedBytes() const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 signals:
  // The user ticked or unticked rows of `category`.
  void ticksChanged(ScanCategory category);

 private:
  QString Text(size_t record, ColumnId column) const;
  QVariant Icon(size_t record) const;
  Qt::CheckState TickOf(size_t record) const;
  bool TextCategory() const;

  ResultSet& results_;
  ResultTexts texts_;
  bool showing_ = false;
  ScanCategory category_ = ScanCategory::kCameraRoll;
  ListLevel level_ = ListLevel::kRecords;
  size_t group_ = 0;
  bool deletedOnly_ = false;
  std::span<const ColumnSpec> columns_;
  std::vector<uint32_t> rows_;  // with the deleted-only view: the record of each row
  size_t count_ = 0;            // rows shown
  QIcon deletedIcon_, photoIcon_, videoIcon_, folderIcon_;
  QIcon categoryIcon_[kScanCategoryCount];
};

// The icon of a category's node and rows (":/images/cat_....svg").
QString CategoryIconPath(ScanCategory category);

// True when an attachment's name ends in one of the video extensions ("clip.MOV").
bool IsVideoName(const std::u16string& name);

}  // namespace qm
