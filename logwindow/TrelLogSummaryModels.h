// The Notification Summary's two tables as models: the kinds with their counts and times, and the
// durations of the pairs by the kind that ends them. Each text is made when it is drawn (no item a
// cell), so that a summary of hundreds of kinds opens as fast as one of a few. Qt::UserRole gives
// each cell's value to sort by: the text, or the number behind it (a count, a time, milliseconds).
#pragma once

#include <QAbstractTableModel>
#include <vector>

#include "TrelLogDurations.h"
#include "TrelLogSummary.h"

// Column 0 the kind, 1 the count, 2 and 3 the first and last time as the date column shows them.
class TSummaryKindsModel : public QAbstractTableModel {
 public:
  TSummaryKindsModel(const std::vector<TLogSummaryLine>& Lines, QObject* Parent)
      : QAbstractTableModel(Parent), FLines(Lines) {}
  int rowCount(const QModelIndex& Parent = QModelIndex()) const override {
    return Parent.isValid() ? 0 : int(FLines.size());
  }
  int columnCount(const QModelIndex& Parent = QModelIndex()) const override { return Parent.isValid() ? 0 : 4; }
  QVariant data(const QModelIndex& Index, int iRole) const override;
  QVariant headerData(int iSection, Qt::Orientation eOrientation, int iRole) const override;
  static QString Text(const TLogSummaryLine& Line, int iColumn);

 private:
  const std::vector<TLogSummaryLine>& FLines;
};

// Column 0 the kind that ends the pairs, 1 how many, 2 to 5 the shortest, mean, longest and
// total duration, each as the Duration column reads ("2.350 s").
class TSummaryDurationsModel : public QAbstractTableModel {
 public:
  TSummaryDurationsModel(const std::vector<TLogDurationLine>& Lines, QObject* Parent)
      : QAbstractTableModel(Parent), FLines(Lines) {}
  int rowCount(const QModelIndex& Parent = QModelIndex()) const override {
    return Parent.isValid() ? 0 : int(FLines.size());
  }
  int columnCount(const QModelIndex& Parent = QModelIndex()) const override { return Parent.isValid() ? 0 : 6; }
  QVariant data(const QModelIndex& Index, int iRole) const override;
  QVariant headerData(int iSection, Qt::Orientation eOrientation, int iRole) const override;
  static QString Text(const TLogDurationLine& Line, int iColumn);

 private:
  const std::vector<TLogDurationLine>& FLines;
};
