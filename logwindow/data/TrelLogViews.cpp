/*
 * Copies the rows' filter settings into a view and back, and keeps the list of named views, their
 * project ties and the current name. Ties and the current view hold names rather than pointers, so
 * names stay unique in the list and deleting a view drops its ties too. The current name is either
 * empty or that of a view in the list.
 */
#include "TrelLogViews.h"

#include <algorithm>

#include "HostFileNames.h"
#include "TrelLogRows.h"

// Fills only the fields the rows know; the rest of View keeps what the caller put there.
void CaptureRowsView(const TLogRows& Rows, TLogViewState& View) {
  View.FExpression = Rows.Expression().Text();
  View.FNamedFilters = Rows.NamedFilters().Filters();
  View.FCategories = Rows.MessageFilter();
  View.FHiddenKinds = Rows.HiddenKinds().Kinds();
  View.FFoldRepeats = Rows.Visible().Folded();
}

void ApplyRowsView(TLogRows& Rows, const TLogViewState& View) {
  // The old expression and named filters put off first, so that the rows are built once under the
  // view's categories and kinds, its named filters worked out once over them and its expression
  // matched once against what they leave.
  Rows.SetRegExFilter(QString());
  Rows.SetNamedFilters(TLogNamedFilters());
  Rows.SetMessageFilter(View.FCategories);
  Rows.SetHiddenKinds(View.FHiddenKinds);
  Rows.RecordsReplaced();
  TLogNamedFilters named;
  named.SetFilters(View.FNamedFilters);
  Rows.SetNamedFilters(named);
  Rows.SetRegExFilter(View.FExpression);
  Rows.FilterMessages();
  Rows.SetFoldRepeats(View.FFoldRepeats);
}

QString TLogViews::NameError(const QString& strName) {
  if (strName.trimmed().isEmpty()) return QString::fromLatin1("a view needs a name");
  // The menu lists the views among its own items: a view may not be taken for one of them.
  if (strName == QLatin1String("Save View As...") || strName == QLatin1String("Delete View") ||
      strName.startsWith(QLatin1String("Use This View for ")))
    return QString::fromLatin1("\"%1\" is an item of the Views menu").arg(strName);
  return {};
}

void TLogViews::SetViews(const std::vector<TLogNamedView>& Views, const std::vector<TLogViewTie>& Ties) {
  FViews.clear();
  FTies.clear();
  FCurrent.clear();
  // Views go in first, since a tie is kept only if its view is found; of repeated names or
  // projects the first wins.
  for (const TLogNamedView& v : Views)
    if (NameError(v.FName).isEmpty() && !Find(v.FName)) FViews.push_back(v);
  for (const TLogViewTie& t : Ties)
    if (Find(t.FView) && !t.FProject.isEmpty() && TiedView(t.FProject).isEmpty()) FTies.push_back(t);
}

// The pointer leads into FViews, so adding or deleting a view can invalidate it.
const TLogViewState* TLogViews::Find(const QString& strName) const {
  for (const TLogNamedView& v : FViews)
    if (v.FName == strName) return &v.FState;
  return nullptr;
}

bool TLogViews::Save(const QString& strName, const TLogViewState& State) {
  if (!NameError(strName).isEmpty()) return false;
  const auto it =
      std::find_if(FViews.begin(), FViews.end(), [&](const TLogNamedView& v) { return v.FName == strName; });
  if (it == FViews.end()) FViews.push_back({strName, State});
  else it->FState = State;
  FCurrent = strName;
  return true;
}

const TLogViewState* TLogViews::Pick(const QString& strName) {
  const TLogViewState* v = Find(strName);
  if (v) FCurrent = strName;
  return v;
}

bool TLogViews::DeleteCurrent() {
  if (FCurrent.isEmpty()) return false;
  std::erase_if(FViews, [&](const TLogNamedView& v) { return v.FName == FCurrent; });
  std::erase_if(FTies, [&](const TLogViewTie& t) { return t.FView == FCurrent; });
  // Cleared last, as both erasures compare with it.
  FCurrent.clear();
  return true;
}

const TLogNamedView* TLogViews::ProjectActivated(const QString& strProject) {
  // Remembered even when no view is tied, so that TieCurrent can tie one later; the current view
  // then stays as it was.
  FActiveProject = strProject;
  const QString name = TiedView(strProject);
  if (name.isEmpty()) return nullptr;
  for (const TLogNamedView& v : FViews)
    if (v.FName == name) {
      FCurrent = name;
      return &v;
    }
  return nullptr;
}

QString TLogViews::TiedView(const QString& strProject) const {
  for (const TLogViewTie& t : FTies)
    if (SameFileName(t.FProject, strProject)) return t.FView;
  return {};
}

bool TLogViews::TieCurrent(bool boolTie) {
  if (FCurrent.isEmpty() || FActiveProject.isEmpty()) return false;
  // An earlier tie of the project goes first, whichever view it names, so a project has one tie at
  // most. Untying succeeds even if there was none.
  std::erase_if(FTies, [&](const TLogViewTie& t) { return SameFileName(t.FProject, FActiveProject); });
  if (boolTie) FTies.push_back({FActiveProject, FCurrent});
  return true;
}
