// CFileListCtrl: the result list of the result page, a table view over a ResultListModel. It
// fills the list for the selected category (its column titles and widths, the rows, the first
// row selected) and keeps the view's look: 30-pixel rows, no grid, the deleted colour from the
// model.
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

  // The width the check-box column takes.
  static constexpr int kCheckColumnWidth = 32;
  static constexpr int kRowHeight = 30;

 private:
  void ApplyColumns();

  QTableView* view_;
  ResultListModel model_;
};

}  // namespace qm
