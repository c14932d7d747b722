// The Notification Summary's two tables as models: the kinds with their counts and times, and the
// durations of the pairs by the kind that ends them. Each text is made when it is drawn (no item a
// cell), so that a summary of hundreds of kinds opens as fast as one of a few; each sorts by any
// column (by the number behind a text: a count, a time, milliseconds), in an order of its own
// over the lines, which stay as they came.
#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <vector>

#include "TrelLogDurations.h"
#include "TrelLogSummary.h"

// Lines shown in the order they came until sorted; a sort by column -1 puts that order back.
class TSummaryModel : public QAbstractTableModel {
 public:
  int rowCount(const QModelIndex& Parent = QModelIndex()) const override { return Parent.isValid() ? 0 : int(FLines); }
  void sort(int iColumn, Qt::SortOrder eOrder = Qt::AscendingOrder) override;
  // The line shown at a row.
  size_t LineAt(int iRow) const { return FOrder.empty() ? size_t(iRow) : size_t(FOrder[size_t(iRow)]); }

 protected:
  TSummaryModel(size_t iLines, QObject* Parent) : QAbstractTableModel(Parent), FLines(iLines) {}
  // Whether line a sorts before line b by the column.
  virtual bool Less(size_t a, size_t b, int iColumn) const = 0;

 private:
  size_t FLines;
  std::vector<uint32_t> FOrder;  // by row, the line shown; empty: the lines as they came
};

// Column 0 the kind, 1 the count (its number also as Qt::UserRole), 2 and 3 the first and last
// time as the date column shows them.
class TSummaryKindsModel : public TSummaryModel {
 public:
  TSummaryKindsModel(const std::vector<TLogSummaryLine>& Lines, QObject* Parent)
      : TSummaryModel(Lines.size(), Parent), FLines(Lines) {}
  int columnCount(const QModelIndex& Parent = QModelIndex()) const override { return Parent.isValid() ? 0 : 4; }
  QVariant data(const QModelIndex& Index, int iRole) const override;
  QVariant headerData(int iSection, Qt::Orientation eOrientation, int iRole) const override;
  static QString Text(const TLogSummaryLine& Line, int iColumn);

 private:
  bool Less(size_t a, size_t b, int iColumn) const override;
  const std::vector<TLogSummaryLine>& FLines;
};

// Column 0 the kind that ends the pairs, 1 how many (also as Qt::UserRole), 2 to 5 the shortest,
// mean, longest and total duration, each as the Duration column reads ("2.350 s").
class TSummaryDurationsModel : public TSummaryModel {
 public:
  TSummaryDurationsModel(const std::vector<TLogDurationLine>& Lines, QObject* Parent)
      : TSummaryModel(Lines.size(), Parent), FLines(Lines) {}
  int columnCount(const QModelIndex& Parent = QModelIndex()) const override { return Parent.isValid() ? 0 : 6; }
  QVariant data(const QModelIndex& Index, int iRole) const override;
  QVariant headerData(int iSection, Qt::Orientation eOrientation, int iRole) const override;
  static QString Text(const TLogDurationLine& Line, int iColumn);

 private:
  bool Less(size_t a, size_t b, int iColumn) const override;
  const std::vector<TLogDurationLine>& FLines;
};
