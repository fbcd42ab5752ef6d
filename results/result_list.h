// CFileListCtrl: the result list of the result page, a table view over a ResultListModel. It
// fills the list for the selected category (its column titles and widths, the rows) and keeps
// the view's look: 30-pixel rows, no grid, the deleted colour from the model.
//
// Column widths: each list names a width per column, the last column taking what is left. No
// column is narrower than its title or than the widest text its cells can hold (a date, a
// duration, a call's direction), unless the list is too narrow for all of them; the widths are
// worked out again when the list is resized, until the user drags a column's edge.
#pragma once

#include <QObject>

#include "results/result_list_model.h"

class QTableView;

namespace qm {

class CFileListCtrl : public QObject {
  Q_OBJECT

 public:
  CFileListCtrl(QTableView* view, ResultSet& results);

  ResultListModel& model() { return model_; }
  QTableView* view() const { return view_; }

  // The records of `category` (its application folders for App Photos and App Videos), only the
  // deleted ones with `deletedOnly`.
  void Fill(ScanCategory category, bool deletedOnly);
  // The files of one application folder.
  void FillAppFiles(ScanCategory category, size_t group);
  // An empty list without columns.
  void Clear();

  // The width the column `entry` asks for, raised to fit its title and `sample` (its widest cell text).
  static int LeastWidth(const ColumnSpec& entry, const QString& title, const QString& sample,
                        const QFont& font);

  // The width the check-box column takes.
  static constexpr int kCheckColumnWidth = 32;
  static constexpr int kRowHeight = 30;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ApplyColumns();
  void SpreadColumns();

  QTableView* view_;
  ResultListModel model_;
  bool userSized_ = false;  // the user dragged a column since the last fill
  bool sizing_ = false;     // the list itself is setting widths
};

}  // namespace qm
