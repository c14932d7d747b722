// The Comparison window: B against A, non-modal, a snapshot until "Compare Again". Its top table
// lists the kinds whose counts differ (kind, count in A, count in B, the difference), sortable by
// any column; below it the aligned sequence, a line each, "-" (only in A, red), "+" (only in B,
// green) or a space (in both), with the arguments that differ where a line of one kind stands for
// two messages; "Only Differences" folds runs of equal lines to a count. A double-click on a line
// goes to its row in its tab. Copy and "Save Comparison As..." give the unified diff.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <atomic>
#include <functional>
#include <future>
#include <memory>

#include "TrelLogCompare.h"

class QAction;
class QLabel;
class QTableView;
class QTableWidget;
class TLogComparisonLines;

class TLogComparisonWindow : public QWidget {
 public:
  // Where a side's lines are rows: the tab that holds their records, or none (-1: the baseline, a
  // file not open), said as Where.
  struct TOrigin {
    int FTab = -1;
    QString FWhere;
  };
  explicit TLogComparisonWindow(QWidget* Form);
  ~TLogComparisonWindow() override;

  // Compares B with A as the toggles and the ignored arguments ask, and shows the result.
  void Show(TLogCompareSide A, TOrigin OriginA, TLogCompareSide B, TOrigin OriginB);
  void SetIgnored(const QStringList& Names);
  const QStringList& Ignored() const { return FIgnored; }

  // "Compare Again": the sides made anew from the same choice (false: they cannot be; it says why
  // in the status line).
  std::function<bool(TLogCompareSide& A, TOrigin& OriginA, TLogCompareSide& B, TOrigin& OriginB, QString& strWhy)>
      OnCompareAgain;
  // A line's row in its tab: show tab Tab and select the row of record Record, which holds
  // Message; false when it is no longer there (cleared, hidden since, the tab closed).
  std::function<bool(int iTab, int32_t iRecord, const QString& strMessage)> OnGoTo;
  // The ignored arguments changed (kept with the settings).
  std::function<void(const QStringList&)> OnIgnoredChanged;

  const TLogComparison& Result() const { return FResult; }

 private:
  void Run();
  void Fill();
  void LineActivated(int iRow);
  void AskIgnored();
  void SaveAs();
  void Status(const QString& strText);

  TLogCompareSide FA, FB;
  // While a comparison runs past the first half second: its cancel and its result to wait for.
  std::atomic<bool>* FRunCancel = nullptr;
  std::future<TLogComparison>* FRunDone = nullptr;
  TOrigin FOriginA, FOriginB;
  TLogComparison FResult;
  QStringList FIgnored;
  QAction* actKindsOnly;
  QAction* actOnlyDifferences;
  QTableWidget* tblKinds;
  QTableView* tblLines;
  QLabel* lblStatus;
  TLogComparisonLines* FShownLines;  // the view's, folded while Only Differences is on
  TLogComparisonLines* FAllLines;    // every line of the aligned sequence (mdlCompareLines)
};
