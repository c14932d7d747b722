// What changed, in the window: the context menu's "Set as Baseline" (the visible rows of the tab
// shown kept in the baseline file beside the live log, under its lock), "Compare with Baseline",
// "Compare with Previous Session" and "Compare with Log File...", each opening the Comparison
// window (TrelLogComparisonWindow.h) of B, the visible rows of the tab shown, against A. A file or
// a session taken as A goes through the same categories, hidden kinds, expression and named filters
// as B (not the session picked); the baseline is compared as it was kept; the records Fold Repeats
// folds count.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "TrelLogCompare.h"
#include "TrelLogComparisonWindow.h"

class QMenu;
class TLogRows;
class TLogTabs;
class TLogView;

class TLogComparing : public QObject {
 public:
  TLogComparing(TLogRows& Shown, TLogTabs& Tabs, TLogView* View, QWidget* Form);

  void AddMenuItems(QMenu* Menu);
  // The live log's file, whose baseline lies beside it.
  void SetLogFile(const QString& strLogFile) { FLogFile = strLogFile; }
  // The arguments left out, kept with the settings.
  const QStringList& Ignored() const { return FIgnored; }
  void SetIgnored(const QStringList& Names);

  // Runs a change of the baseline file under the live log's lock (the window's keeper): false
  // and why when the lock cannot be had or the change failed.
  std::function<bool(const std::function<bool(QString&)>& Change, QString& strError)> UnderLogLock;
  // What the user must hear (a baseline not written, a file not read), in the notice line.
  std::function<void(const QString&)> OnNotice;

  void SetBaseline();
  enum class TWith { Baseline, Previous, File };
  // Compares the tab shown with A; false (OnNotice says why) when A cannot be had.
  bool CompareWith(TWith eWith, const QString& strFile = QString());

 private:
  // The sides of a choice, made anew.
  bool MakeSides(TWith eWith, const QString& strFile, TLogCompareSide& A, TLogComparisonWindow::TOrigin& OriginA,
                 TLogCompareSide& B, TLogComparisonWindow::TOrigin& OriginB, QString& strWhy) const;
  bool GoTo(int iTab, int32_t iRecord, const QString& strMessage);
  void Notice(const QString& strText) const;

  TLogRows& FShown;
  TLogTabs& FTabs;
  TLogView* FView;
  QWidget* FForm;
  QString FLogFile;
  QStringList FIgnored;
  TLogComparisonWindow* FWindow = nullptr;
};
