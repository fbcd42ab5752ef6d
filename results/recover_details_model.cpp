#include "results/recover_details_model.h"

#include <QColor>

namespace qm {

RecoverDetailsModel::RecoverDetailsModel(QObject* parent) : QAbstractTableModel(parent) {}

void RecoverDetailsModel::Add(const QString& path, const QString& status, bool failed) {
  if (failed) {
    beginInsertRows(QModelIndex(), 0, 0);
    failures_.push_back({path, status});
  } else {
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    successes_.push_back({path, status});
  }
  endInsertRows();
}

const RecoverDetailsModel::Line& RecoverDetailsModel::LineAt(int row) const {
  const size_t r = static_cast<size_t>(row);
  if (r < failures_.size()) return failures_[failures_.size() - 1 - r];
  return successes_[r - failures_.size()];
}

QString RecoverDetailsModel::PathAt(int row) const {
  return LineAt(row).path;
}

QString RecoverDetailsModel::StatusAt(int row) const {
  return LineAt(row).status;
}

int RecoverDetailsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(failures_.size() + successes_.size());
}

int RecoverDetailsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 2;
}

QVariant RecoverDetailsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Line& line = LineAt(index.row());
  switch (role) {
    case Qt::DisplayRole:
      return index.column() == 0 ? line.path : line.status;
    case Qt::ToolTipRole:
      return index.column() == 0 ? line.path : QVariant();
    case Qt::TextAlignmentRole:
      return index.column() == 0 ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignCenter);
    case Qt::ForegroundRole:
      if (static_cast<size_t>(index.row()) < failures_.size())
        return QColor::fromRgba(kFailureColour);
      return {};
    default:
      return {};
  }
}

QVariant RecoverDetailsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 1)
    return {};
  return headers_[section];
}

bool RecoverDetailsModel::setHeaderData(int section, Qt::Orientation orientation,
                                        const QVariant& value, int role) {
  if (orientation != Qt::Horizontal || role != Qt::EditRole || section < 0 || section > 1)
    return false;
  headers_[section] = value.toString();
  emit headerDataChanged(orientation, section, section);
  return true;
}

}  // namespace qm
