// Taking in a long session at a glance: the Duration column of paired events (the header's
// "Duration Column"), Fold Repeats (a toolbar toggle), "Go to Pair", the pair rules, highlight
// rules and the Notification Summary with its durations (the context menu). Each is off until the user turns it on,
// except the summary, which is simply there; with none on the list is as it always was.
#pragma once

#include <QObject>
#include <functional>
#include <vector>

#include "TrelLogHighlights.h"
#include "TrelLogIndex.h"
#include "TrelLogPairRules.h"

class QAction;
class QMenu;
class TLogRows;
class TLogView;
class TLogViewModel;
struct TLogSettings;

class TLogGlance : public QObject {
 public:
  // The actions are children of Parent (the window), named after their captions.
  TLogGlance(TLogRows& Rows, TLogView* View, TLogViewModel* Model, QWidget* Parent);

  // The toolbar's toggle, placed by the window.
  QAction* FoldRepeatsAction() const { return actFoldRepeats; }
  // The header's menu items, and the context menu's for a visible row (or none).
  void AddHeaderItems(QMenu* Menu);
  void AddRowItems(QMenu* Menu, TVisibleRow Row);
  // A new expression typed for the user (the summary's kind): the window filters the rows.
  std::function<void(const QString&)> OnFilter;
  // What the user must hear in the notice line above the list (the other row of a pair hidden).
  std::function<void(const QString&)> OnNotice;

  // From and into the window's settings; ApplySettings after the columns have their widths.
  void ApplySettings(const TLogSettings& Values);
  void StoreSettings(TLogSettings& Values) const;

  void SetDurationShown(bool boolShown);
  void SetFoldRepeats(bool boolFold);
  void SetHighlightRules(const std::vector<TLogHighlightRule>& Rules);
  const TLogHighlights& Highlights() const { return FHighlights; }
  // The user's pair rules, the window's for every log it shows; the Duration column follows.
  void SetPairRules(const std::vector<TLogUserPairRule>& Rules);
  const std::vector<TLogUserPairRule>& PairRules() const { return FPairRules; }
  bool DurationShown() const;
  // Selects the other row of the pair the visible row belongs to; false when it has none shown,
  // and when its other row is hidden the notice line says so and the selection stays.
  bool GoToPair(TVisibleRow Row);
  // The dialogs, opened without blocking (objects "dlgSummary", "dlgHighlightRules" and
  // "dlgPairRules").
  void ShowSummary();
  void ShowHighlightRules();
  void ShowPairRules();

 private:
  TLogRows& FRows;
  TLogView* FView;
  TLogViewModel* FModel;
  QWidget* FParent;
  TLogHighlights FHighlights;
  std::vector<TLogUserPairRule> FPairRules;
  int FDurationWidth = 80;  // the Duration column's own width while it is not shown
  TVisibleRow FMenuRow;
  QAction* actDurationColumn;
  QAction* actFoldRepeats;
  QAction* actGoToPair;
  QAction* actSummary;
  QAction* actHighlightRules;
  QAction* actPairRules;
};
