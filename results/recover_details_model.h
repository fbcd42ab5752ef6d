// The details list of a recover run: one line per finished file or document, the path and its
// status. Lines that report a failure come first, newest at the top, drawn in red; "Success"
// lines follow in the order the files finished.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <vector>

namespace qm {

inline constexpr QRgb kFailureColour = 0xFFFF0000;

class RecoverDetailsModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit RecoverDetailsModel(QObject* parent = nullptr);

  // Adds a line; `failed` puts it at the top, in red.
  void Add(const QString& path, const QString& status, bool failed);
  size_t Failures() const { return failures_.size(); }
  // The path and status of `row`, as shown.
  QString PathAt(int row) const;
  QString StatusAt(int row) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                     int role) override;

 private:
  struct Line {
    QString path;
    QString status;
  };
  const Line& LineAt(int row) const;

  std::vector<Line> failures_;   // oldest first; shown newest first
  std::vector<Line> successes_;  // in the order they came
  QString headers_[2] = {QStringLiteral("File"), QStringLiteral("Status")};
};

}  // namespace qm
