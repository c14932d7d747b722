// Views: the window's way of showing the log (the expression, Keep Filter While Capturing, the
// named filters, the categories shown, the hidden kinds, the highlight and pair rules, the time
// display, the columns and Fold Repeats), saved under a name and applied again by picking it; a view may be
// tied to a project, and is then applied whenever the IDE makes that project active. None exists
// at a first start.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "TrelIDENotificationTypes.h"
#include "TrelLogHighlights.h"
#include "TrelLogNamedFilters.h"
#include "TrelLogPairRules.h"

class TLogRows;

struct TLogViewState {
  QString FExpression;
  bool FKeepFilter = false;
  std::vector<TLogNamedFilter> FNamedFilters;
  TTrelIDENotifications FCategories = TTrelIDENotifications::All();
  QStringList FHiddenKinds;
  std::vector<TLogHighlightRule> FHighlightRules;
  std::vector<TLogUserPairRule> FPairRules;
  int FTimeDisplay = 0;  // as the settings keep it: 0 time of day, 1 relative, 2 delta
  bool FDurationColumn = false;
  std::vector<int> FColumnWidths;  // each column's own width, in order; empty: as they are
  bool FFoldRepeats = false;
  bool operator==(const TLogViewState& o) const = default;
};

// The rows' part of a view: the expression, the named filters, the categories, the hidden kinds
// and Fold Repeats.
void CaptureRowsView(const TLogRows& Rows, TLogViewState& View);
// Puts the rows' part of View on Rows: the rows built once under its categories, kinds and named
// filters, then its expression applied (an empty one shows "No filtering in effect").
void ApplyRowsView(TLogRows& Rows, const TLogViewState& View);

struct TLogNamedView {
  QString FName;
  TLogViewState FState;
  bool operator==(const TLogNamedView& o) const = default;
};

// A project (its file name as the IDE gives it) and the view applied when it becomes active.
struct TLogViewTie {
  QString FProject;
  QString FView;
  bool operator==(const TLogViewTie& o) const = default;
};

class TLogViews {
 public:
  // Why NAME cannot name a view: empty, or one of the Views menu's own items. Empty when it can.
  static QString NameError(const QString& strName);

  const std::vector<TLogNamedView>& Views() const { return FViews; }
  const std::vector<TLogViewTie>& Ties() const { return FTies; }
  // The settings' views and ties: views NameError refuses, repeated names and ties to no view
  // are left out.
  void SetViews(const std::vector<TLogNamedView>& Views, const std::vector<TLogViewTie>& Ties);
  const TLogViewState* Find(const QString& strName) const;

  // Saves State as NAME (replacing the view of that name where it stands) and makes it the current
  // view; false when NameError refuses NAME.
  bool Save(const QString& strName, const TLogViewState& State);
  // The view NAME, made the current view; nullptr when there is none.
  const TLogViewState* Pick(const QString& strName);
  // The view last saved or picked (empty: none), which "Delete View" removes with its ties.
  const QString& Current() const { return FCurrent; }
  bool DeleteCurrent();

  // The project the IDE last made active (empty: none since the window was made).
  const QString& ActiveProject() const { return FActiveProject; }
  // The IDE made a project active: the view tied to it, now the current view, or nullptr.
  const TLogNamedView* ProjectActivated(const QString& strProject);
  // The view tied to a project (the IDE's file names are matched ignoring ASCII case), or empty.
  QString TiedView(const QString& strProject) const;
  // Ties the current view to the active project (replacing its tie to another view), or unties
  // it; false when there is no current view or no active project.
  bool TieCurrent(bool boolTie);

 private:
  std::vector<TLogNamedView> FViews;
  std::vector<TLogViewTie> FTies;
  QString FCurrent;
  QString FActiveProject;
};
